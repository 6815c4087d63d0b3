/*
 * Tests the language table built from a source of key and text pairs, where "_GROUP_" rows open a
 * group and "_END_" stops reading. BuildLanguageTable turns a source into upper-cased, per-group
 * sorted keys with a per-letter index. LookUpText finds a text by group and key in any letter
 * case, or returns the missing-text marker, and keeps the index of the last group it found in a
 * caller-owned cache. Text reads from the table that LoadLanguage last installed, and later tests
 * call LoadLanguage first.
 */
#include "settings/language.h"

#include "resources/text_table.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// The text every failed lookup is expected to return, whatever made it fail.
const QString kMissing = QStringLiteral("%NO_STRING_ERROR%");

QString ToQString(std::u16string_view text)
{
    // Converts a source field for comparison; the explicit length lets a view that is not
    // null-terminated convert correctly.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The index of the group of that upper-case name, 0 when there is none.
int GroupIndex(const LanguageTable& table, const QString& name)
{
    // Starts at 1 because slot 0 never holds a real group: a table has one more slot than groups,
    // and 0 doubles as "none" here and as the empty cache.
    for (std::size_t g = 1; g < table.groups.size(); ++g) {
        if (table.groups[g].name == name)
            return static_cast<int>(g);
    }
    return 0;
}

struct LookUpCase
{
    const char* group;
    const char* key;
    const char* expected;
};

void ExpectLookUps(const LanguageTable& table, std::span<const LookUpCase> cases)
{
    // One cache is shared by all cases, so consecutive cases also check that switching groups
    // through the cache still gives the right text.
    int cache = 0;
    for (const LookUpCase& c : cases) {
        // Labels any failure with its group and key, since the cases share one assertion line.
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.group, c.key).toStdString());
        EXPECT_EQ(LookUpText(table, cache, c.group, c.key), QString::fromUtf8(c.expected));
    }
}

// Besides letter case, the cases check that a key is found only in its own group, that prefixes,
// longer keys and empty names miss, and that the "_END_" and "_GROUP_" markers can never be looked
// up as keys or groups.
TEST(Language, BuiltInLookUpsIgnoreLetterCaseAndKeepGroupsApart)
{
    const LanguageTable table = BuildLanguageTable(EnglishTextSource());
    // clang-format off
    const LookUpCase cases[] = {
        // group          key                          expected
        { "Msg",         "Ask reset to defaults",     "Are you sure you want to reset all your settings to the default values?" },
        { "msg",         "ask reset to defaults",     "Are you sure you want to reset all your settings to the default values?" },
        { "MSG",         "ASK RESET TO DEFAULTS",     "Are you sure you want to reset all your settings to the default values?" },
        { "Menu",        "Select Input Files",        "Add Input Files..." },
        { "Dialog",      "select input files",        "Select Input Files" },
        { "Preferences", "Title",                     "Preferences..." },
        { "About",       "TITLE",                     "About..." },
        { "uninstall",   "title",                     "Uninstall" },
        { "General",     "Output Folder",             "Output Folder:" },
        { "Preferences", "Medium",                    "Medium" },
        { "Preferences", "ui size",                   "Icon Size:" },
        { "Preferences", "fuchsia",                   "Fuchsia" },
        { "Preferences", "Color",                     "Color" },
        { "Msg",         "Files converted",           "Files converted: %s1% of %s2%" },
        { "Msg",         "Progress",                  "(%s1%/%s2%)" },
        { "Dialog",      "Time Remaining",            "Time Remaining: %s1%" },
        { "Msg",         "No Update Text",            "There is no update of Tarnwick Pixelwright yet. You're using the most recent version." },
        { "Msg",         "Not a key of Msg",          "%NO_STRING_ERROR%" },
        { "Nonexistent", "Error",                     "%NO_STRING_ERROR%" },
        { "Dialog",      "Ready",                     "%NO_STRING_ERROR%" },  // a key of "General"
        { "Msg",         "Erro",                      "%NO_STRING_ERROR%" },  // a prefix of a key
        { "Msg",         "Errors",                    "%NO_STRING_ERROR%" },
        { "Msg",         "",                          "%NO_STRING_ERROR%" },
        { "",            "Error",                     "%NO_STRING_ERROR%" },
        { "",            "",                          "%NO_STRING_ERROR%" },
        { "Msg",         "_END_",                     "%NO_STRING_ERROR%" },
        { "Msg",         "_GROUP_",                   "%NO_STRING_ERROR%" },
        { "_GROUP_",     "Error",                     "%NO_STRING_ERROR%" },
    };
    // clang-format on
    ExpectLookUps(table, cases);
}

TEST(Language, MultiLineTextsUseCrLfAndKeepTheirPlaceholder)
{
    const LanguageTable table = BuildLanguageTable(EnglishTextSource());
    int cache = 0;
    const QString text = LookUpText(table, cache, "Msg", "Invalid output folder");
    EXPECT_TRUE(
        text.startsWith("The following output folder is invalid or doesn't exist:\r\n%s1%\r\n\r\nPlease"))
        << text.toStdString();
    // The start alone holds three pairs (after the colon, after the placeholder, and the blank
    // line), so exactly three means no further line breaks follow.
    EXPECT_EQ(text.count("\r\n"), 3);

    // Every line break of every text is a CR LF pair, and the product is always named in full.
    for (const TextPair& pair : EnglishTextSource()) {
        const QString entry = ToQString(pair.text);
        SCOPED_TRACE(entry.toStdString());
        // Together with the next check, every CR and every LF must belong to a CR LF pair; a lone
        // "\n" would make the LF count exceed the pair count.
        EXPECT_EQ(entry.count('\r'), entry.count("\r\n"));
        EXPECT_EQ(entry.count('\n'), entry.count("\r\n"));
        // Each mention of the short name must be part of the full two-word name.
        EXPECT_EQ(entry.count("Pixelwright"), entry.count("Tarnwick Pixelwright"));
    }
}

TEST(Language, BuiltInSourceHoldsEveryGroupWithItsEntryCount)
{
    const LanguageTable table = BuildLanguageTable(EnglishTextSource());
    struct Group
    {
        const char* name;
        int entries;
        int distinctKeys;
    };
    // clang-format off
    const Group groups[] = {
        // name           entries  distinct keys
        { "MENU",         24,      24 },
        { "GENERAL",      8,       8 },
        { "MSG",          39,      39 },   // with the window's run checks, unreadable and unwritable notes
        { "DIALOG",       17,      17 },
        { "PREFERENCES",  213,     212 },  // "Medium" is listed twice
        { "ABOUT",        3,       3 },
        { "UNINSTALL",    3,       3 },
    };
    // clang-format on
    ASSERT_EQ(table.groups.size(), std::size(groups) + 1);
    // The groups are found by name, so the order they appear in the table is not part of the
    // check.
    for (const Group& expected : groups) {
        SCOPED_TRACE(expected.name);
        const int g = GroupIndex(table, expected.name);
        ASSERT_NE(g, 0);
        const LanguageGroup& group = table.groups[g];
        // first and last are both inclusive, so a group's entry count is last - first + 1.
        EXPECT_EQ(group.last - group.first + 1, expected.entries);
        int distinct = 0;
        // Counting runs of equal neighbours gives the distinct keys only because each group's keys
        // are sorted; keys A, A, B give 2 runs, and the duplicate "Medium" makes PREFERENCES 212
        // of 213.
        for (int i = group.first; i <= group.last; ++i) {
            if (i == group.first || table.keys[i] != table.keys[i - 1])
                ++distinct;
        }
        EXPECT_EQ(distinct, expected.distinctKeys);
    }
}

TEST(Language, EveryBuiltInEntryIsFoundByItsGroupAndKey)
{
    const LanguageTable table = BuildLanguageTable(EnglishTextSource());
    int cache = 0;
    QString group;
    for (const TextPair& pair : EnglishTextSource()) {
        const QString key = ToQString(pair.key);
        // Rows after "_END_" are not part of the table, so they are not expected to be found.
        if (key == "_END_")
            break;
        // A "_GROUP_" row carries the group's name in its text and switches the group of the rows
        // that follow.
        if (key == "_GROUP_") {
            group = ToQString(pair.text);
            continue;
        }
        SCOPED_TRACE((group + " / " + key).toStdString());
        EXPECT_EQ(LookUpText(table, cache, group, key), ToQString(pair.text));
        // The lower-cased group and key must reach the same text, checking case folding on every
        // entry rather than a sample.
        EXPECT_EQ(LookUpText(table, cache, group.toLower(), key.toLower()), ToQString(pair.text));
    }
}

// A small source with unsorted keys, duplicates, an empty group, a repeated
// group name, markers in lower case and rows after the end.
// clang-format off
constexpr TextPair kSmallSource[] = {
    // key           text
    { u"Stray",      u"before any group" },
    { u"_group_",    u"Zeta" },
    { u"b",          u"second b" },
    { u"Ab",         u"a then b" },
    { u"A",          u"a" },
    { u"B",          u"b" },
    { u"_GROUP_",    u"Empty" },
    { u"_GROUP_",    u"alpha" },
    { u"Key",        u"key of alpha" },
    { u"",           u"empty key" },
    { u"\u03a9mega", u"first code above 255" },
    { u"\u00c9mile", u"first code below 256" },
    { u"_GROUP_",    u"ZETA" },
    { u"Hidden",     u"in the second Zeta" },
    { u"_end_",      u"" },
    { u"_GROUP_",    u"After" },
    { u"Late",       u"after the end" },
};
// clang-format on

TEST(Language, SmallSourceIsSortedAndIndexedByGroup)
{
    const LanguageTable table = BuildLanguageTable(kSmallSource);
    // Slot 0 plus Zeta, Empty, alpha and the second ZETA; the "After" group follows "_end_" and is
    // not counted.
    ASSERT_EQ(table.groups.size(), 5u);
    ASSERT_EQ(table.keys.size(), 11u);
    ASSERT_EQ(table.texts.size(), 11u);

    const LanguageGroup& zeta = table.groups[1];
    // Group names are stored upper-cased, and keys within a group are stored sorted and
    // upper-cased, so "b" and "B" both become "B".
    EXPECT_EQ(zeta.name, "ZETA");
    ASSERT_EQ(zeta.last - zeta.first + 1, 4);
    const QString sortedKeys[] = {"A", "AB", "B", "B"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.keys[zeta.first + i], sortedKeys[i]);
    // firstLetterIndex maps an upper-case first letter to the first entry starting with it: "A" at
    // first, "B" two later after "A" and "AB".
    EXPECT_EQ(zeta.firstLetterIndex['A'], zeta.first);
    EXPECT_EQ(zeta.firstLetterIndex['B'], zeta.first + 2);
    // A letter no key starts with, and code 0, map to 0, which is also the value of the reserved
    // slot.
    EXPECT_EQ(zeta.firstLetterIndex['K'], 0);
    EXPECT_EQ(zeta.firstLetterIndex[0], 0);

    const LanguageGroup& empty = table.groups[2];
    EXPECT_EQ(empty.name, "EMPTY");
    // A group with no rows has last below first, so the count formula gives zero or less and
    // nothing can match.
    EXPECT_LT(empty.last, empty.first);
    // The repeated name "ZETA" becomes a group of its own rather than merging with the first one.
    EXPECT_EQ(table.groups[3].name, "ALPHA");
    EXPECT_EQ(table.groups[4].name, "ZETA");

    // clang-format off
    const LookUpCase cases[] = {
        // group     key         expected
        { "zeta",   "a",        "a" },
        { "ZETA",   "ab",       "a then b" },
        { "Zeta",   "B",        "b" },  // of two texts for one key, the one that sorts first
        { "Zeta",   "Key",      "%NO_STRING_ERROR%" },
        { "Zeta",   "Hidden",   "%NO_STRING_ERROR%" },  // the first group of a name wins
        { "Zeta",   "Stray",    "%NO_STRING_ERROR%" },
        { "Empty",  "A",        "%NO_STRING_ERROR%" },
        { "Empty",  "",         "%NO_STRING_ERROR%" },
        { "Alpha",  "key",      "key of alpha" },
        { "Alpha",  "",         "%NO_STRING_ERROR%" },
        { "Alpha",  "\u00e9mile", "first code below 256" },
        { "Alpha",  "\u03a9mega", "%NO_STRING_ERROR%" },
        { "Alpha",  "\u03c9MEGA", "%NO_STRING_ERROR%" },
        { "After",  "Late",     "%NO_STRING_ERROR%" },
        { "",       "Stray",    "%NO_STRING_ERROR%" },
    };
    // clang-format on
    ExpectLookUps(table, cases);
}

TEST(Language, SourcesWithoutEndOrGroupsGiveAnEmptyLookUp)
{
    const TextPair noEnd[] = {{u"_GROUP_", u"G"}, {u"K", u"text"}};
    const LanguageTable table = BuildLanguageTable(noEnd);
    int cache = 0;
    // Without "_END_", every row to the end of the source is read.
    EXPECT_EQ(LookUpText(table, cache, "g", "k"), "text");

    const TextPair noGroup[] = {{u"K", u"text"}, {u"_END_", u""}};
    const LanguageTable ungrouped = BuildLanguageTable(noGroup);
    // A key before any group belongs to no group and cannot be reached, not even with an empty
    // group name.
    EXPECT_EQ(LookUpText(ungrouped, cache, "", "K"), kMissing);
    EXPECT_EQ(LookUpText(ungrouped, cache, "G", "K"), kMissing);

    // Building an empty source and default-constructing a table both give tables where every
    // lookup misses.
    const LanguageTable nothing = BuildLanguageTable({});
    EXPECT_EQ(LookUpText(nothing, cache, "G", "K"), kMissing);
    EXPECT_EQ(LookUpText(LanguageTable{}, cache, "G", "K"), kMissing);
}

TEST(Language, GroupCacheFollowsAlternatingLookUps)
{
    const LanguageTable table = BuildLanguageTable(EnglishTextSource());
    // The expected cache values are the groups' indices in the table.
    const int preferences = GroupIndex(table, "PREFERENCES");
    const int about = GroupIndex(table, "ABOUT");
    struct Step
    {
        const char* group;
        const char* expected;
        int cacheAfter;
    };
    // clang-format off
    const Step steps[] = {
        // group          expected            cache after
        { "Preferences", "Preferences...",   preferences },
        { "About",       "About...",         about },
        { "Preferences", "Preferences...",   preferences },
        { "preferences", "Preferences...",   preferences },
        { "Nowhere",     "%NO_STRING_ERROR%", 0 },
        { "About",       "About...",         about },
        { "About",       "About...",         about },
    };
    // clang-format on
    int cache = 0;
    // After each lookup the cache holds the found group's index and falls to 0 after a miss; a
    // repeated group must keep the same value.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.group);
        EXPECT_EQ(LookUpText(table, cache, step.group, "Title"), step.expected);
        EXPECT_EQ(cache, step.cacheAfter);
    }

    // A cache left over from another table is never trusted beyond its group's name.
    for (int stale : {-1, 99, about}) {
        SCOPED_TRACE(stale);
        // -1 and 99 lie outside the table, and about is a valid index of a different name; each
        // must still give the right text and leave the cache on UNINSTALL.
        cache = stale;
        EXPECT_EQ(LookUpText(table, cache, "Uninstall", "Title"), "Uninstall");
        EXPECT_EQ(cache, GroupIndex(table, "UNINSTALL"));
    }
}

// Text draws on the process-wide table that LoadLanguage installs, and a second load must give the
// same answers.
TEST(Language, TextUsesTheLoadedTableAndCanBeLoadedAgain)
{
    LoadLanguage();
    EXPECT_EQ(Text("Menu", "Exit"), "Exit");
    EXPECT_EQ(Text("Dialog", "Import Input Files"), "Import Input Files From A List");
    EXPECT_EQ(Text("Menu", "Import Input Files"), "Import Files...");
    // "Exit" exists only in Menu, so looking it up under Dialog misses.
    EXPECT_EQ(Text("Dialog", "Exit"), kMissing);

    LoadLanguage();
    EXPECT_EQ(Text("Dialog", "Import Input Files"), "Import Input Files From A List");
    EXPECT_EQ(Text("msg", "ERROR"), "Error");
    EXPECT_EQ(Text("Uninstall", "Error"), kMissing);
}

TEST(Language, ConcurrentLookUpsKeepTheirOwnGroup)
{
    // Loads first so the readers never start without a table.
    LoadLanguage();
    // clang-format off
    const LookUpCase cases[] = {
        // group          key             expected
        { "Preferences", "Title",        "Preferences..." },
        { "About",       "Title",        "About..." },
        { "Uninstall",   "Title",        "Uninstall" },
        { "Menu",        "Select All",   "Select All" },
        { "Dialog",      "Cancel",       "Cancel" },
        { "Nowhere",     "Title",        "%NO_STRING_ERROR%" },
    };
    // clang-format on
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    // Atomic because every reader thread may increment it at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Offsetting by t makes threads ask for different groups in the same round: with
                // six cases, thread 1 in round 5 takes case 0 while thread 0 takes case 5.
                const LookUpCase& c = cases[(round + t) % std::size(cases)];
                if (Text(c.group, c.key) != QString::fromUtf8(c.expected))
                    ++wrong;
            }
        });
    }
    // Reloading while the readers run must neither disturb them nor free what they read.
    threads.emplace_back([] {
        for (int i = 0; i < 20; ++i)
            LoadLanguage();
    });
    // All threads are joined before the count of wrong answers is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
