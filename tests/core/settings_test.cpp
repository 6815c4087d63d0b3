/*
 * Checks the settings table and the lenient text parsers it relies on. ResetSettings fills a
 * Settings value with defaults: keepAspectRatio depends on the console flag, and the window
 * position depends on the desktop size provider. SettingRows lists one row per section and key,
 * each giving a typed pointer into a Settings value. FindSettingRow, SettingFieldRef,
 * AssignSetting and SettingText use those rows to read and write fields as text.
 */
#include "core/colour.h"
#include "core/local_time.h"
#include "core/numbers.h"
#include "core/settings_fields.h"
#include "tests/support/setting_text.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Restores the no-screen desktop after a test that installs one.
struct DesktopGuard
{
    // Clearing the provider keeps one test's fake desktop from reaching later tests, which expect
    // the no-screen result.
    ~DesktopGuard() { SetDesktopSizeProvider(nullptr); }
};

} // namespace

TEST(Settings, DefaultsDependOnTheMode)
{
    Settings window;
    ResetSettings(window, false);
    Settings console;
    ResetSettings(console, true);
    EXPECT_EQ(window.transform.keepAspectRatio, 1);
    EXPECT_EQ(console.transform.keepAspectRatio, 0);
    // Everything else is the same in both modes (the clock may tick in between).
    console.transform.keepAspectRatio = 1;
    // Both timestamps are set from the clock at reset, so they are copied across before the
    // comparison.
    console.general.updateDate = window.general.updateDate;
    console.advanced.customTimestamp = window.advanced.customTimestamp;
    for (const SettingRow& row : SettingRows()) {
        SCOPED_TRACE(std::string(row.section) + "/" + std::string(row.key));
        // row.field yields a variant of field pointers; std::get with the window pointer's own
        // type fetches the console field of the same alternative.
        std::visit(
            [&](auto* a) { EXPECT_EQ(*a, *std::get<decltype(a)>(row.field(console))); }, row.field(window));
    }
}

TEST(Settings, NotableDefaults)
{
    Settings s;
    // configPath is set before the reset to show that ResetSettings leaves it alone.
    s.configPath = "/kept";
    ResetSettings(s, false);
    EXPECT_EQ(s.general.cfg, 19);
    EXPECT_EQ(s.output.jpgQuality, 95);
    EXPECT_EQ(s.output.webpQuality, 100);
    EXPECT_EQ(s.watermark.backOpacity, 1);
    EXPECT_EQ(s.watermark.textOpacity, 255);
    EXPECT_FLOAT_EQ(s.adjustment.imageGamma, 1.0f);
    EXPECT_EQ(s.input.rawToneMapping, 2);
    EXPECT_EQ(s.transform.imageResizeAlgorithm, 3);
    EXPECT_EQ(s.input.format, "raw");
    EXPECT_EQ(s.output.format, "bmp");
    EXPECT_EQ(s.advanced.filenameMask, "%filename%.%ext%");
    EXPECT_EQ(s.watermark.fonts, "Arial,Tahoma,Verdana");
    EXPECT_EQ(s.watermark.text, DefaultWatermarkText());
    EXPECT_FALSE(s.watermark.text.isEmpty());
    EXPECT_EQ(s.configPath, "/kept");
    // "now" in local seconds, not left at zero.
    EXPECT_NEAR(s.general.updateDate, LocalNowSeconds(), 5);
    EXPECT_EQ(s.general.updateDate, s.advanced.customTimestamp);
}

TEST(Settings, WindowPositionCentresOnTheDesktop)
{
    const DesktopGuard guard;
    struct Case
    {
        QSize desktop;
        int32_t x, y;
    };
    // The expected values fit a 520 by 320 window centred with integer halving when the desktop is
    // larger: 1920 by 1080 gives (1920-520)/2 = 700 and (1080-320)/2 = 380, and 521 by 321 rounds
    // down to 0,0. A desktop no larger than the window, including 0 by 0, gives 100,100.
    const Case cases[] = {
        {QSize(1920, 1080), 700, 380}, {QSize(400, 300), 100, 100}, {QSize(521, 321), 0, 0},
        {QSize(520, 320), 100, 100}, {QSize(0, 0), 100, 100}, // no screen known: a console run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop.width());
        SetDesktopSizeProvider([size = c.desktop] { return size; });
        Settings s;
        ResetSettings(s, false);
        EXPECT_EQ(s.window.x, c.x);
        EXPECT_EQ(s.window.y, c.y);
    }
}

TEST(Settings, EveryKeyIsFoundOnceWhateverItsCase)
{
    QSet<QString> seen;
    Settings s;
    for (const SettingRow& row : SettingRows()) {
        const QString name = QString::fromLatin1(row.section.data(), row.section.size()) + "/"
            + QString::fromLatin1(row.key.data(), row.key.size());
        // Names are compared in lower case, so two rows differing only in case fail here; the
        // lookup then uses an upper-cased section and a lower-cased key and must return the
        // address of this very row.
        EXPECT_FALSE(seen.contains(name.toLower())) << name.toStdString();
        seen.insert(name.toLower());
        const std::string upperSection = name.section('/', 0, 0).toUpper().toStdString();
        const std::string lowerKey = name.section('/', 1).toLower().toStdString();
        EXPECT_EQ(FindSettingRow(upperSection, lowerKey), &row) << name.toStdString();
    }
    // "Format" and "Image Rotation" live in two sections each.
    EXPECT_NE(SettingFieldRef(s, "Input", "Format"), SettingFieldRef(s, "Output", "Format"));
    EXPECT_EQ(*SettingFieldRef(s, "Watermark", "Image Rotation"), SettingRef(&s.watermark.imageRotation));
    EXPECT_EQ(FindSettingRow("Output", "No Such Key"), nullptr);
}

TEST(Settings, EveryRowHasAFieldOfItsOwn)
{
    Settings s;
    QSet<const void*> fields;
    for (const SettingRow& row : SettingRows()) {
        SCOPED_TRACE(std::string(row.section) + "/" + std::string(row.key));
        // Every variant alternative is a pointer, so the generic lambda turns any field into a
        // plain address; a repeated address would mean two keys write one field.
        const void* address = std::visit([](auto* field) -> const void* { return field; }, row.field(s));
        EXPECT_FALSE(fields.contains(address));
        fields.insert(address);
    }
}

TEST(Settings, TimestampsKeepValuesPastThirtyTwoBits)
{
    const std::pair<std::string_view, std::string_view> keys[]
        = {{"General", "Update Date"}, {"Advanced", "Custom Timestamp"}};
    // 2^31 is one past the largest 32-bit signed value, 4102444800 also lies above it, and -(2^33)
    // needs more than 32 bits; 0 covers the plain case.
    const int64_t values[] = {int64_t(1) << 31, 4102444800, -(int64_t(1) << 33), 0};
    for (const auto& [section, key] : keys) {
        for (const int64_t value : values) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(value));
            Settings s;
            const SettingRef field = *SettingFieldRef(s, section, key);
            // The configuration file holds the number as text; reading it back keeps it whole.
            AssignSetting(field, QString::number(value));
            EXPECT_EQ(SettingText(field), QString::number(value));
            Settings copy;
            AssignSetting(*SettingFieldRef(copy, section, key), SettingText(field));
            EXPECT_EQ(SettingText(*SettingFieldRef(copy, section, key)), QString::number(value));
        }
    }
    Settings s;
    AssignSetting(*SettingFieldRef(s, "Advanced", "Custom Timestamp"), QStringLiteral("4102444800"));
    EXPECT_EQ(s.advanced.customTimestamp, int64_t(4102444800));
}

TEST(Colour, HexTextsAndBlack)
{
    struct Case
    {
        const char* text;
        uint32_t rgb;
    };
    // Only text of exactly six characters is parsed, in either case. Each pair is read as hex up
    // to its first non-hex character, so "1G" gives 1 and "G1" gives 0; any other length gives
    // black.
    const Case cases[] = {
        {"FF8000", 0xFF8000},
        {"ff8000", 0xFF8000},
        {"FF800", 0x000000}, // five digits: black
        {"FF80000", 0x000000}, // seven digits: black
        {"", 0x000000},
        {"1G2H3I", 0x010203}, // a pair stops at its first other character
        {"G1G1G1", 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToColor(QString::fromLatin1(c.text)), c.rgb);
    }
    EXPECT_EQ(ColorToHex(0x0A0B0C), "0A0B0C");
    EXPECT_EQ(ColorToHex(0xFF8000), "FF8000");
}

TEST(Numbers, LenientIntegers)
{
    struct Case
    {
        const char16_t* text;
        int64_t atoi;
        int64_t option;
    };
    // ParseLenientInteger reads like atoi: blanks, an optional sign, then digits up to the first
    // other character. ParseOptionNumber also accepts $ for hex and % for binary after the sign,
    // so "-$10" gives -16 and "%101" gives 5, where atoi stops at the prefix and gives 0.
    const Case cases[] = {
        {u"95abc", 95, 95},
        {u"abc", 0, 0},
        {u"", 0, 0},
        {u"  -20", -20, -20},
        {u"\t+7", 7, 7},
        {u"$20", 0, 32},
        {u"$ff", 0, 255},
        {u"%101", 0, 5},
        {u"-$10", 0, -16},
        {u"%102", 0, 2}, // binary stops at the 2
        {u"1.5", 1, 1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ParseLenientInteger(text), c.atoi);
        EXPECT_EQ(ParseOptionNumber(text), c.option);
    }
    // Huge numbers wrap instead of overflowing.
    EXPECT_NO_FATAL_FAILURE(ParseOptionNumber(u"99999999999999999999999999999999999999"));
    EXPECT_NO_FATAL_FAILURE(ParseLenientInteger(u"-99999999999999999999999999999999999999"));
}

TEST(Numbers, Decimals)
{
    struct Case
    {
        const char16_t* text;
        float value;
    };
    // Only a dot starts the fraction, so "1,5" stops at the comma. An exponent without digits, as
    // in "3e", is ignored. "inf" alone reads as 0, while the full word infinity is accepted below.
    const Case cases[] = {
        {u"1.5", 1.5f},
        {u"1,5", 1.0f},
        {u"  .25x", 0.25f},
        {u"-2e1", -20.0f},
        {u"3e", 3.0f},
        {u"abc", 0.0f},
        {u"", 0.0f},
        {u"inf", 0.0f},
        {u"0.01", 0.01f},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_FLOAT_EQ(ParseDecimal(text), c.value);
    }
    EXPECT_EQ(ParseDecimal(u"+INFINITY"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseDecimal(u"-infinity"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ParseDecimal(u"nan")));
    // Values beyond float range become plus or minus infinity, and values too small for a float
    // become 0.
    EXPECT_EQ(ParseDecimal(u"1e999"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseDecimal(u"-1e999"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseDecimal(u"1e-999"), 0.0f);
}

TEST(LocalTime, RoundTrip)
{
    const int64_t utc = 1700000000;
    EXPECT_EQ(LocalSecondsToUtc(UtcToLocalSeconds(utc)), utc);
}
