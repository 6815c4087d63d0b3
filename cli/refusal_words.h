#pragma once

#include "engine/run_checks.h"

#include <QString>

// The words of the console's "Error: ..." line for a failed check of a run of `extension`.
QString RefusalText(RunCheck check, const QString& extension);
