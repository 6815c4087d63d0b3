#include "gui/progress_window.h"

// Stands in for the progress window until it is part of the build. The record handed back
// is the request's own, so that the window's job keeps its fields.
ConversionResult RunConversionWindow(QWidget*, RunRequest request, const std::function<void(const QString&)>&)
{
    ConversionResult result;
    result.record = request.job;
    return result;
}
