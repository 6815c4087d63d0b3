/*
 * Tests the option table and the value-word tables through their public lookups. Each case starts
 * from fresh settings made by ResetSettings with its flag set, looks an option up by name with
 * FindOption, applies it with ApplyOption, and reads the result back through SettingFieldRef and
 * SettingText by section and key. Because the read goes through the configuration file's names
 * rather than through the option row, a row that points at the wrong field fails. The ValueWords
 * tests check the word lookup in both directions, word to number and number to word.
 */
#include "cli/option_table.h"
#include "core/settings_fields.h"
#include "core/value_words.h"
#include "tests/support/setting_text.h"

#include <QSet>
#include <gtest/gtest.h>
#include <variant>

namespace {

// Widens a narrow name byte for byte, so table names can be passed to FindOption and compared with
// QString.
QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The field of a section and key as text, whatever its type; "?" for an unknown key.
QString FieldText(Settings& settings, std::string_view section, std::string_view key)
{
    // Gives nullopt for a section or key the settings do not know; turning that into "?" makes a
    // wrong key fail the comparison instead of dereferencing nothing.
    const std::optional<SettingRef> field = SettingFieldRef(settings, section, key);
    if (!field)
        return QStringLiteral("?");
    return SettingText(*field);
}

// Each case builds its own copy, so an option applied in one case cannot carry into the next.
Settings ConsoleDefaults()
{
    Settings settings;
    ResetSettings(settings, true);
    return settings;
}

// Applies a command-line option by name; false when the table has no such option.
bool Apply(std::string_view name, const QString& value, Settings& settings)
{
    // The lookup uses the command-line names; the profile can name an option differently (see
    // FrameOpacityHasItsOwnProfileKey).
    const OptionRow* row = FindOption(Latin1(name), OptionSource::CommandLine);
    if (!row)
        return false;
    ApplyOption(*row, value, settings);
    return true;
}

// SettingRef is a variant of field pointers; only these three integer pointer alternatives count,
// so a double or text field makes this false.
bool IsInteger(const SettingRef& field)
{
    return std::holds_alternative<int64_t*>(field) || std::holds_alternative<int32_t*>(field)
        || std::holds_alternative<int8_t*>(field);
}

} // namespace

// For each row: the name's form and uniqueness, that the option writes its value and any second
// field it carries, and that every other setting keeps its value.
TEST(OptionTable, EveryOptionWritesItsOwnFieldAndSwitchOnly)
{
    QSet<QString> names;
    for (const OptionRow& row : OptionTable()) {
        const QString name = Latin1(row.name);
        SCOPED_TRACE(name.toStdString());
        // Names are stored with their leading dashes and in upper case; the lower-case spelling is
        // not found (see MainOptionsAndRunFlagsAreNotInTheTable).
        EXPECT_TRUE(name.startsWith(QLatin1StringView("--")));
        EXPECT_EQ(name, name.toUpper());
        EXPECT_FALSE(names.contains(name)) << "listed twice";
        names.insert(name);
        // A second row with the same name would make the lookup return the first one, so this also
        // catches duplicates across the table.
        ASSERT_EQ(FindOption(name, OptionSource::CommandLine), &row);

        // The field and switch as the configuration file names them, found apart from the row.
        const std::string_view section = row.setting->section;
        const std::string_view key = row.setting->key;
        // Fresh settings per row, so the "nothing else moves" comparison below only sees what this
        // row's option did.
        Settings settings = ConsoleDefaults();
        ASSERT_TRUE(SettingFieldRef(settings, section, key).has_value());
        const SettingRef field = *SettingFieldRef(settings, section, key);
        std::optional<SettingRef> also;
        // A row's second field, usually its step's switch, is first set to 99 so that writing
        // alsoValue shows up even when that value equals the default.
        if (row.also) {
            also = SettingFieldRef(settings, row.also->section, row.also->key);
            ASSERT_TRUE(also.has_value());
            EXPECT_EQ(row.also->section, section);
            AssignSetting(*also, QStringLiteral("99"));
        }

        QString value;
        QString expected;
        // Picks a sample value per kind. A Word uses the last choice, lower-cased: an unknown word
        // falls back to the first choice, so testing the first would pass even if the lookup
        // failed.
        switch (row.kind) {
        case ValueKind::Text:
            value = expected = QStringLiteral("a b");
            break;
        case ValueKind::Decimal:
            value = expected = QStringLiteral("2.5");
            break;
        case ValueKind::Number:
            value = expected = QStringLiteral("7");
            break;
        case ValueKind::Word:
            ASSERT_FALSE(row.setting->choices.empty());
            value = Latin1(row.setting->choices.back().word).toLower();
            expected = QString::number(row.setting->choices.back().value);
            break;
        // A switch ignores the given text, so value stays empty and only switchValue is expected.
        case ValueKind::Switch:
            expected = QString::number(row.setting->option.switchValue);
            break;
        }
        // Every text option collects following parameters on the command line.
        EXPECT_EQ(row.joined, row.kind == ValueKind::Text);
        // Word, Number and Switch options must be backed by an integer field; decimals and text
        // may be anything.
        if (row.kind != ValueKind::Text && row.kind != ValueKind::Decimal) {
            EXPECT_TRUE(IsInteger(field));
        }

        // The 99 sentinel makes the option's write visible. before is copied after both presets,
        // so only the option's own writes differ between before and settings.
        AssignSetting(field, QStringLiteral("99"));
        Settings before = settings;
        ApplyOption(row, value, settings);
        EXPECT_EQ(SettingText(field), expected);
        if (also) {
            EXPECT_EQ(SettingText(*also), QString::number(row.alsoValue));
        }

        // Nothing else moves.
        for (const SettingRow& other : SettingRows()) {
            // Rows are compared by address, so only the row's own field and its second field are
            // skipped.
            if (&other == row.setting || &other == row.also)
                continue;
            EXPECT_EQ(SettingText(other.field(before)), SettingText(other.field(settings)))
                << other.section << "/" << other.key;
        }
    }
}

TEST(OptionTable, FrameOpacityHasItsOwnProfileKey)
{
    // The frame's solid opacity is one row found by two names: --FR-SOLID-OPACITY on the command
    // line and --WM-SOLID-OPACITY in a profile, and neither name works in the other place.
    const OptionRow* opacity = FindOption(u"--FR-SOLID-OPACITY", OptionSource::CommandLine);
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(FindOption(u"--WM-SOLID-OPACITY", OptionSource::Profile), opacity);
    EXPECT_EQ(FindOption(u"--FR-SOLID-OPACITY", OptionSource::Profile), nullptr);
    EXPECT_EQ(FindOption(u"--WM-SOLID-OPACITY", OptionSource::CommandLine), nullptr);

    // Every other option has the same name in both places.
    for (const OptionRow& row : OptionTable()) {
        if (&row == opacity)
            continue;
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(FindOption(Latin1(row.name), OptionSource::Profile), &row);
    }
}

TEST(OptionTable, MainOptionsAndRunFlagsAreNotInTheTable)
{
    // The match is exact: lower case, a value joined with "=", the empty name and the main
    // one-letter and input options all find nothing.
    const char16_t* const names[] = {u"-I", u"--INPUT", u"-O", u"-C", u"--PROFILE", u"-D", u"-Q", u"-P", u"",
        u"--jpg-quality", u"--JPG-QUALITY=90"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(FindOption(QStringView(name), OptionSource::CommandLine), nullptr);
        EXPECT_EQ(FindOption(QStringView(name), OptionSource::Profile), nullptr);
    }
}

// Numbers are read from the leading digits: "95abc" gives 95, "abc" and "" give 0, "$20" is
// hexadecimal 32, "%101" is binary 5, leading blanks and "+" are skipped. "4294967396" is 2^32 +
// 100 and keeps 100. Decimals stop at a comma ("1,5" gives 1) and accept infinity and NaN.
TEST(ApplyOption, ValueKindsWriteTheirField)
{
    struct Case
    {
        std::string_view option;
        QString value;
        std::string_view section;
        std::string_view key;
        QString expected;
    };
    // clang-format off
    const Case cases[] = {
        // option                 value                  section       key                       expected
        { "--JPG-QUALITY",        "95abc",               "Output",     "JPG Quality",            "95" },
        { "--JPG-QUALITY",        "abc",                 "Output",     "JPG Quality",            "0" },
        { "--JPG-QUALITY",        "",                    "Output",     "JPG Quality",            "0" },
        { "--WIDTH",              "$20",                 "Transform",  "Image Width",            "32" },
        { "--HEIGHT",             "%101",                "Transform",  "Image Height",           "5" },
        { "--BRIGHTNESS",         "-20",                 "Adjustment", "Image Brightness",       "-20" },
        { "--CONTRAST",           " \t+15x",             "Adjustment", "Image Contrast",         "15" },
        { "--RAW-WIDTH",          "4294967396",          "Input",      "RAW Image Width",        "100" },
        { "--GAMMA",              "1.5",                 "Adjustment", "Image Gamma",            "1.5" },
        { "--GAMMA",              "1,5",                 "Adjustment", "Image Gamma",            "1" },
        { "--GAMMA",              "+infinity",           "Adjustment", "Image Gamma",            "inf" },
        { "--GAMMA",              "-INFINITY",           "Adjustment", "Image Gamma",            "-inf" },
        { "--GAMMA",              "NaN",                 "Adjustment", "Image Gamma",            "nan" },
        { "--GAMMA",              "abc",                 "Adjustment", "Image Gamma",            "0" },
        { "--RESIZE-ALGORITHM",   "lanczos",             "Transform",  "Image Resize Algorithm", "5" },
        { "--RESIZE-ALGORITHM",   "LANCZOS3",            "Transform",  "Image Resize Algorithm", "0" },
        { "--RESIZE-ALGORITHM",   "  CatmullRom ",       "Transform",  "Image Resize Algorithm", "4" },
        { "--TIFF-COMPRESSION",   "DEFLATE",             "Output",     "TIFF Compression",       "4" },
        { "--PNG-COMPRESSION",    "zlib9",               "Output",     "PNG Compression",        "3" },
        { "--RAW-LOAD-AS",        "48hs",                "Input",      "RAW Load As",            "4" },
        { "--RAW-LOAD-AS",        "48",                  "Input",      "RAW Load As",            "5" },
        { "--WM-FONT-EFFECT",     "StrikeThrought",      "Watermark",  "Font Effect",            "2" },
        { "--WM-FONT-EFFECT",     "STRIKETHROUGH",       "Watermark",  "Font Effect",            "0" },
        { "--WM-TEXT-POSITION",   "middlecenter",        "Watermark",  "Text Position",          "4" },
        { "--FILE-TIMESTAMP",     "Custom",              "Advanced",   "File Timestamp",         "2" },
        { "--WM-TEXT",            "\"Hello world\"",     "Watermark",  "Text",                   "\"Hello world\"" },
        { "--WM-FONT",            " Liberation Sans ",   "Watermark",  "Font",                   " Liberation Sans " },
        { "--FILENAME-MASK",      "%filename%_s.%ext%",  "Advanced",   "Filename Mask",          "%filename%_s.%ext%" },
        { "--INVERT",             "0",                   "Adjustment", "Image Invert",           "1" },
        { "--PNG-INTERLACED",     "",                    "Output",     "PNG Interlaced",         "1" },
        { "--NO-SUBFOLDERS",      "1",                   "Advanced",   "Keep Subfolders",        "0" },
        { "--KEEP-ASPECT-RATIO",  "",                    "Transform",  "Keep Aspect Ratio",      "1" },
    };
    // clang-format on
    for (const Case& c : cases) {
        // Words ignore case and surrounding blanks but must match a listed spelling ("LANCZOS3"
        // falls back to 0). Text is stored as given, quotes and blanks included. Switch options
        // such as --INVERT and --NO-SUBFOLDERS write their fixed value whatever the text says.
        SCOPED_TRACE(std::string(c.option) + "=" + c.value.toStdString());
        Settings settings = ConsoleDefaults();
        ASSERT_TRUE(Apply(c.option, c.value, settings));
        EXPECT_EQ(FieldText(settings, c.section, c.key), c.expected);
    }
}

// Setting a value turns its step on even when the value is zero or unreadable. --WM-IMAGE writes 2
// where --WM-TEXT writes 1, while colour, font and rotation-type options leave their switch at 0.
TEST(ApplyOption, OptionsTurnTheirStepOn)
{
    struct Case
    {
        std::string_view option;
        QString value;
        std::string_view section;
        std::string_view key;
        QString expected;
    };
    // clang-format off
    const Case cases[] = {
        // option                 value        switch section  switch key                   expected
        { "--ROTATION",           "0",         "Transform",   "Do Image Rotation",         "1" },
        { "--WIDTH",              "0",         "Transform",   "Do Image Resize",           "1" },
        { "--HEIGHT",             "abc",       "Transform",   "Do Image Resize",           "1" },
        { "--BRIGHTNESS",         "0",         "Adjustment",  "Do Image Color Correction", "1" },
        { "--GAMMA",              "1.0",       "Adjustment",  "Do Image Color Correction", "1" },
        { "--INVERT",             "",          "Adjustment",  "Do Image Color Correction", "1" },
        { "--THRESHOLD",          "128",       "Adjustment",  "Do Image Threshold",        "1" },
        { "--DITHER",             "bayer8",    "Adjustment",  "Do Image Dither",           "1" },
        { "--FR-SOLID-BOTTOM",    "0",         "Frame",       "Do Frame",                  "1" },
        { "--WM-TEXT",            "",          "Watermark",   "Do Watermark",              "1" },
        { "--WM-IMAGE",           "logo.png",  "Watermark",   "Do Watermark",              "2" },
        { "--FR-SOLID-LEFT-COLOR", "FF0000",   "Frame",       "Do Frame",                  "0" },
        { "--WM-FONT",            "Arial",     "Watermark",   "Do Watermark",              "0" },
        { "--ROTATION-TYPE",      "advanced",  "Transform",   "Do Image Rotation",         "0" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.value.toStdString());
        Settings settings = ConsoleDefaults();
        ASSERT_TRUE(Apply(c.option, c.value, settings));
        EXPECT_EQ(FieldText(settings, c.section, c.key), c.expected);
    }
}

// A later option overwrites values but never turns a switch back off.
TEST(ApplyOption, SwitchesAreNeverCleared)
{
    Settings settings = ConsoleDefaults();
    ASSERT_TRUE(Apply("--WM-TEXT", QStringLiteral("Sample"), settings));
    ASSERT_TRUE(Apply("--WM-IMAGE", QStringLiteral("logo.png"), settings));
    // The image watermark's 2 replaces the text's 1, yet the text stays in its field.
    EXPECT_EQ(settings.watermark.doWatermark, 2);
    EXPECT_EQ(settings.watermark.text, QStringLiteral("Sample"));

    ASSERT_TRUE(Apply("--WIDTH", QStringLiteral("800"), settings));
    ASSERT_TRUE(Apply("--WIDTH", QStringLiteral("0"), settings));
    EXPECT_EQ(settings.transform.doImageResize, 1);
    EXPECT_EQ(settings.transform.imageWidth, 0);

    ASSERT_TRUE(Apply("--DITHER", QStringLiteral("cluster16"), settings));
    ASSERT_TRUE(Apply("--DITHER", QStringLiteral("nonsense"), settings));
    EXPECT_EQ(settings.adjustment.doImageDither, 1);
    // "nonsense" is not a dither word, so the algorithm falls back to 0, while the switch set by
    // the first --DITHER stays 1.
    EXPECT_EQ(settings.adjustment.imageDitherAlgorithm, 0);
}

// Case and outer blanks are ignored, but a blank inside a word breaks the match ("4 8", "BOTTOM
// RIGHT"). Any unknown or empty text, and any text looked up in an empty table, gives 0.
TEST(ValueWords, LookupIgnoresCaseAndBlanksAndFallsBackToTheFirstChoice)
{
    struct Case
    {
        ValueWords table;
        QString text;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        // table                   text                 expected
        { kResizeAlgorithmWords,   "lanczos",           5 },
        { kResizeAlgorithmWords,   "LANCZOS3",          0 },
        { kResizeAlgorithmWords,   "  bicubic  ",       3 },
        { kCompressionWords,       "zip",               1 },
        { kCompressionWords,       "AdobeDeflate",      5 },
        { kCompressionWords,       "LOGLUV",            8 },
        { kFontEffectWords,        "strikethrought",    2 },
        { kRawLoadWords,           "48HS",              4 },
        { kRawLoadWords,           "4 8",               0 },
        { kPositionWords,          "BOTTOMRIGHT",       8 },
        { kPositionWords,          "BOTTOM RIGHT",      0 },
        { kFileTimestampWords,     "original",          1 },
        { kPositionWords,          "",                  0 },
        { {},                      "AUTO",              0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("\"%1\"").arg(c.text).toStdString());
        EXPECT_EQ(LookupValueWord(c.table, c.text), c.expected);
    }
    // ParseValueWord reports an unknown word as nullopt instead of falling back, and trims blanks
    // the same way.
    EXPECT_EQ(ParseValueWord(kResizeAlgorithmWords, u"LANCZOS3"), std::nullopt);
    EXPECT_EQ(ParseValueWord(kResizeAlgorithmWords, u" box"), 0);
}

TEST(ValueWords, ValueWordOfGivesTheFirstWordOfANumber)
{
    // The compression words hold several words per number; the first listed one is printed.
    const char* const compression[]
        = {"NONE", "RLE", "PIZ", "PXR24", "B44", "ADOBEDEFLATE", "LZW", "JPEG", "LOGLUV"};
    for (int number = 0; number < int(std::size(compression)); ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(ValueWordOf(kCompressionWords, number), QLatin1StringView(compression[number]));
    }
    struct Case
    {
        ValueWords table;
        int number;
        QString expected;
    };
    // clang-format off
    const Case cases[] = {
        // table                 number  expected
        { kCompressionWords,     9,      "" },
        { kFontEffectWords,      2,      "STRIKETHROUGHT" },
        { kFrameWords,           1,      "SOLID" },
        { kWatermarkWords,       2,      "IMAGE" },
        { kSizeModeWords,        1,      "" },
        { kDdsLoadWords,         -1,     "" },
        { {},                    0,      "" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("number %1").arg(c.number).toStdString());
        EXPECT_EQ(ValueWordOf(c.table, c.number), c.expected);
    }
}

// Round trip over numbers -1 to 16 in every table: each printed word is upper case and reads back
// as its own number in either case. Every table must print a word for 0, the fallback number.
TEST(ValueWords, EveryPrintedWordReadsBackAsItsNumber)
{
    for (const ValueWordTable& table : kValueWordTables) {
        EXPECT_FALSE(ValueWordOf(table.words, 0).isEmpty()) << table.name << " has no first choice";
        for (int number = -1; number <= 16; ++number) {
            const QString word = ValueWordOf(table.words, number);
            if (word.isEmpty())
                continue;
            SCOPED_TRACE(std::string(table.name) + " " + word.toStdString());
            EXPECT_EQ(word, word.toUpper());
            EXPECT_EQ(LookupValueWord(table.words, word), number);
            EXPECT_EQ(LookupValueWord(table.words, word.toLower()), number);
        }
    }
}
