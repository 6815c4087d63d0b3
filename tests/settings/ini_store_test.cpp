/*
 * Tests IniStore, a settings store that loads an INI file into memory and writes the whole file
 * back when closed or destroyed. open or create loads or empties a file, and selectGroup picks the
 * group that reads, writes, comments and key enumeration act on. Written files always start with
 * kHead and use CR LF line ends, and a store that was only read leaves its file's bytes unchanged.
 * The Rewritten helper turns any input into the store's normalized written form, which the grammar
 * and fuzz tests compare. The free functions ReadTextIniValue, TrimLineBreaks and StripLineBreaks
 * are checked through case tables.
 */
#include "settings/ini_store.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <sys/stat.h>

// Lets gtest print QByteArray values in failure messages as quoted, percent-encoded text. CR, LF,
// NUL and non-ASCII bytes show as %XX, while spaces, brackets, equals signs, semicolons and the
// other listed marks stay readable.
static void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toPercentEncoding(" []=;:,.-+!?/\\").toStdString() << '"';
}

static void PrintTo(const QString& text, std::ostream* os)
{
    // QString values print through their UTF-8 bytes, in the same form as QByteArray.
    PrintTo(text.toUtf8(), os);
}

namespace {

// Every file the store writes begins with these bytes, the UTF-8 byte order mark and then CR LF.
// Closing a freshly created file with nothing written yields exactly this.
const QByteArray kHead("\xEF\xBB\xBF\r\n");

// "name=value" of each key of the current group, in enumeration order.
QStringList Keys(IniStore& ini)
{
    QStringList keys;
    // firstKey places the cursor before the first key, so nextKey must succeed before keyName and
    // keyValue refer to a key.
    ini.firstKey();
    while (ini.nextKey())
        keys.append(ini.keyName() + u'=' + ini.keyValue());
    return keys;
}

// The file as the store writes it back after one write to a group of its own at the
// end, without that group: the store's reading of the file, in the written form.
std::optional<QByteArray> Rewritten(
    const TempFolder& folder, const QByteArray& bytes, const QString& name = QStringLiteral("rewrite.ini"))
{
    // Each call writes its own file. The fuzz test passes fresh names, while the other tests share
    // the default name, which is removed again at the end.
    const QString path = folder.write(name, bytes);
    {
        IniStore ini;
        // A file the store refuses yields nullopt, so the caller's comparison with an expected
        // value fails.
        if (!ini.open(path))
            return std::nullopt;
        // A write is needed to make the store rewrite the file at all. A group not yet in the file
        // is appended after all existing content, so it forms a fixed tail that can be cut off.
        ini.selectGroup(QStringLiteral("ZzMarker"));
        ini.writeInt(QStringLiteral("k"), 1);
    }
    // The store was destroyed at the end of the block above, so its write-back has happened before
    // the file is read here.
    QByteArray out = ReadFileBytes(path);
    QFile::remove(path);
    const QByteArray tail("[ZzMarker]\r\nk = 1\r\n");
    // If the rewrite lacks the header or the marker group is not the very last thing written,
    // nullopt is returned.
    if (!out.startsWith(kHead) || !out.endsWith(tail))
        return std::nullopt;
    // For an empty input the output is kHead followed by the tail, so the slice length is 0 and
    // the result is empty, as the empty-file grammar case expects.
    return out.sliced(kHead.size(), out.size() - kHead.size() - tail.size());
}

TEST(IniStore, CreatedFileHasExactBytes)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("config.ini"));
    IniStore ini;
    ASSERT_TRUE(ini.create(path));
    // selectGroup returns false for a group that is not in the file. The group still becomes
    // current, and the first write emits its header.
    EXPECT_FALSE(ini.selectGroup(QStringLiteral("General")));
    ini.writeInt(QStringLiteral("CFG"), 19);
    // An empty comment is written as a semicolon plus one space.
    ini.writeComment(QString());
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("\xEF\xBB\xBF\r\n[General]\r\nCFG = 19\r\n; \r\n"));
}

TEST(IniStore, CreateEmptiesAnExistingFileAtOnce)
{
    TempFolder folder;
    // The existing content must vanish at create, not only at close.
    const QString path = folder.write(QStringLiteral("config.ini"), "[Old]\r\nKey = 1\r\n");
    IniStore ini;
    ASSERT_TRUE(ini.create(path));
    // The size is checked while the store is still open, which proves create truncates the file at
    // once.
    EXPECT_EQ(QFile(path).size(), 0);
    ini.close();
    EXPECT_EQ(ReadFileBytes(path), kHead);
}

TEST(IniStore, LookupIgnoresAsciiCaseAndWriteTakesTheCallersCase)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("config.ini"));
    {
        IniStore ini;
        ASSERT_TRUE(ini.create(path));
        ini.selectGroup(QStringLiteral("General"));
        ini.writeInt(QStringLiteral("CFG"), 19);
        // The key begins with a non-ASCII letter, to test that case folding stops at ASCII.
        ini.writeText(QStringLiteral("Ärger"), QStringLiteral("x"));
    }
    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    EXPECT_TRUE(ini.selectGroup(QStringLiteral("general")));
    EXPECT_EQ(ini.readInt(QStringLiteral("cfg"), 0), 19);
    EXPECT_EQ(ini.readText(QStringLiteral("cFg"), QString()), QStringLiteral("19"));
    // Only ASCII letters fold: ä is not the same key as Ä.
    EXPECT_EQ(ini.readText(QStringLiteral("ärger"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(ini.readText(QStringLiteral("ÄRGER"), QStringLiteral("none")), QStringLiteral("x"));

    // Writing an existing key under another case replaces its value in place, and the line takes
    // the caller's spelling, Cfg here rather than CFG.
    ini.writeInt(QStringLiteral("Cfg"), 20);
    ini.close();
    EXPECT_EQ(ReadFileBytes(path), kHead + "[General]\r\nCfg = 20\r\n\xC3\x84rger = x\r\n");
}

TEST(IniStore, ReadsTheEncodingTheFileStartsWith)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // clang-format off
    const Case cases[] = {
        // name          file bytes
        { "ISO-8859-1", QByteArray("[Output]\r\nName = Caf\xE9\r\n") },
        { "UTF-8",      QByteArray("\xEF\xBB\xBF\r\n[Output]\r\nName = Caf\xC3\xA9\r\n") },
    };
    // clang-format on
    TempFolder folder;
    // Each case overwrites the same file. The expected output is the same UTF-8 text in both
    // cases, since the store always writes UTF-8 behind kHead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.write(QStringLiteral("enc.ini"), c.bytes);
        {
            IniStore ini;
            ASSERT_TRUE(ini.open(path));
            ini.selectGroup(QStringLiteral("Output"));
            // A file without the header is read as ISO-8859-1, so the single byte E9 gives é. With
            // the header, the two UTF-8 bytes give the same letter.
            EXPECT_EQ(ini.readText(QStringLiteral("Name"), QString()), QStringLiteral("Café"));
            // The write forces a rewrite, so the output encoding of a file read as ISO-8859-1 can
            // be checked.
            ini.writeInt(QStringLiteral("N"), 1);
        }
        EXPECT_EQ(ReadFileBytes(path), kHead + "[Output]\r\nName = Caf\xC3\xA9\r\nN = 1\r\n");
    }
}

TEST(IniStore, NumbersReadAsAtoiAndAtofWithDefaultOnlyWhenAbsent)
{
    TempFolder folder;
    // The values cover text without digits, digits followed by junk, explicit signs, a fraction,
    // infinities in two letter cases, NaN, an exponent followed by junk, and an empty value.
    const QString path = folder.write(QStringLiteral("n.ini"),
        "[Output]\r\nJPG Quality = abc\r\nA =  12abc \r\nB = -7\r\nC = +3\r\n"
        "D = 1.5\r\nE = +INFINITY\r\nF = -infinity\r\nG = nan\r\nH = 2e3x\r\n"
        "Empty =\r\n");
    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    ini.selectGroup(QStringLiteral("Output"));

    struct IntCase
    {
        const char* key;
        int32_t expected;
    };
    // clang-format off
    const IntCase ints[] = {
        // key           readInt with default 95
        { "JPG Quality", 0 },
        { "Missing",     95 },
        { "A",           12 },
        { "B",           -7 },
        { "C",           3 },
        { "D",           1 },
        { "Empty",       0 },
    };
    // clang-format on
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        // The default 95 appears only for the absent key. A present value with no leading number,
        // such as abc or an empty value, reads as 0. The number parse stops at the first
        // non-digit, so 12abc gives 12 and 1.5 gives 1.
        EXPECT_EQ(ini.readInt(QString::fromUtf8(c.key), 95), c.expected);
    }

    const float inf = std::numeric_limits<float>::infinity();
    struct FloatCase
    {
        const char* key;
        float expected;
    };
    // clang-format off
    const FloatCase floats[] = {
        // key           readFloat with default 9.5
        { "D",           1.5f },
        { "E",           inf },
        { "F",           -inf },
        { "H",           2000.0f },
        { "JPG Quality", 0.0f },
        { "Missing",     9.5f },
    };
    // clang-format on
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.key);
        // Float parsing accepts INFINITY with either sign and in any case. It reads 2e3x up to the
        // x, giving 2000, and gives 0 rather than the default for abc.
        EXPECT_EQ(ini.readFloat(QString::fromUtf8(c.key), 9.5f), c.expected);
    }
    // NaN never equals itself, so EXPECT_EQ cannot check it and isnan is used.
    EXPECT_TRUE(std::isnan(ini.readFloat(QStringLiteral("G"), 9.5f)));
}

TEST(IniStore, WritesNumbersInTheirFixedForms)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("w.ini"));
    {
        IniStore ini;
        ASSERT_TRUE(ini.create(path));
        // The smallest int32 is spelled as -2147483647 - 1 because the literal 2147483648 does not
        // fit in an int.
        ini.writeInt(QStringLiteral("I"), -2147483647 - 1);
        ini.writeFloat(QStringLiteral("A"), 1.5f);
        ini.writeFloat(QStringLiteral("B"), -0.25f);
        // Floats are written in fixed notation with six decimals. For example, 1e10f becomes
        // 10000000000.000000 with no exponent.
        ini.writeFloat(QStringLiteral("C"), 1e10f);
        ini.writeFloat(QStringLiteral("D"), std::numeric_limits<float>::infinity());
        ini.writeFloat(QStringLiteral("E"), -std::numeric_limits<float>::infinity());
        // Infinities are written as +Infinity and -Infinity and NaN as NaN. These are forms the
        // reader accepts again, as the read of key e below shows.
        ini.writeFloat(QStringLiteral("F"), std::numeric_limits<float>::quiet_NaN());
    }
    EXPECT_EQ(ReadFileBytes(path),
        kHead
            + "I = -2147483648\r\nA = 1.500000\r\nB = -0.250000\r\n"
              "C = 10000000000.000000\r\nD = +Infinity\r\nE = -Infinity\r\nF = NaN\r\n");
    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    // The lowercase key e finds E, and the written -Infinity parses back to negative infinity.
    EXPECT_EQ(ini.readFloat(QStringLiteral("e"), 0.0f), -std::numeric_limits<float>::infinity());
}

TEST(IniStore, PendingGroupHidesThePreviousGroupAndLeavesNoTraceUnwritten)
{
    TempFolder folder;
    const QByteArray original("[Output]\r\nFormat = JPG\r\n");
    const QString path = folder.write(QStringLiteral("p.ini"), original);
    {
        IniStore ini;
        ASSERT_TRUE(ini.open(path));
        ASSERT_TRUE(ini.selectGroup(QStringLiteral("Output")));
        EXPECT_EQ(ini.readText(QStringLiteral("Format"), QString()), QStringLiteral("JPG"));
        // Selecting a missing group returns false and makes it the current, pending group. The
        // earlier group's keys are no longer visible, so reads give their defaults.
        EXPECT_FALSE(ini.selectGroup(QStringLiteral("Missing")));
        EXPECT_EQ(
            ini.readText(QStringLiteral("Format"), QStringLiteral("default")), QStringLiteral("default"));
        EXPECT_EQ(ini.readInt(QStringLiteral("Format"), 7), 7);
        EXPECT_TRUE(Keys(ini).isEmpty());
        // With nothing to enumerate, keyName stays empty.
        EXPECT_EQ(ini.keyName(), QString());
    }
    // Reads alone leave the file byte for byte as it was, without even adding kHead.
    EXPECT_EQ(ReadFileBytes(path), original);

    {
        IniStore ini;
        ASSERT_TRUE(ini.open(path));
        ini.selectGroup(QStringLiteral("Output"));
        // Switching to a pending group after an existing one is allowed. Its header is emitted
        // when the comment below is written, and the group is appended at the end of the file.
        ini.selectGroup(QStringLiteral("New"));
        ini.writeComment(QStringLiteral("made here"));
        ini.writeText(QStringLiteral("Format"), QStringLiteral("PNG"));
        // Enumeration of the new group sees the written key but not the comment.
        EXPECT_EQ(Keys(ini), QStringList{QStringLiteral("Format=PNG")});
    }
    EXPECT_EQ(
        ReadFileBytes(path), kHead + "[Output]\r\nFormat = JPG\r\n[New]\r\n; made here\r\nFormat = PNG\r\n");
}

TEST(IniStore, RoundTripOfGroupsKeysAndComments)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("round.ini"));
    {
        IniStore ini;
        ASSERT_TRUE(ini.create(path));
        ini.writeComment(QStringLiteral("Pixelwright settings"));
        // Keys written before any selectGroup go to the unnamed part before the first group
        // header.
        ini.writeText(QStringLiteral("Top"), QStringLiteral("before any group"));
        ini.selectGroup(QStringLiteral("General"));
        ini.writeInt(QStringLiteral("CFG"), 19);
        ini.writeText(QStringLiteral("Language"), QStringLiteral("Ελληνικά"));
        ini.selectGroup(QStringLiteral("Output"));
        ini.writeComment(QStringLiteral("formats"));
        // A semicolon or equals sign inside a value is kept verbatim, because only a semicolon at
        // the start of a line starts a comment.
        ini.writeText(QStringLiteral("Format"), QStringLiteral("JPG; as usual = yes"));
        ini.writeFloat(QStringLiteral("Gamma"), 2.2f);
        // Selecting an existing group again makes later writes append at the end of that group.
        // Update Range therefore lands before [Output] rather than at the end of the file.
        ini.selectGroup(QStringLiteral("General"));
        ini.writeInt(QStringLiteral("Update Range"), 30);
    }
    const QByteArray expected = kHead
        + "; Pixelwright settings\r\nTop = before any group\r\n"
          "[General]\r\nCFG = 19\r\nLanguage = "
          "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\r\n"
          "Update Range = 30\r\n"
          "[Output]\r\n; formats\r\nFormat = JPG; as usual = yes\r\nGamma = 2.200000\r\n";
    EXPECT_EQ(ReadFileBytes(path), expected);

    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    // Right after open, the current group is the unnamed top part.
    EXPECT_EQ(Keys(ini), QStringList{QStringLiteral("Top=before any group")});
    ASSERT_TRUE(ini.selectGroup(QStringLiteral("GENERAL")));
    EXPECT_EQ(Keys(ini),
        (QStringList{QStringLiteral("CFG=19"), QStringLiteral("Language=Ελληνικά"),
            QStringLiteral("Update Range=30")}));
    ASSERT_TRUE(ini.selectGroup(QStringLiteral("output")));
    EXPECT_EQ(Keys(ini),
        (QStringList{QStringLiteral("Format=JPG; as usual = yes"), QStringLiteral("Gamma=2.200000")}));
    // Once enumeration has ended, further nextKey calls keep returning false.
    EXPECT_FALSE(ini.nextKey());
    // EXPECT_FLOAT_EQ is used because the value comes back from the six-decimal text 2.200000.
    EXPECT_FLOAT_EQ(ini.readFloat(QStringLiteral("gamma"), 0.0f), 2.2f);
    ini.close();
    // Closing after only reads leaves the file unchanged.
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(IniStore, LineGrammar)
{
    struct Case
    {
        const char* name;
        QByteArray input;
        QByteArray output;
    };
    // clang-format off
    const Case cases[] = {
        // name                 file as found                              as read, in written form
        { "leading blanks",     " \t[G]\r\n \tKey\t =\t value \r\n",        "[G]\r\nKey = value \r\n" },
        { "no closing bracket", "[Group name\r\nk=v\r\n",                  "[Group name]\r\nk = v\r\n" },
        { "text after bracket", "[G] ; note\r\n",                          "[G]\r\n" },
        { "second bracket",     "[a]b]\r\n",                               "[a]\r\n" },
        { "comments",           ";x\r\n  ;  y\r\n;\r\n",                   "; x\r\n;  y\r\n; \r\n" },
        { "semicolon in value", "Key = a;b\r\nK;2 = c\r\n",                "Key = a;b\r\nK;2 = c\r\n" },
        { "second equals",      "Key = a = b\r\n",                         "Key = a = b\r\n" },
        { "no equals",          "Lonely\r\nLast",                          "Lonely = \r\nLast = \r\n" },
        { "empty name",         "= v\r\n",                                 " = v\r\n" },
        { "LF only",            "[G]\nA = 1\n\nB = 2\n",                   "[G]\r\nA = 1\r\nB = 2\r\n" },
        { "CR only",            "[G]\rA = 1\r\rB = 2",                     "[G]\r\nA = 1\r\nB = 2\r\n" },
        { "LF CR",              "A = 1\n\rB = 2\n\r",                      "A = 1\r\nB = 2\r\n" },
        { "blank lines",        "\r\n \t \r\nA = 1\r\n   \r\n",            "A = 1\r\n" },
        { "empty file",         "",                                        "" },
        { "NUL inside",         QByteArray("A = x\0y\r\n", 9),             QByteArray("A = x\0y\r\n", 9) },
    };
    // clang-format on
    TempFolder folder;
    // Each row maps a file to the store's reading of it in written form. A group header closes at
    // its first right bracket or at the line end, and the rest of the line is dropped. A comment
    // loses one blank after its semicolon and is rewritten as a semicolon plus a space. A line
    // without an equals sign becomes a key with an empty value, and the name may be empty. LF, CR,
    // CR LF and LF CR each end one line, and blank lines disappear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten yields nullopt when the store refuses a file, so comparing it with the
        // expected output also checks that each case opened.
        EXPECT_EQ(Rewritten(folder, c.input), std::optional(c.output));
    }
}

TEST(IniStore, LineGrammarAsReadBack)
{
    TempFolder folder;
    const QString path = folder.write(
        QStringLiteral("g.ini"), "Top\n [Main\n  Path = C:\\a;b  \r;just a note\rFlag\r\n[Next]\nX=1");
    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    // Top has no equals sign, yet it is still a key, holding an empty value.
    EXPECT_EQ(Keys(ini), QStringList{QStringLiteral("Top=")});
    ASSERT_TRUE(ini.selectGroup(QStringLiteral("main")));
    EXPECT_EQ(Keys(ini), (QStringList{QStringLiteral("Path=C:\\a;b"), QStringLiteral("Flag=")}));
    // Flag is present with an empty value, so readText returns the empty string rather than the
    // default.
    EXPECT_EQ(ini.readText(QStringLiteral("Flag"), QStringLiteral("absent")), QString());
    ASSERT_TRUE(ini.selectGroup(QStringLiteral("Next")));
    EXPECT_EQ(ini.readInt(QStringLiteral("x"), 0), 1);
}

TEST(IniStore, CommentGoesAfterTheNodeWrittenOrSelectedLast)
{
    TempFolder folder;
    const QString path
        = folder.write(QStringLiteral("c.ini"), "Top = 0\r\n[A]\r\nA1 = 1\r\nA2 = 2\r\n[B]\r\nB1 = 1\r\n");
    {
        IniStore ini;
        ASSERT_TRUE(ini.open(path));
        // Nothing has been selected or written yet, so the comment goes at the very start of the
        // file, before Top.
        ini.writeComment(QStringLiteral("at the start"));
        ini.selectGroup(QStringLiteral("A"));
        // A comment right after selectGroup goes directly below that group's header.
        ini.writeComment(QStringLiteral("after [A]"));
        // a1 replaces A1 in place, taking the new spelling. The next comment then follows this
        // key, before A2.
        ini.writeText(QStringLiteral("a1"), QStringLiteral("one"));
        ini.writeComment(QStringLiteral("after A1"));
        ini.selectGroup(QStringLiteral("B"));
        ini.writeText(QStringLiteral("B2"), QStringLiteral("2"));
        ini.writeComment(QStringLiteral("after B2"));
        // An empty name selects the top part again. Top2 is appended after the existing top keys
        // but before the first group header.
        ini.selectGroup(QString());
        ini.writeText(QStringLiteral("Top2"), QStringLiteral("x"));
    }
    EXPECT_EQ(ReadFileBytes(path),
        kHead
            + "; at the start\r\nTop = 0\r\nTop2 = x\r\n"
              "[A]\r\n; after [A]\r\na1 = one\r\n; after A1\r\nA2 = 2\r\n"
              "[B]\r\nB1 = 1\r\nB2 = 2\r\n; after B2\r\n");
}

TEST(IniStore, EnumerationSkipsCommentsAndStopsAtTheNextGroup)
{
    TempFolder folder;
    const QString path = folder.write(
        QStringLiteral("e.ini"), "[A]\r\n; c\r\nOne = 1 \r\n;d\r\nTwo =\t2\r\n[B]\r\nThree = 3\r\n");
    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    // The file starts with a group, so the top part has no keys.
    EXPECT_TRUE(Keys(ini).isEmpty());
    ASSERT_TRUE(ini.selectGroup(QStringLiteral("a")));
    ini.firstKey();
    // Just after firstKey, the cursor is on no key yet.
    EXPECT_EQ(ini.keyName(), QString());
    ASSERT_TRUE(ini.nextKey());
    EXPECT_EQ(ini.keyName(), QStringLiteral("One"));
    EXPECT_EQ(ini.keyValue(), QStringLiteral("1"));
    // Writing during the enumeration keeps its place.
    ini.writeText(QStringLiteral("Zero"), QStringLiteral("0"));
    EXPECT_EQ(ini.keyName(), QStringLiteral("One"));
    ASSERT_TRUE(ini.nextKey());
    EXPECT_EQ(ini.keyName(), QStringLiteral("Two"));
    ASSERT_TRUE(ini.nextKey());
    EXPECT_EQ(ini.keyName(), QStringLiteral("Zero"));
    EXPECT_FALSE(ini.nextKey());
    EXPECT_FALSE(ini.nextKey());
    // After the end of enumeration, keyName and keyValue both give empty strings.
    EXPECT_EQ(ini.keyName(), QString());
    EXPECT_EQ(ini.keyValue(), QString());
    EXPECT_EQ(
        Keys(ini), (QStringList{QStringLiteral("One=1"), QStringLiteral("Two=2"), QStringLiteral("Zero=0")}));
}

TEST(IniStore, CloseWritesFromTheStartAndCutsTheRest)
{
    TempFolder folder;
    // The 500-character value makes the old file longer than the new content written back.
    const QString path = folder.write(QStringLiteral("t.ini"),
        "\xEF\xBB\xBF\r\n[G]\r\nLong = " + QByteArray(500, 'x') + "\r\nShort = 1\r\n");
    {
        IniStore ini;
        ASSERT_TRUE(ini.open(path));
        ini.selectGroup(QStringLiteral("G"));
        ini.writeText(QStringLiteral("Long"), QStringLiteral("y"));
        ini.writeText(QStringLiteral("Short"), QStringLiteral("a longer value than before"));
    }
    // No bytes of the old, longer content remain, so the write-back starts at offset 0 and
    // truncates what lies beyond it.
    EXPECT_EQ(ReadFileBytes(path), kHead + "[G]\r\nLong = y\r\nShort = a longer value than before\r\n");
}

TEST(IniStore, LineBreaksInWrittenTextCannotAddLines)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("b.ini"));
    {
        IniStore ini;
        ASSERT_TRUE(ini.create(path));
        // The group name, key, value and comment all carry CR or LF.
        ini.selectGroup(QStringLiteral("G\r\n"));
        ini.writeText(QStringLiteral("Key\n"), QStringLiteral("a\r\n[Evil]\nb"));
        ini.writeComment(QStringLiteral("x\ry"));
    }
    // Each CR and each LF is replaced by one space. G followed by CR LF thus becomes G and two
    // spaces, and the value stays on one line.
    EXPECT_EQ(ReadFileBytes(path), kHead + "[G  ]\r\nKey  = a  [Evil] b\r\n; x y\r\n");
    IniStore ini;
    ASSERT_TRUE(ini.open(path));
    // The [Evil] text sits inside a value, so no group of that name exists.
    EXPECT_FALSE(ini.selectGroup(QStringLiteral("Evil")));
}

TEST(IniStore, UnreadableFilesGiveDefaultsAndNoWrites)
{
    TempFolder folder;
    const QString missing = folder.file(QStringLiteral("missing.ini"));
    IniStore ini;
    // A failed open creates no file, and the store stays usable: reads give defaults, writes
    // change nothing, and nextKey finds nothing.
    EXPECT_FALSE(ini.open(missing));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(ini.selectGroup(QStringLiteral("G")));
    EXPECT_EQ(ini.readInt(QStringLiteral("K"), 5), 5);
    ini.writeInt(QStringLiteral("K"), 6);
    EXPECT_FALSE(ini.nextKey());
    ini.close();
    // close after a failed open still creates no file.
    EXPECT_FALSE(QFile::exists(missing));

    // create fails when the parent directory is missing. The writes and close that follow must
    // still be harmless.
    EXPECT_FALSE(ini.create(folder.file(QStringLiteral("no/such/folder/x.ini"))));
    ini.writeText(QStringLiteral("K"), QStringLiteral("v"));
    ini.close();

    // A directory given as the path makes both open and create fail.
    EXPECT_FALSE(ini.open(folder.makeFolder(QStringLiteral("folder.ini"))));
    EXPECT_FALSE(ini.create(folder.path() + QStringLiteral("folder.ini")));
}

TEST(IniStore, ReadOnlyFileIsReadAndLeftAlone)
{
    TempFolder folder;
    const QByteArray original("[G]\r\nK = 1\r\n");
    const QString path = folder.write(QStringLiteral("ro.ini"), original);
    // The file is made readable by its owner only.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // If the file can still be opened for writing, as for a user who bypasses permissions, the
    // test cannot show anything and is skipped.
    if (QFile(path).open(QIODevice::WriteOnly | QIODevice::Append))
        GTEST_SKIP() << "file permissions do not bind this user";
    {
        IniStore ini;
        ASSERT_TRUE(ini.open(path));
        ini.selectGroup(QStringLiteral("G"));
        EXPECT_EQ(ini.readInt(QStringLiteral("K"), 0), 1);
        // The write cannot reach the file. The store's destruction at the end of this block must
        // leave the bytes as they were.
        ini.writeInt(QStringLiteral("K"), 2);
    }
    // Write permission is restored once the store is gone, before the file is read.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST(IniStore, RefusesHugeFilesAndFifosWithoutReadingThem)
{
    TempFolder folder;
    const QString huge = folder.file(QStringLiteral("huge.ini"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This is one byte over 16 MiB. resize extends the file without writing its content.
        ASSERT_TRUE(file.resize(qint64(16) * 1024 * 1024 + 1));
    }
    IniStore ini;
    EXPECT_FALSE(ini.open(huge));
    // The size is unchanged, so the refused file was not truncated or rewritten.
    EXPECT_EQ(QFile(huge).size(), qint64(16) * 1024 * 1024 + 1);

    const QString fifo = folder.file(QStringLiteral("fifo.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO has no writer. That the test gets past these calls shows that open and create
    // refuse it without waiting on it.
    EXPECT_FALSE(ini.open(fifo));
    EXPECT_FALSE(ini.create(fifo));
}

TEST(IniStore, ReadTextIniValue)
{
    const QString theme = QStringLiteral("[Theme]\r\nName = Blue Steel\r\n");
    // The second text repeats the section in another case. It has a value holding a second equals
    // sign and a value with a tab and a space after the equals sign.
    const QString icons = QStringLiteral(
        "; theme\r\n[THEME]\r\nIcons = big = 2\r\nAuthor=\t me \r\n[Other]\r\nVersion = 3\r\n");
    struct Case
    {
        const char* name;
        QString text;
        const char* section;
        const char* key;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // name                   text                              section  key        expected
        { "usual",                theme,                            "theme", "name",    "Blue Steel" },
        { "no final CR LF",       theme.chopped(2),                 "theme", "name",    "" },
        { "missing section",      theme,                            "Other", "Name",    "" },
        { "missing key",          theme,                            "Theme", "Author",  "" },
        { "key is a prefix",      icons,                            "theme", "Icon",    "big" },
        { "spaces, then tabs",    icons,                            "Theme", "author",  " me" },
        { "key in next section",  icons,                            "Theme", "Version", "" },
        { "later section",        icons,                            "other", "version", "3" },
        { "LF only",              QStringLiteral("[T]\nName = a\n"), "T",    "Name",    "" },
        { "no equals",            QStringLiteral("[T]\r\nName\r\n"), "T",    "Name",    "" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Section and key names match regardless of case. Lines must end in CR LF: a missing final
        // CR LF or LF-only endings give an empty result, as does a line without an equals sign. A
        // key that is a prefix of the name still matches, and its value stops before the following
        // equals part. The search does not cross into the next section.
        EXPECT_EQ(ReadTextIniValue(c.text, QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
            QString::fromUtf8(c.expected));
    }
}

TEST(IniStore, LineBreakCleaners)
{
    struct Case
    {
        const char* text;
        const char* trimmed;
        const char* stripped;
    };
    // clang-format off
    const Case cases[] = {
        // text                    TrimLineBreaks          StripLineBreaks
        { "",                      "",                     "" },
        { "  a b  ",               "a b",                  "a b" },
        { "\tab\t",                "ab",                   "ab" },
        { "a\r\n",                 "a\r",                  "a" },
        { "\r\na\r\n",             "a\r",                  "a" },
        { " \t\r\na\tb\r\n\t ",    "a\tb\r",               "ab" },
        { "\n a \n",               " a ",                  " a " },
        { "a\r\nb",                "a\r\nb",               "ab" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The two functions differ on inner breaks: TrimLineBreaks keeps the CR LF in the middle
        // of a\r\nb, while StripLineBreaks removes it.
        EXPECT_EQ(TrimLineBreaks(QString::fromUtf8(c.text)), QString::fromUtf8(c.trimmed));
        EXPECT_EQ(StripLineBreaks(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped));
    }
}

// Random and mutated files: each is opened, every group enumerated and read, and
// written back; reading the written form again must give the same form.
TEST(IniStore, FuzzedFilesReadWithoutHarmAndRewriteStably)
{
    // A fixed seed makes every run produce the same 3000 inputs, so a failure can be reproduced.
    std::mt19937 random(20240611);
    // The alphabet is weighted toward the grammar's own characters, and it includes the bytes of é
    // in ISO-8859-1 and in UTF-8 and of kHead's byte order mark.
    const QByteArray alphabet("[]=; \t\r\nabcAB1-.\xE9\xC3\xA9\xEF\xBB\xBF");
    const QByteArray seed(
        "\xEF\xBB\xBF\r\n[General]\r\nCFG = 19\r\n; note\r\n[Output]\r\nFormat = JPG\r\nGamma = 2.2\r\n");
    // pick(n) gives a uniform int from 0 to n - 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };

    TempFolder folder;
    for (int round = 0; round < 3000; ++round) {
        QByteArray input;
        // Even rounds build up to 119 random bytes. Odd rounds apply one to six edits to a valid
        // seed file, so near-valid files are covered as well.
        if (round % 2 == 0) {
            const int size = pick(120);
            for (int i = 0; i < size; ++i)
                input.append(pick(8) == 0 ? char(pick(256)) : alphabet[pick(int(alphabet.size()))]);
        } else {
            input = seed;
            for (int edits = 1 + pick(6); edits > 0; --edits) {
                // at may equal the size, so an insert can append. A remove there does nothing.
                const int at = pick(int(input.size()) + 1);
                switch (pick(3)) {
                case 0:
                    input.insert(at, alphabet[pick(int(alphabet.size()))]);
                    break;
                case 1:
                    input.remove(at, 1 + pick(4));
                    break;
                default:
                    // Overwriting needs an existing byte, hence the bound check.
                    if (at < input.size())
                        input[at] = char(pick(256));
                }
            }
        }
        // The input is traced in hex so a failing case can be rebuilt exactly.
        SCOPED_TRACE(input.toHex().toStdString());

        // Fresh names: rewriting a truncated file makes ext4 flush it on close, which is slow.
        const QString name = QStringLiteral("fuzz%1").arg(round);
        const std::optional<QByteArray> rewritten = Rewritten(folder, input, name + QStringLiteral("a.ini"));
        ASSERT_TRUE(rewritten.has_value());
        const QByteArray once = *rewritten;
        // Rewriting the store's own written form must reproduce it exactly, so the normalization
        // is stable after one pass.
        ASSERT_EQ(Rewritten(folder, kHead + once, name + QStringLiteral("b.ini")), rewritten);

        const QString path = folder.write(name + QStringLiteral("c.ini"), kHead + once);
        IniStore ini;
        ASSERT_TRUE(ini.open(path));
        // The empty name stands for the top part, which is always enumerated.
        QStringList groups{QString()};
        for (const QByteArray& line : once.split('\n')) {
            if (line.startsWith('['))
                groups.append(QString::fromUtf8(line.sliced(1, line.size() - 3)));
        }
        for (const QString& group : groups) {
            ini.selectGroup(group);
            ini.firstKey();
            while (ini.nextKey()) {
                const QString key = ini.keyName();
                // The reads only have to run without harm on every enumerated key, so their
                // results are not checked. The enumerated value serves as readText's default.
                ini.readText(key, ini.keyValue());
                ini.readInt(key, 0);
                ini.readFloat(key, 0.0f);
            }
        }
        ini.close();
        // Each round's file is removed, so the folder does not fill with 3000 files.
        QFile::remove(path);
    }
}

} // namespace
