#pragma once

#include "engine/conversion_run.h"

#include <QString>

// What names a file a console run could not convert, with its reason, for standard error
// after "pixwright: ": "/shoot/a.cr2: output name already used in this run: /out/a.jpg".
QString FailureLine(const FileDone& file, const QString& outputExtension);
