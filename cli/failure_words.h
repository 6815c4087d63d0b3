#pragma once

#include "engine/conversion_run.h"

#include <QString>

// The line that names a file a console run could not convert, with its reason, for
// standard error: "pixwright: /shoot/a.cr2: output name already used in this run".
QString FailureLine(const FileDone& file, const QString& outputExtension);
