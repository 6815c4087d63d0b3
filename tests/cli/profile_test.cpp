/*
 * Tests LoadProfile, which reads the [CLI] group of a profile file into a Settings record. Each
 * test starts from a record reset by ResetSettings, with a copy kept in `defaults`. DifferingKeys
 * walks SettingRows and compares each field as text through SettingText, so a test can assert
 * exactly which "Section/Key" fields a load changed. Most profiles go through WriteProfile. One
 * test writes raw bytes instead, to check that reading leaves the file untouched.
 */
#include "cli/option_table.h"
#include "cli/profile.h"
#include "core/settings_fields.h"
#include "tests/support/setting_text.h"
#include "tests/support/temp_folder.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <variant>

namespace {

// Writes a profile as the system writes its files: UTF-8 with a byte order mark
// and CR LF line ends. `lines` uses "\n".
QString WriteProfile(const TempFolder& folder, const QString& name, const QString& lines)
{
    // These three bytes are the UTF-8 byte order mark, and every WriteProfile file starts with
    // them. The [CLI] tests only pass if the first group header is still found after the mark.
    QByteArray bytes("\xEF\xBB\xBF");
    // The replacement runs on the UTF-8 bytes and turns each "\n" into "\r\n". A "\r" already
    // present in `lines` would end up doubled.
    bytes += lines.toUtf8().replace("\n", "\r\n");
    return folder.write(name, bytes);
}

// Comparing fields as text lets one loop cover every field type a row can hold.
QString FieldText(Settings& settings, const SettingRow& row)
{
    return SettingText(row.field(settings));
}

// "Section/Key" of every field in which the two records differ.
QStringList DifferingKeys(Settings before, Settings after)
{
    QStringList keys;
    // Each row is one stored field. Rows whose text matches in both records add nothing, so
    // identical records give an empty list.
    for (const SettingRow& row : SettingRows()) {
        if (FieldText(before, row) != FieldText(after, row))
            keys << QString::fromLatin1(row.section.data(), qsizetype(row.section.size())) + u'/'
                    + QString::fromLatin1(row.key.data(), qsizetype(row.key.size()));
    }
    return keys;
}

class Profile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSettings(settings, true);
        // The copy is taken after the reset, so DifferingKeys(defaults, settings) reports only
        // what LoadProfile changed.
        defaults = settings;
    }

    TempFolder folder;
    Settings settings;
    Settings defaults;
};

} // namespace

TEST_F(Profile, WithoutCliGroupChangesNothing)
{
    // Both an ordinary stored key and an option-style key sit under [Output] rather than [CLI].
    // The file loads successfully but must leave every field alone.
    const QString other
        = WriteProfile(folder, "other.ini", "[Output]\nJPG Quality = 50\n--JPG-QUALITY = 50\n");
    EXPECT_TRUE(LoadProfile(other, settings));
    const QString empty = WriteProfile(folder, "empty.ini", "");
    EXPECT_TRUE(LoadProfile(empty, settings));
    EXPECT_EQ(DifferingKeys(defaults, settings), QStringList());
}

TEST_F(Profile, MissingFileOrEmptyPathFails)
{
    // An empty path, an absent file and a folder with a profile-like name each make LoadProfile
    // return false, and the record keeps its defaults.
    EXPECT_FALSE(LoadProfile(QString(), settings));
    EXPECT_FALSE(LoadProfile(folder.file("absent.ini"), settings));
    EXPECT_FALSE(LoadProfile(folder.makeFolder("a-folder.ini"), settings));
    EXPECT_EQ(DifferingKeys(defaults, settings), QStringList());
}

TEST_F(Profile, AppliesCliKeysOfEveryKind)
{
    const QString path = WriteProfile(folder, "full.ini",
        "[CLI]\n"
        "--JPG-QUALITY = 90\n"
        "--WIDTH = $20\n"
        "--GAMMA = 1.5\n"
        "--RESIZE-ALGORITHM = lanczos\n"
        "--FLIP-VERTICAL = 1\n"
        "--WM-FONT = Liberation Sans\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    EXPECT_EQ(settings.output.jpgQuality, 90);
    // "$20" is read as hexadecimal, 2 × 16 = 32. Setting a width also turns resizing on, just as
    // setting a gamma turns colour correction on.
    EXPECT_EQ(settings.transform.imageWidth, 32);
    EXPECT_EQ(settings.transform.doImageResize, 1);
    EXPECT_FLOAT_EQ(settings.adjustment.imageGamma, 1.5f);
    EXPECT_EQ(settings.adjustment.doImageColorCorrection, 1);
    // The word "lanczos" is stored as its choice number, 5.
    EXPECT_EQ(settings.transform.imageResizeAlgorithm, 5);
    EXPECT_EQ(settings.transform.doImageFlipVertical, 1);
    EXPECT_EQ(settings.watermark.font, QStringLiteral("Liberation Sans"));
}

TEST_F(Profile, ReadingLeavesTheFileAsItWas)
{
    // No byte order mark, LF line ends and loose spacing: a rewrite would show.
    const QByteArray bytes("[CLI]\n  --JPG-QUALITY=77   \n;note\n\n--INVERT\n");
    const QString path = folder.write("loose.ini", bytes);
    ASSERT_TRUE(LoadProfile(path, settings));
    EXPECT_EQ(settings.output.jpgQuality, 77);
    // --INVERT has no "=" at all and is still read as a switch that turns inversion on.
    EXPECT_EQ(settings.adjustment.imageInvert, 1);
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(Profile, FrameOpacityIsReadOnlyUnderItsProfileName)
{
    const QString old = WriteProfile(folder, "fr.ini", "[CLI]\n--FR-SOLID-OPACITY = 128\n");
    ASSERT_TRUE(LoadProfile(old, settings));
    // FR-SOLID-OPACITY is no profile key, so the frame opacity stays at its default of 255.
    EXPECT_EQ(settings.frame.solidOpacity, 255);

    const QString renamed = WriteProfile(folder, "wm.ini", "[CLI]\n--WM-SOLID-OPACITY = 128\n");
    ASSERT_TRUE(LoadProfile(renamed, settings));
    // WM-SOLID-OPACITY is the key that writes the frame's opacity. It does so without turning the
    // frame on, since doFrame stays 0.
    EXPECT_EQ(settings.frame.solidOpacity, 128);
    EXPECT_EQ(settings.frame.doFrame, 0);
}

TEST_F(Profile, TextsKeepTheirQuotesExceptTheFilenameMask)
{
    const QString path = WriteProfile(folder, "texts.ini",
        "[CLI]\n"
        "--WM-TEXT = \"Hello world\"\n"
        "--WM-IMAGE = \"/tmp/logo one.png\"\n"
        "--FILENAME-MASK = \"%filename%_small.%ext%\"\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    // Watermark text and image values keep their quote characters as part of the value.
    EXPECT_EQ(settings.watermark.text, QStringLiteral("\"Hello world\""));
    EXPECT_EQ(settings.watermark.image, QStringLiteral("\"/tmp/logo one.png\""));
    EXPECT_EQ(settings.advanced.filenameMask, QStringLiteral("%filename%_small.%ext%"));

    const QString doubled = WriteProfile(folder, "mask.ini", "[CLI]\n--FILENAME-MASK = \"\"a\"b\"\"  \n");
    ASSERT_TRUE(LoadProfile(doubled, settings));
    // Once the trailing blanks are gone, `""a"b""` comes out as a"b: the surrounding quotes are
    // removed and the inner one stays.
    EXPECT_EQ(settings.advanced.filenameMask, QStringLiteral("a\"b"));
}

TEST_F(Profile, SwitchesIgnoreTheirValue)
{
    const QString path = WriteProfile(folder, "switches.ini",
        "[CLI]\n"
        "--INVERT = 0\n"
        "--GREYSCALE = no\n"
        "--NO-SUBFOLDERS = 1\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    // A switch is turned on whatever its value says, even "0" or "no". Colour correction comes on
    // along with it.
    EXPECT_EQ(settings.adjustment.imageInvert, 1);
    EXPECT_EQ(settings.adjustment.doImageColorCorrection, 1);
    EXPECT_EQ(settings.adjustment.doImageGreyscale, 1);
    // NO-SUBFOLDERS is also a switch; it stores 0 in keepSubfolders.
    EXPECT_EQ(settings.advanced.keepSubfolders, 0);
}

TEST_F(Profile, EmptyValuesAreReadLikeAnyOther)
{
    const QString path = WriteProfile(folder, "empty-values.ini",
        "[CLI]\n"
        "--JPG-QUALITY =\n"
        "--RESIZE-ALGORITHM = \n"
        "--WM-TEXT =\n"
        "--GAMMA\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    // An empty value is parsed like any other. Numbers and words become 0, and text becomes empty
    // but still turns the watermark on. --GAMMA with no "=" sets the gamma to 0.
    EXPECT_EQ(settings.output.jpgQuality, 0);
    EXPECT_EQ(settings.transform.imageResizeAlgorithm, 0);
    EXPECT_EQ(settings.watermark.text, QString());
    EXPECT_EQ(settings.watermark.doWatermark, 1);
    EXPECT_EQ(settings.adjustment.imageGamma, 0.0f);
}

TEST_F(Profile, OnlyTheCliGroupIsRead)
{
    const QString path = WriteProfile(folder, "groups.ini",
        "--WIDTH = 100\n"
        "[Before]\n"
        "--HEIGHT = 200\n"
        "[cli]\n"
        "; a comment line\n"
        "--JPG-QUALITY = 70\n"
        "[After]\n"
        "--WEBP-QUALITY = 10\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    // Only lines under the group named cli, in any letter case, are read. Keys before the first
    // group, in [Before] and in [After] are skipped, as is the ";" line. That leaves JPG Quality
    // as the one changed field.
    EXPECT_EQ(DifferingKeys(defaults, settings), QStringList{QStringLiteral("Output/JPG Quality")});
    EXPECT_EQ(settings.output.jpgQuality, 70);
}

TEST_F(Profile, KeysMatchInAnyLetterCase)
{
    const QString path = WriteProfile(folder, "case.ini",
        "[CLI]\n"
        "--jpg-quality = 42\n"
        "--Wm-Solid-Opacity = 7\n"
        "--invert = 0\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    EXPECT_EQ(settings.output.jpgQuality, 42);
    // The letter case of the key does not matter, and this holds for the renamed opacity key as
    // well.
    EXPECT_EQ(settings.frame.solidOpacity, 7);
    EXPECT_EQ(settings.adjustment.imageInvert, 1);
}

TEST_F(Profile, LaterKeysOverrideEarlierOnes)
{
    const QString path = WriteProfile(folder, "order.ini",
        "[CLI]\n"
        "--JPG-QUALITY = 50\n"
        "--WM-TEXT = First\n"
        "--WM-IMAGE = logo.png\n"
        "--JPG-QUALITY = 80\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    // A repeated key keeps its last value, 80.
    EXPECT_EQ(settings.output.jpgQuality, 80);
    // Giving a text and then an image leaves doWatermark at 2.
    EXPECT_EQ(settings.watermark.doWatermark, 2);
}

TEST_F(Profile, KeysThatAreNoSettingOptionAreIgnored)
{
    // A profile cannot name the input, another profile or a run flag.
    const QString nested = WriteProfile(folder, "nested.ini", "[CLI]\n--JPG-QUALITY = 11\n");
    // The nested profile would set quality 11 if it were followed. An unchanged record therefore
    // shows that --PROFILE, the input options, -q, unknown options and stored-style keys are all
    // dropped.
    const QString path = WriteProfile(folder, "outer.ini",
        "[CLI]\n"
        "-i = photo.cr2\n"
        "--INPUT = photo.cr2\n"
        "--PROFILE = "
            + nested
            + "\n"
              "-q = 1\n"
              "--UNKNOWN-OPTION = 5\n"
              "JPG Quality = 12\n");
    ASSERT_TRUE(LoadProfile(path, settings));
    EXPECT_EQ(DifferingKeys(defaults, settings), QStringList());
}

TEST_F(Profile, EveryDefaultReadsBackUnchanged)
{
    // Each option written with its field's default, as a user would type it: only the
    // switches that some options also turn on may change.
    QString lines = QStringLiteral("[CLI]\n");
    QStringList alsoKeys;
    for (const OptionRow& row : OptionTable()) {
        // Switches are skipped, since a switch has no value to write back.
        if (row.kind == ValueKind::Switch)
            continue;
        const QString text = SettingText(row.setting->field(defaults));
        // Word options are written as the choice word for the default's number. All other options
        // are written as the default's text.
        const QString value
            = row.kind == ValueKind::Word ? ValueWordOf(row.setting->choices, text.toInt()) : text;
        lines += QString::fromLatin1(row.profileName.data(), qsizetype(row.profileName.size())) + " = "
            + value + "\n";
        // `also` names a second field that the option sets to alsoValue. That field counts as an
        // expected change only when its default differs from alsoValue.
        if (row.also && SettingText(row.also->field(defaults)) != QString::number(row.alsoValue)) {
            const QString key
                = QString::fromLatin1(row.also->section.data(), qsizetype(row.also->section.size())) + u'/'
                + QString::fromLatin1(row.also->key.data(), qsizetype(row.also->key.size()));
            // Several options can share one `also` field, so each key is listed only once.
            if (!alsoKeys.contains(key))
                alsoKeys << key;
        }
    }
    ASSERT_TRUE(LoadProfile(WriteProfile(folder, "defaults.ini", lines), settings));
    QStringList differing = DifferingKeys(defaults, settings);
    // Both lists are sorted before comparing. DifferingKeys follows SettingRows order, while
    // alsoKeys follows OptionTable order.
    differing.sort();
    alsoKeys.sort();
    EXPECT_EQ(differing, alsoKeys);
}
