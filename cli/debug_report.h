#pragma once

#include "core/settings.h"
#include "engine/run_checks.h"

#include <QStringList>

// The debug report of a console run from what its checks found, group by group in the
// order the checks are made; it ends with the group of a check that failed.
QStringList DebugReport(const RunPlan& plan, const Settings& settings);
