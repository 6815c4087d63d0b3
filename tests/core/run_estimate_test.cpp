#include "core/run_estimate.h"

#include <gtest/gtest.h>

TEST(RunEstimate, FormatDuration)
{
    struct Case
    {
        int64_t ms;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        { 3'725'000,     "01:02:05" },
        { 90'061'000,    "1d:01:01:01" },
        { 999,           "00:00:00" },
        { 0,             "00:00:00" },
        { -5'000,        "00:00:00" },
        { 1'000,         "00:00:01" },
        { 86'399'999,    "23:59:59" },
        { 86'400'000,    "1d:00:00:00" },
        { 10'000'000'000, "115d:17:46:40" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FormatDuration(c.ms), QString::fromLatin1(c.expected));
    }
}

TEST(RunEstimate, TimeLeftCountsTheFileInWork)
{
    EXPECT_EQ(TimeLeftMs(10, 4, 2'000), 14'000); // files 4 to 10
    EXPECT_EQ(TimeLeftMs(10, 10, 2'000), 2'000); // the last file in work
    EXPECT_EQ(TimeLeftMs(10, 4, 0), 0); // nothing measured yet
    // A run of two billion files on hour-long files stays a positive number.
    EXPECT_EQ(TimeLeftMs(2'000'000'000, 0, 3'600'000), 3'600'000 * int64_t(2'000'000'001));
}
