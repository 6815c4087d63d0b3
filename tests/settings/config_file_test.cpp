/*
 * Tests that the settings record survives a round trip through the INI configuration file, and
 * that loading and saving cope with bad input and with failure. Each test builds a Settings
 * record, usually from DefaultRecord with fixed dates so the saved bytes are stable, prepares a
 * file in a TempFolder, and calls SaveConfig or LoadConfig. Load outcomes are read from
 * ConfigLoadResult's loaded, saveAllowed and problem. Field values are compared through
 * SettingRows, SettingFieldRef and SettingText, which turn any field into comparable text. Saving
 * is checked byte for byte, for replacing the whole file, and for leaving the old file intact and
 * no temporary file behind when it fails.
 */
#include "settings/config_file.h"

#include "core/format_registry.h"
#include "core/local_time.h"
#include "core/settings_fields.h"
#include "settings/ini_store.h"
#include "tests/support/setting_text.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Used by gtest to print QByteArray values in failure messages. Percent-encoding shows CR, LF, NUL
// and other bytes as %XX, while letters, digits and the listed punctuation stay as they are. The
// quotes show where the value starts and ends.
static void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toPercentEncoding(" []=;:,.-+!?/\\%").toStdString() << '"';
}

static void PrintTo(const QString& text, std::ostream* os)
{
    // A QString prints as its UTF-8 bytes through the same encoding, so "é" shows as %C3%A9.
    PrintTo(text.toUtf8(), os);
}

namespace {

// A UTF-8 byte order mark followed by CR LF; every saved file starts with these five bytes, right
// before "[General]".
const QByteArray kHead("\xEF\xBB\xBF\r\n");
// 2100-01-01: a date past 2^31 seconds.
constexpr int64_t kLateDate = 4102444800;

std::string RowName(const SettingRow& row)
{
    // Section and key joined by "/"; used only to label failures.
    return std::string(row.section) + "/" + std::string(row.key);
}

// The window's defaults with fixed dates, saved to `path`.
Settings DefaultRecord(const QString& path)
{
    // ResetSettings supplies the window defaults. Both dates are then fixed, the timestamp one
    // second after the update date, so the saved bytes never depend on the clock; the bytes test
    // expects 4102444800 and 4102444801.
    Settings s;
    s.configPath = path;
    ResetSettings(s, false);
    s.general.updateDate = kLateDate;
    s.advanced.customTimestamp = kLateDate + 1;
    return s;
}

Settings Loaded(const QString& path, ConfigLoadResult* result = nullptr)
{
    Settings s;
    s.configPath = path;
    // Only configPath has to be set before LoadConfig; the result is copied out only when the
    // caller asks for it.
    const ConfigLoadResult r = LoadConfig(s);
    if (result)
        *result = r;
    return s;
}

// The names of the entries of a folder, to see that no temporary file is left.
QStringList Entries(const QString& folder)
{
    // Hidden and system entries are included, so a leftover temporary file whose name starts with
    // a dot would still be counted.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Installs a desktop of a given size for one test.
struct DesktopGuard
{
    explicit DesktopGuard(QSize size)
    {
        // Replaces the desktop size source with a fixed size; the destructor resets it to nullptr.
        SetDesktopSizeProvider([size] { return size; });
    }
    ~DesktopGuard() { SetDesktopSizeProvider(nullptr); }
};

} // namespace

TEST(ConfigFile, SaveThenLoadGivesTheRecordBack)
{
    // Every field changed from its default: what the file offers comes back; the keys
    // of families and formats that are not offered are read but never written.
    Settings changed = DefaultRecord({});
    int index = 0;
    for (const SettingRow& row : SettingRows()) {
        ++index;
        // index counts rows from 1, so each row gets its own value. Strings carry a non-ASCII
        // letter and the INI delimiters ';' and '='. int64_t fields get 2^32 + index, which needs
        // more than 32 bits. Other types get index % 40 + 2, between 2 and 41, inside the 1..50
        // that Out Folders Number is held to on load.
        std::visit(
            [index](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                if constexpr (std::is_same_v<T, QString>)
                    *field = QStringLiteral("v%1 é;=").arg(index);
                else if constexpr (std::is_same_v<T, float>)
                    *field = 2.5f;
                else if constexpr (std::is_same_v<T, int64_t>)
                    *field = (int64_t(1) << 32) + index;
                else
                    *field = T(index % 40 + 2);
            },
            row.field(changed));
    }
    struct Case
    {
        const char* name;
        Settings record;
    };
    // changed is copied into the case, so the loop sees the values set above.
    const Case cases[] = {{"defaults", DefaultRecord({})}, {"every field changed", changed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Settings saved = c.record;
        // Each case saves into a new folder, so nothing from the previous case can be read back.
        saved.configPath = folder.file(QStringLiteral("config.ini"));
        const ConfigSaveResult save = SaveConfig(saved);
        ASSERT_TRUE(save.saved) << save.problem.toStdString();
        EXPECT_TRUE(save.problem.isEmpty());

        ConfigLoadResult load;
        Settings loaded = Loaded(saved.configPath, &load);
        EXPECT_TRUE(load.loaded);
        EXPECT_TRUE(load.saveAllowed);
        // The save writes CFG = 19 whatever the record held, as the bytes test shows, so the CFG
        // row is skipped below.
        EXPECT_EQ(loaded.general.cfg, 19);
        EXPECT_EQ(loaded.configPath, saved.configPath);
        Settings defaults = DefaultRecord({});
        for (const SettingRow& row : SettingRows()) {
            SCOPED_TRACE(RowName(row));
            if (&row == &SettingRowOf("General", "CFG"))
                continue;
            // Keys that are not offered are never written, so after the round trip they hold the
            // defaults instead of the changed values.
            const bool written = IsOptionKeyOffered(row.section, row.key);
            EXPECT_EQ(SettingText(row.field(loaded)), SettingText(row.field(written ? saved : defaults)));
        }
        // Only config.ini remains, so the save left no temporary file.
        EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("config.ini")});
    }
}

TEST(ConfigFile, SavedFileBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(Settings&)> change;
        std::vector<QByteArray> fragments;
    };
    const Case cases[] = {
        {"defaults", [](Settings&) {},
            {kHead
                    + "[General]\r\nCFG = 19\r\nLanguage = en\r\nUpdate Range = 2\r\nUpdate Date = "
                      "4102444800\r\n"
                      "Save Window Position = 1\r\n; \r\n[Window]\r\nIsMaximized = 0\r\nWidth = 520\r\n",
                "\r\n; \r\n[Interface]\r\n",
                // Only the keys of the offered family "raw" after the format.
                "\r\n[Input]\r\nFormat = raw\r\nRAW Load As = 0\r\nRAW Header Size = 0\r\nRAW Image Width = "
                "0\r\n"
                "RAW Image Height = 0\r\nRAW Tone Mapping = 2\r\n; \r\n[Output]\r\nFormat = bmp\r\nBMP BPP = "
                "0\r\n",
                "\r\nXPM BPP = 0\r\n; \r\n[Transform]\r\n", "\r\nImage Gamma = 1.000000\r\n",
                "\r\n; \r\n[Frame]\r\n", "\r\n; \r\n[Watermark]\r\n", "\r\nCustom Timestamp = 4102444801\r\n",
                "\r\n; \r\n[File]\r\nRecent Out Folders = \r\n; \r\n"}},
        {"window position not saved, negative small numbers",
            [](Settings& s) {
                // With the window position not saved, [Window] is written with no keys. cfg 7 is
                // still written as 19, and -56, -1 and 0.5 appear as "-56", "-1" and "0.500000".
                s.general.saveWindowPosition = 0;
                s.general.cfg = 7;
                s.transform.imageResizeAlgorithm = -56;
                s.adjustment.imageGamma = 0.5f;
                s.general.updateDate = -1;
            },
            {kHead + "[General]\r\nCFG = 19\r\n",
                "\r\nUpdate Date = -1\r\nSave Window Position = 0\r\n; \r\n"
                "[Window]\r\n; \r\n[Interface]\r\n",
                "\r\nImage Resize Algorithm = -56\r\n", "\r\nImage Gamma = 0.500000\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Settings s = DefaultRecord(folder.file(QStringLiteral("config.ini")));
        // Each case starts from DefaultRecord in a fresh folder and applies its change before
        // saving.
        c.change(s);
        ASSERT_TRUE(SaveConfig(s).saved);
        const QByteArray bytes = ReadFileBytes(s.configPath);
        EXPECT_TRUE(bytes.startsWith(kHead + "[General]\r\n")) << bytes.left(40).toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n[File]\r\nRecent Out Folders = \r\n; \r\n"));
        for (const QByteArray& fragment : c.fragments) {
            SCOPED_TRACE(fragment.toStdString());
            EXPECT_TRUE(bytes.contains(fragment));
        }
        // One closing "; " line per section, and the sections in the order of the file.
        EXPECT_EQ(bytes.count("\r\n; \r\n"), 11);
        // Starts at 0, and each section must be found strictly after the one before; "[General]"
        // is at 5, just past kHead.
        qsizetype at = 0;
        for (const char* group : {"[General]", "[Window]", "[Interface]", "[Input]", "[Output]",
                 "[Transform]", "[Adjustment]", "[Frame]", "[Watermark]", "[Advanced]", "[File]"}) {
            SCOPED_TRACE(group);
            const qsizetype found = bytes.indexOf(group);
            EXPECT_GT(found, at);
            at = found;
        }
    }
}

TEST(ConfigFile, LoadTakesTheFileAndUpgradesOlderLayouts)
{
    // Each case writes the bytes, loads them, and compares the text of the one setting named by
    // section and key with the expected value.
    struct Case
    {
        const char* name;
        QByteArray file;
        const char* section;
        const char* key;
        QString expected;
    };
    // clang-format off
    const Case cases[] = {
        // name                                  file                                                                          setting                                expected
        { "no CFG: oldest layout",               "[General]\r\nLanguage = en\r\n",                                              "General",    "CFG",                  "0" },
        { "no CFG: mask gains .%ext%",           "[Advanced]\r\nFilename Mask = %filename%\r\n",                                "Advanced",   "Filename Mask",        "%filename%.%ext%" },
        { "CFG 10: %EXT% is not %ext%",          "[General]\r\nCFG = 10\r\n[Advanced]\r\nFilename Mask = %N%.%EXT%\r\n",        "Advanced",   "Filename Mask",        "%N%.%EXT%.%ext%" },
        { "CFG 11: mask kept",                   "[General]\r\nCFG = 11\r\n[Advanced]\r\nFilename Mask = %filename%\r\n",       "Advanced",   "Filename Mask",        "%filename%" },
        { "CFG 13: RAW Load As moves by 2",      "[General]\r\nCFG = 13\r\n[Input]\r\nRAW Load As = 1\r\n",                     "Input",      "RAW Load As",          "3" },
        { "CFG 13: RAW Load As 0 stays",         "[General]\r\nCFG = 13\r\n[Input]\r\nRAW Load As = 0\r\n",                     "Input",      "RAW Load As",          "0" },
        { "CFG 13: the largest RAW Load As wraps", "[General]\r\nCFG = 13\r\n[Input]\r\nRAW Load As = 2147483647\r\n",        "Input",      "RAW Load As",          "-2147483647" },
        { "CFG 14: RAW Load As kept",            "[General]\r\nCFG = 14\r\n[Input]\r\nRAW Load As = 1\r\n",                     "Input",      "RAW Load As",          "1" },
        { "CFG 18: PSD Color Model taken",       "[General]\r\nCFG = 18\r\n[Input]\r\nPSD Color Model = 2\r\n",                 "Input",      "PSD Color Mode",       "2" },
        { "CFG 18: PSD Color Model 0 ignored",   "[General]\r\nCFG = 18\r\n[Input]\r\nPSD Color Mode = 1\r\nPSD Color Model = 0\r\n", "Input", "PSD Color Mode",    "1" },
        { "CFG 18: TIFF Color Model taken",      "[General]\r\nCFG = 18\r\n[Output]\r\nTIFF Color Model = 1\r\n",               "Output",     "TIFF Color Mode",      "1" },
        { "CFG 19: old name ignored",            "[General]\r\nCFG = 19\r\n[Input]\r\nPSD Color Model = 2\r\n",                 "Input",      "PSD Color Mode",       "0" },
        { "CFG kept as read",                    "[General]\r\nCFG = 14\r\n",                                                   "General",    "CFG",                  "14" },
        { "int8 keeps its low byte",             "[Advanced]\r\nOut Folders Number = 300\r\n",                                  "Advanced",   "Out Folders Number",   "44" },
        { "folders outside 1..50: 5",            "[Advanced]\r\nOut Folders Number = 200\r\n",                                  "Advanced",   "Out Folders Number",   "5" },
        { "folders 0: 5",                        "[Advanced]\r\nOut Folders Number = 0\r\n",                                    "Advanced",   "Out Folders Number",   "5" },
        { "folders 50 kept",                     "[Advanced]\r\nOut Folders Number = 50\r\n",                                   "Advanced",   "Out Folders Number",   "50" },
        { "switch 257 is 1",                     "[Transform]\r\nDo Image Rotation = 257\r\n",                                  "Transform",  "Do Image Rotation",    "1" },
        { "other numbers not clamped",           "[Output]\r\nJPG Quality = 500\r\n",                                           "Output",     "JPG Quality",          "500" },
        { "negative width kept",                 "[Window]\r\nWidth = -5\r\n",                                                  "Window",     "Width",                "-5" },
        { "not a number reads 0",                "[Output]\r\nJPG Quality = abc\r\n",                                           "Output",     "JPG Quality",          "0" },
        { "absent key: default",                 "[Output]\r\nJPG BPP = 8\r\n",                                                 "Output",     "JPG Quality",          "95" },
        { "absent X: 100",                       "[Window]\r\nWidth = 600\r\n",                                                 "Window",     "X",                    "100" },
        { "absent Keep Aspect Ratio: 1",         "[Transform]\r\n",                                                             "Transform",  "Keep Aspect Ratio",    "1" },
        { "absent format: first offered",        "[Input]\r\n",                                                                 "Output",     "Format",               "bmp" },
        { "gamma NaN: 1",                        "[Adjustment]\r\nImage Gamma = nan\r\n",                                       "Adjustment", "Image Gamma",          "1" },
        { "gamma 0 clamped",                     "[Adjustment]\r\nImage Gamma = 0\r\n",                                         "Adjustment", "Image Gamma",          "0.01" },
        { "gamma 12 clamped",                    "[Adjustment]\r\nImage Gamma = 12\r\n",                                        "Adjustment", "Image Gamma",          "9.99" },
        { "gamma -Infinity clamped",             "[Adjustment]\r\nImage Gamma = -Infinity\r\n",                                 "Adjustment", "Image Gamma",          "0.01" },
        { "gamma 2.5 kept",                      "[Adjustment]\r\nImage Gamma = 2.5\r\n",                                       "Adjustment", "Image Gamma",          "2.5" },
        { "date past 2^31",                      "[General]\r\nUpdate Date = 4102444800\r\n",                                   "General",    "Update Date",          "4102444800" },
        { "negative date",                       "[Advanced]\r\nCustom Timestamp = -86400\r\n",                                 "Advanced",   "Custom Timestamp",     "-86400" },
        { "date not a number reads 0",           "[General]\r\nUpdate Date = abc\r\n",                                          "General",    "Update Date",          "0" },
        { "unoffered family key read",           "[Input]\r\nGIF Frame Loading = 3\r\n",                                        "Input",      "GIF Frame Loading",    "3" },
        { "keys and groups in any case",         "[input]\r\nraw load as = 4\r\n[General]\r\ncfg = 19\r\n",                     "Input",      "RAW Load As",          "4" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ConfigLoadResult result;
        Settings s = Loaded(folder.write(QStringLiteral("config.ini"), c.file), &result);
        // Every file in the table loads with saving allowed and no problem, including files with
        // unknown, malformed or lower-case keys and groups.
        EXPECT_TRUE(result.loaded);
        EXPECT_TRUE(result.saveAllowed);
        EXPECT_TRUE(result.problem.isEmpty());
        // CFG 13 adds 2 to RAW Load As, so 2147483647 wraps to -2147483647. Out Folders Number
        // keeps its low byte: 300 becomes 44, and 200 becomes -56 as a signed byte, falls outside
        // 1..50 and is replaced by 5. Image Gamma is held to 0.01..9.99, with NaN giving 1.
        EXPECT_EQ(SettingText(*SettingFieldRef(s, c.section, c.key)), c.expected);
    }
}

TEST(ConfigFile, MissingDatesAreNow)
{
    TempFolder folder;
    const Settings s = Loaded(folder.write(QStringLiteral("config.ini"), "[General]\r\nCFG = 19\r\n"));
    // With both dates missing from the file, each takes the current local time; 5 s of slack
    // covers the time the load takes.
    EXPECT_NEAR(double(s.general.updateDate), double(LocalNowSeconds()), 5);
    EXPECT_NEAR(double(s.advanced.customTimestamp), double(LocalNowSeconds()), 5);
}

TEST(ConfigFile, NextSaveWritesTheCurrentLayoutAndOnlyOfferedKeys)
{
    TempFolder folder;
    const QString path = folder.write(QStringLiteral("config.ini"),
        "[Advanced]\r\nFilename Mask = %filename%\r\n[Input]\r\nGIF Frame Loading = 3\r\nPSD Color Model = "
        "2\r\n");
    // The file has no CFG, so the mask gains .%ext%; the GIF value of an unoffered family is still
    // read in.
    Settings s = Loaded(path);
    ASSERT_EQ(s.input.gifFrameLoading, 3);
    ASSERT_TRUE(SaveConfig(s).saved);
    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.contains("\r\nCFG = 19\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nFilename Mask = %filename%.%ext%\r\n"));
    // Neither the unoffered GIF key nor the PSD value under its old name is written back.
    EXPECT_FALSE(bytes.contains("GIF Frame Loading"));
    EXPECT_FALSE(bytes.contains("Color Model"));
    // On reading again, the GIF value falls back to 0, and the mask, now under CFG 19, keeps its
    // single .%ext%.
    const Settings again = Loaded(path);
    EXPECT_EQ(again.input.gifFrameLoading, 0);
    EXPECT_EQ(again.advanced.filenameMask, QStringLiteral("%filename%.%ext%"));
}

TEST(ConfigFile, MissingOrUnreadableFile)
{
    // A fixed 1920 by 1080 desktop, so the default 520-wide window is centred at X = (1920 - 520)
    // / 2 = 700.
    const DesktopGuard desktop(QSize(1920, 1080));
    struct Case
    {
        const char* name;
        std::function<QString(const TempFolder&)> make; // returns the configuration path
        bool saveAllowed;
    };
    // A missing file is a normal first start, so saving stays allowed with no problem text. A
    // folder, a file over IniStore::kMaxFileSize, or a link to nothing blocks saving, and the
    // problem names the path.
    const Case cases[] = {
        {"missing: the first start", [](const TempFolder& f) { return f.file(QStringLiteral("config.ini")); },
            true},
        {"a folder",
            [](const TempFolder& f) {
                f.makeFolder(QStringLiteral("config.ini/keep"));
                return f.file(QStringLiteral("config.ini"));
            },
            false},
        {"larger than 16 MiB",
            [](const TempFolder& f) {
                const QString path = f.write(QStringLiteral("config.ini"), "[General]\r\nCFG = 19\r\n");
                // resize pads the file to one byte over the limit, so only its size makes it
                // unreadable.
                QFile(path).resize(IniStore::kMaxFileSize + 1);
                return path;
            },
            false},
        {"a link to nothing",
            [](const TempFolder& f) {
                QFile::link(f.file(QStringLiteral("gone.ini")), f.file(QStringLiteral("config.ini")));
                return f.file(QStringLiteral("config.ini"));
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString path = c.make(folder);
        const QFileInfo before(path);
        const QStringList entries = Entries(folder.path());

        Settings s;
        // Set to 3, so that seeing 19 afterwards shows the defaults were applied even though
        // nothing loaded.
        s.general.cfg = 3;
        s.configPath = path;
        const ConfigLoadResult result = LoadConfig(s);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.saveAllowed, c.saveAllowed);
        EXPECT_EQ(result.problem.isEmpty(), c.saveAllowed);
        if (!c.saveAllowed) {
            EXPECT_TRUE(result.problem.contains(path)) << result.problem.toStdString();
        }
        // The window's defaults, centred on the desktop.
        EXPECT_EQ(s.general.cfg, 19);
        EXPECT_EQ(s.window.x, 700);
        EXPECT_EQ(s.configPath, path);
        // Loading changes nothing on the disk.
        EXPECT_EQ(Entries(folder.path()), entries);
        EXPECT_EQ(QFileInfo(path).size(), before.size());
    }
}

TEST(ConfigFile, DamagedFilesLoadAndTheNextSaveIsValid)
{
    TempFolder source;
    Settings defaults = DefaultRecord(source.file(QStringLiteral("config.ini")));
    ASSERT_TRUE(SaveConfig(defaults).saved);
    const QByteArray whole = ReadFileBytes(defaults.configPath);

    // A fixed seed gives the same noise on every run.
    std::mt19937 random(20240611);
    QByteArray noise(4096, '\0');
    for (char& c : noise)
        c = char(random() & 0xFF);

    struct Case
    {
        const char* name;
        QByteArray file;
    };
    // whole.indexOf("Image Gamma") + 9 ends the cut file after "Image Gam", in the middle of a
    // key.
    const Case cases[] = {
        {"random bytes", noise},
        {"random bytes after a byte order mark", "\xEF\xBB\xBF" + noise},
        {"cut mid-line", whole.left(whole.indexOf("Image Gamma") + 9)},
        {"empty", QByteArray()},
        {"huge, negative and non-numbers",
            "[General]\r\nCFG = 99999999999999999999\r\nUpdate Date = -99999999999999999999\r\n"
            "[Window]\r\nWidth = -2147483649\r\nX = abc\r\n[Advanced]\r\nOut Folders Number = -1\r\n"
            "Custom Timestamp = 1e20\r\n[Adjustment]\r\nImage Gamma = 1e999\r\n"},
        {"line breaks and nul bytes in values",
            QByteArray("[Watermark]\r\nText = a\rb\nc\r\nFont = x") + '\0'
                + "y\r\n[File]\r\nRecent Out Folders = \t/a\t/b\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString path = folder.write(QStringLiteral("config.ini"), c.file);
        ConfigLoadResult result;
        Settings first = Loaded(path, &result);
        EXPECT_TRUE(result.loaded);
        EXPECT_TRUE(result.saveAllowed);
        // Whatever the bytes, both clamped fields end inside 1..50 and 0.01..9.99.
        EXPECT_GE(first.advanced.outFoldersNumber, 1);
        EXPECT_LE(first.advanced.outFoldersNumber, 50);
        EXPECT_GE(first.adjustment.imageGamma, 0.01f);
        EXPECT_LE(first.adjustment.imageGamma, 9.99f);

        ASSERT_TRUE(SaveConfig(first).saved);
        const QByteArray saved = ReadFileBytes(path);
        // Even after noise, the save writes the current layout's header and all 11 sections.
        EXPECT_TRUE(saved.startsWith(kHead + "[General]\r\nCFG = 19\r\n"));
        EXPECT_EQ(saved.count("\r\n; \r\n"), 11);
        // The saved file reads back as what was saved: saving it again changes nothing.
        Settings second = Loaded(path);
        ASSERT_TRUE(SaveConfig(second).saved);
        EXPECT_EQ(ReadFileBytes(path), saved);
    }
}

TEST(ConfigFile, SaveReplacesTheWholeFile)
{
    struct Case
    {
        const char* name;
        bool throughLink;
    };
    const Case cases[] = {{"plain file", false}, {"symbolic link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // A 20000-byte file with mode 0640, longer than any saved configuration here; if a save
        // only overwrote the start, 'x' bytes would be left at the end.
        const QString real = folder.write(QStringLiteral("real.ini"), QByteArray(20000, 'x'));
        ::chmod(QFile::encodeName(real).constData(), 0640);
        QString path = real;
        if (c.throughLink) {
            path = folder.file(QStringLiteral("config.ini"));
            ASSERT_TRUE(QFile::link(real, path));
        }
        Settings s = DefaultRecord(path);
        ASSERT_TRUE(SaveConfig(s).saved);

        TempFolder fresh;
        Settings other = DefaultRecord(fresh.file(QStringLiteral("config.ini")));
        ASSERT_TRUE(SaveConfig(other).saved);
        // The target matches a fresh save byte for byte, so nothing of the old content remains.
        EXPECT_EQ(ReadFileBytes(real), ReadFileBytes(other.configPath));
        // Through a link, the save writes the link's target and keeps the link itself.
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.throughLink);
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
        // The replaced file keeps its permission bits.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        // The real file, plus the link when there is one; no temporary file remains.
        EXPECT_EQ(Entries(folder.path()).size(), c.throughLink ? 2 : 1);
    }
}

TEST(ConfigFile, FailedSaveKeepsTheOldFile)
{
    enum class Obstacle
    {
        FileSizeLimit, // saved from a child process whose files may hold 100 bytes
        MissingFolder,
        FolderInTheWay,
    };
    struct Case
    {
        const char* name;
        Obstacle obstacle;
    };
    const Case cases[] = {
        {"file size limit reached", Obstacle::FileSizeLimit},
        {"folder missing", Obstacle::MissingFolder},
        {"a folder in the way", Obstacle::FolderInTheWay},
    };
    const QByteArray old = "[General]\r\nCFG = 19\r\n[Output]\r\nJPG Quality = 50\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Settings s = DefaultRecord(folder.file(QStringLiteral("config.ini")));
        // Only the size-limit case has an old file to keep. The other two make the target
        // unwritable, through a folder that does not exist or a folder standing where the file
        // should be.
        if (c.obstacle == Obstacle::FileSizeLimit)
            folder.write(QStringLiteral("config.ini"), old);
        else if (c.obstacle == Obstacle::MissingFolder)
            s.configPath = folder.file(QStringLiteral("missing/config.ini"));
        else
            folder.makeFolder(QStringLiteral("config.ini/keep"));
        const QStringList entries = Entries(folder.path());

        if (c.obstacle == Obstacle::FileSizeLimit) {
            // The limit is set in a forked child, so the test process itself is never bound by it.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit limit{100, 100};
                // With SIGXFSZ ignored, a write past the limit fails with an error instead of
                // ending the child.
                std::signal(SIGXFSZ, SIG_IGN);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(3);
                const ConfigSaveResult result = SaveConfig(s);
                // Exit codes: 0 when the save fails and names the path, 1 when it reports success,
                // 2 when the problem lacks the path, 3 when the limit could not be set; _exit
                // skips the exit handlers inherited from the parent.
                _exit(result.saved ? 1 : result.problem.contains(s.configPath) ? 0 : 2);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            // The file the child could not replace still holds the old bytes.
            EXPECT_EQ(ReadFileBytes(s.configPath), old);
        } else {
            const ConfigSaveResult result = SaveConfig(s);
            EXPECT_FALSE(result.saved);
            EXPECT_TRUE(result.problem.contains(s.configPath)) << result.problem.toStdString();
        }
        // No failed save leaves a temporary file or changes the folder's entries.
        EXPECT_EQ(Entries(folder.path()), entries);
    }
}

TEST(ConfigFile, PathIsInTheUsersConfigurationFolder)
{
    TempFolder home;
    // Whether the variable was set, and its value, are both kept so it can be restored as it was,
    // since unset and empty are different states.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // The expected path is the configuration home, which ends in a separator here, followed by the
    // vendor folder, the program folder and config.ini.
    EXPECT_EQ(ConfigFilePath(), home.path() + QStringLiteral("Tarnwick/pixwright/config.ini"));
    // Asking for the path also creates its folder.
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("Tarnwick/pixwright")).isDir());
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}
