/*
 * Tests ProgressLineText, which turns a ProgressLineState and a width in columns into one status
 * line, and TerminalWidth, which measures a string in terminal columns. Midway builds a run at 12
 * of 345 files. The tests check the full layout, how its parts drop away as the columns shrink,
 * and that no line reaches the last column or carries a control character.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace {

// The time left follows lastFileMs times the files not yet done: 2 s × (345 − 12) = 666 s, which
// shows as 00:11:06.
ProgressLineState Midway(const QString& currentName)
{
    ProgressLineState state;
    state.files = 345;
    state.done = 12;
    state.processed = 13;
    state.currentName = currentName;
    state.lastFileMs = 2'000;
    state.elapsedMs = 24'500;
    return state;
}

} // namespace

TEST(ProgressLine, ShowsCountBarNameAndTimes)
{
    // The 24 500 ms elapsed shows as 00:00:24. The twenty-cell bar stays empty because 12 of 345
    // is less than one cell's share of about 17 files.
    EXPECT_EQ(ProgressLineText(Midway("/shoot/2024/IMG_0013.CR2"), 80),
        "12/345 [....................] IMG_0013.CR2  00:00:24 elapsed, 00:11:06 left");

    ProgressLineState start = Midway({});
    start.done = 0;
    start.processed = 0;
    start.lastFileMs = 0;
    start.elapsedMs = 0;
    // With no file timed yet, the time left shows as dashes, and the empty name leaves only its
    // spaces.
    EXPECT_EQ(ProgressLineText(start, 80), "0/345 [....................]   00:00:00 elapsed, --:--:-- left");

    ProgressLineState end = Midway("/shoot/IMG_0345.CR2");
    end.done = 345;
    // All 345 done fills every cell of the bar.
    EXPECT_TRUE(ProgressLineText(end, 80).startsWith("345/345 [####################] IMG_0345.CR2"));
}

TEST(ProgressLine, GivesWayToANarrowTerminal)
{
    const QString longName = "/shoot/" + QString(60, u'x') + ".CR2";
    struct Case
    {
        int columns;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        { 100, "12/345 [....................] xxxxxxxxxxxxxxxxx...xxxxxxxxxxxx.CR2  00:00:24 elapsed, 00:11:06 left" },
        { 80,  "12/345 [....................] xxxxxxx...xx.CR2  00:00:24 elapsed, 00:11:06 left" },
        { 60,  "12/345 xxxxxxxx...xxxx.CR2  00:00:24 elapsed, 00:11:06 left" },
        { 30,  "12/345 xxxxxxxxxx...xxxxx.CR2" },
        { 8,  "12/345 " },
        { 1,  "1" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(ProgressLineText(Midway(longName), c.columns), QString::fromLatin1(c.expected));
    }
}

TEST(ProgressLine, NeverReachesTheLastColumnAndNeverActsOnTheTerminal)
{
    // Wide letters, combining marks and control characters in a file's name.
    const QString names[] = {
        QString::fromUtf8("/写真/東京タワーの夜景と花火大会の記録_第二部_最終版.CR2"),
        QString::fromUtf8("/shoot/Cafe\xCC\x81-e\xCC\x81te\xCC\x81-") + QString(40, u'z') + ".CR2",
        QString::fromUtf8("/shoot/evil\033]0;pwned\007\r\nname\033[2J.CR2"),
    };
    for (const QString& name : names) {
        for (int columns = 1; columns <= 120; ++columns) {
            SCOPED_TRACE(columns);
            const QString line = ProgressLineText(Midway(name), columns);
            // The limit is one less than the columns but at least 1, so a one-column terminal
            // still gets one character.
            EXPECT_LE(TerminalWidth(line), std::max(columns - 1, 1)) << line.toStdString();
            for (const QChar c : line)
                EXPECT_GE(c.unicode(), 0x20) << line.toStdString();
        }
    }
    // A wide CJK letter takes two columns, while a letter with a combining accent takes one.
    EXPECT_EQ(TerminalWidth(QString::fromUtf8("東京")), 4);
    EXPECT_EQ(TerminalWidth(QString::fromUtf8("e\xCC\x81")), 1);
    EXPECT_TRUE(ProgressLineText(Midway(names[2]), 200).contains("evil?]0;pwned???name?[2J.CR2"));
}
