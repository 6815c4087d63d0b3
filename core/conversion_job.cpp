#include "core/conversion_job.h"

#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/platform_paths.h"

#include <random>

namespace {

std::function<void()>& SessionResetHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

ConversionJob& AppJob()
{
    static ConversionJob job;
    return job;
}

int32_t DrawRandomNumber()
{
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(1, 99999)(engine);
}

void ResetSession()
{
    ConversionJob& job = AppJob();
    const QString modeTag = job.modeTag;
    job = ConversionJob{};
    job.modeTag = modeTag;
    job.randomNumber = DrawRandomNumber();
    job.sequenceNumber = 1;
    job.programFolder = ProgramFolder();
    AppInputList().clear();
    BaseFolder().clear();
    BuildAcceptedInputExtensions();
    if (SessionResetHook())
        SessionResetHook()();
}

void SetSessionResetHook(std::function<void()> hook)
{
    SessionResetHook() = std::move(hook);
}
