/*
 * Checks that RandomDraw turns any 64-bit position, up to UINT64_MAX, into a value from 1 to 99999
 * that depends only on that position, and that AdvanceRandomNumber moves a job's position on by
 * one and stores the draw for the new position.
 */
#include "core/conversion_job.h"
#include "core/random_draws.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(RandomDraws, StayInRangeAndDependOnlyOnThePosition)
{
    QSet<int32_t> seen;
    for (uint64_t position = 0; position < 20000; ++position) {
        const int32_t draw = RandomDraw(position);
        ASSERT_GE(draw, 1);
        ASSERT_LE(draw, 99999);
        seen.insert(draw);
    }
    // 20000 draws from 99999 values: about 18200 distinct ones are expected.
    EXPECT_GT(seen.size(), 17000);
    EXPECT_EQ(RandomDraw(12345), RandomDraw(12345));
    EXPECT_EQ(RandomDraw(UINT64_MAX), RandomDraw(UINT64_MAX));
}

TEST(RandomDraws, AdvancingMovesToTheNextPosition)
{
    ConversionJob job;
    job.randomPosition = 41;
    AdvanceRandomNumber(job);
    EXPECT_EQ(job.randomPosition, 42u);
    EXPECT_EQ(job.randomNumber, RandomDraw(42));
}
