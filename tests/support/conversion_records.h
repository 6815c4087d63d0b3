#pragma once

#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/settings.h"
#include "core/settings_fields.h"

// The process-wide records as the conversion tests start them: a fresh session, the
// console's defaults, and a bare-pixel read that no test file is long enough for, so that
// noise is never made into a picture while JPEGs still load.
inline void PrepareConversionRecords()
{
    FillFormatRegistry();
    ResetSession();
    ResetSettings(AppSettings(), true);
    AppSettings().input.rawLoadAs = 1;
    AppSettings().input.rawHeaderSize = 1 << 20;
}
