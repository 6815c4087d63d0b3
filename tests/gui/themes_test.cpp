/*
 * Tests how theme packages, zip files of a theme.cfg and PNG pictures, are listed from one or more
 * folders, how the configured theme is chosen and its pictures loaded into the menu and toolbar
 * tables, and how ThemePackage bounds what it reads. ThemeTest writes packages into a temporary
 * themes folder. It resets the global picture tables on both sides of each test, and resets the
 * theme listing at the end. Most tests then set AppSettings, call ApplyConfiguredTheme or
 * LoadThemeIcons, and read the top-left pixel of a loaded picture to tell which package supplied
 * it. A null picture means the built-in icon stays.
 */
#include "gui/icon_sets.h"
#include "gui/theme_package.h"
#include "gui/themes.h"
#include "tests/gui/theme_zips.h"
#include "tests/gui/window_fixture.h"

#include <QDir>

namespace {

// Pure colours, so that a picture's top-left pixel names the package it came from.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

class ThemeTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetMenuPictures();
        ResetToolbarPictures();
        folder = temp.makeFolder(QStringLiteral("themes"));
    }
    void TearDown() override
    {
        // Listing with an empty folder path resets the installed list, so the next test starts
        // without this test's packages.
        ListThemes(QString());
        ResetMenuPictures();
        ResetToolbarPictures();
        WindowTest::TearDown();
    }

    // A package whose theme.cfg maps New to "new" and supplies new_<edge>.png in `colour`.
    void writeTheme(const QString& key, const QByteArray& name, const QColor& colour, std::vector<int> edges)
    {
        ZipEntries entries{{"theme.cfg", ThemeConfig(name, {{"New", "new"}})}};
        for (const int edge : edges)
            entries.push_back({"new_" + QByteArray::number(edge) + ".png", PngOf(colour, edge)});
        // An ASSERT inside this void helper ends only the helper, not the calling test.
        ASSERT_TRUE(WriteZip(folder + key + QStringLiteral(".zip"), entries));
    }

    // Gives an invalid QColor when nothing is loaded, which never equals kRed or kGreen.
    static QColor MenuColour(const char* name)
    {
        const QImage picture = MenuPicture(QString::fromLatin1(name));
        return picture.isNull() ? QColor() : picture.pixelColor(0, 0);
    }
    static QColor ToolbarColour(const char* name)
    {
        const QImage picture = ToolbarPicture(QString::fromLatin1(name));
        return picture.isNull() ? QColor() : picture.pixelColor(0, 0);
    }

    TempFolder temp;
    // The folder that writeTheme writes into; a test may point it at another folder.
    QString folder;
};

} // namespace

TEST_F(ThemeTest, AMissingThemeGivesWayToThePackageListedLast)
{
    // "B" is written before "a", so the order of writing cannot decide the listing.
    writeTheme(QStringLiteral("B"), "Bee", kGreen, {16, 32});
    writeTheme(QStringLiteral("a"), "Ay", kRed, {16, 32});
    AppSettings().interface.uiTheme = QStringLiteral("deleted");
    ApplyConfiguredTheme(folder);

    // Themes are listed by key ignoring letter case, so "a" comes before "B". The missing
    // configured theme falls back to the last listed, "B", and that key is stored back in the
    // settings.
    ASSERT_EQ(InstalledThemes().size(), 2u);
    EXPECT_EQ(InstalledThemes()[0].key, QStringLiteral("a")); // letter case aside
    EXPECT_EQ(InstalledThemes()[1].displayName, QStringLiteral("Bee"));
    EXPECT_EQ(AppSettings().interface.uiTheme, QStringLiteral("B"));
    EXPECT_EQ(MenuColour("New"), kGreen);
    EXPECT_EQ(ToolbarColour("New"), kGreen);
    // Exit is not in the package's icon list, so its picture stays null and the built-in icon is
    // used.
    EXPECT_TRUE(MenuPicture(QStringLiteral("Exit")).isNull()); // not supplied: built-in
}

TEST_F(ThemeTest, TheUsersThemesFollowTheInstalledOnes)
{
    // The installed folder holds "standard"; the user's holds "mine" and a "standard" of
    // its own, which is passed over. The user's theme is chosen from its own folder.
    writeTheme(QStringLiteral("standard"), "Standard", kGreen, {16, 32});
    const QString installed = folder;
    // From here on, writeTheme writes into the user folder.
    folder = temp.makeFolder(QStringLiteral("user/pixwright/themes"));
    writeTheme(QStringLiteral("mine"), "Mine", kRed, {16, 32});
    writeTheme(QStringLiteral("standard"), "Other", kRed, {16, 32});
    AppSettings().interface.uiTheme = QStringLiteral("mine");
    // Folders are given in this order: installed, then user. The user's second "standard" is
    // dropped, which leaves two entries.
    ApplyConfiguredTheme(QStringList{installed, folder});

    ASSERT_EQ(InstalledThemes().size(), 2u);
    EXPECT_EQ(InstalledThemes()[0].displayName, QStringLiteral("Standard"));
    EXPECT_EQ(InstalledThemes()[1].key, QStringLiteral("mine"));
    // Red comes from "mine", loaded from the user folder.
    EXPECT_EQ(MenuColour("New"), kRed);

    AppSettings().interface.uiTheme = QStringLiteral("standard");
    // A menu-only reload. Green shows that the "standard" key resolves to the installed package,
    // not to the red "Other".
    LoadThemeIcons(true, false);
    EXPECT_EQ(MenuColour("New"), kGreen);
}

TEST_F(ThemeTest, AnEntryNamedWithPngServesEverySize)
{
    // The icon value "conv.PNG" names one entry rather than a base name with a size suffix, and
    // the extension matches in any letter case.
    ASSERT_TRUE(WriteZip(folder + QStringLiteral("conv.zip"),
        {{"theme.cfg", ThemeConfig("Conv", {{"Convert", "conv.PNG"}})}, {"conv.PNG", PngOf(kRed, 20)}}));
    AppSettings().interface.uiTheme = QStringLiteral("conv");
    // At every uiSize from 0 to 4, the one 20 pixel picture serves both the menu and the toolbar.
    for (int size = 0; size <= 4; ++size) {
        SCOPED_TRACE(size);
        AppSettings().interface.uiSize = size;
        ApplyConfiguredTheme(folder);
        EXPECT_EQ(MenuColour("Convert"), kRed);
        EXPECT_EQ(ToolbarColour("Convert"), kRed);
    }
}

TEST_F(ThemeTest, PicturesOfOtherSizesLeaveTheBuiltInToolbarIcons)
{
    writeTheme(QStringLiteral("small"), "Small", kRed, {16});
    AppSettings().interface.uiTheme = QStringLiteral("small");
    // At uiSize 2 the menu still gets the 16 pixel picture, but the toolbar finds no picture of
    // its size and keeps the built-in icon.
    AppSettings().interface.uiSize = 2;
    ApplyConfiguredTheme(folder);
    EXPECT_EQ(MenuColour("New"), kRed);
    EXPECT_TRUE(ToolbarPicture(QStringLiteral("New")).isNull());

    // A toolbar-only load after a size change starts from the built-in icons again.
    writeTheme(QStringLiteral("small"), "Small", kRed, {16, 24});
    // The package is rewritten in place with 16 and 24 pixel pictures, and only the toolbar is
    // reloaded.
    AppSettings().interface.uiSize = 1;
    LoadThemeIcons(false, true);
    EXPECT_EQ(ToolbarColour("New"), kRed);
    // At uiSize 4 neither size fits, and the red picture loaded at size 1 must not remain.
    AppSettings().interface.uiSize = 4;
    LoadThemeIcons(false, true);
    EXPECT_TRUE(ToolbarPicture(QStringLiteral("New")).isNull());
}

TEST_F(ThemeTest, DisplayNamesComeFromTheFirst255Bytes)
{
    // "[Theme]\r\n" (9 bytes), 240 padding bytes and "\r\n" put the Name line at byte 251, so
    // "Name = Late" runs past byte 255 and is not read.
    const QByteArray padding(240, ';');
    ASSERT_TRUE(WriteZip(folder + QStringLiteral("late.zip"),
        {{"theme.cfg", "[Theme]\r\n" + padding + "\r\nName = Late\r\n"}}));
    ASSERT_TRUE(WriteZip(folder + QStringLiteral("early.zip"), {{"theme.cfg", ThemeConfig("Early", {})}}));
    ASSERT_TRUE(WriteZip(folder + QStringLiteral("noname.zip"), {{"theme.cfg", ThemeConfig("", {})}}));
    // A file that is not a zip is still listed.
    QFile broken(folder + QStringLiteral("broken.zip"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip at all");
    broken.close();

    ListThemes(folder);
    struct Case
    {
        const char* key;
        const char* name;
    };
    // Listed by key. The broken file takes its key as display name, while a package whose Name is
    // cut off or absent gets an empty name.
    const Case cases[] = {{"broken", "broken"}, {"early", "Early"}, {"late", ""}, {"noname", ""}};
    ASSERT_EQ(InstalledThemes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(InstalledThemes()[i].key, QString::fromLatin1(cases[i].key));
        EXPECT_EQ(InstalledThemes()[i].displayName, QString::fromLatin1(cases[i].name));
    }
}

TEST_F(ThemeTest, WithoutPackagesEveryIconIsBuiltIn)
{
    AppSettings().interface.uiTheme = QStringLiteral("standard");
    // For a folder that does not exist, nothing is listed, and unlike the fallback when packages
    // exist, the configured key stays as it was.
    ApplyConfiguredTheme(folder + QStringLiteral("missing/"));
    EXPECT_TRUE(InstalledThemes().empty());
    EXPECT_EQ(AppSettings().interface.uiTheme, QStringLiteral("standard"));
    for (const QString& name : {QStringLiteral("New"), QStringLiteral("Convert")}) {
        EXPECT_TRUE(MenuPicture(name).isNull());
        EXPECT_TRUE(ToolbarPicture(name).isNull());
        // With no pictures loaded, MenuIcon still gives the built-in icon.
        EXPECT_FALSE(MenuIcon(name).isNull());
    }
}

TEST_F(ThemeTest, BadPackagesLeaveTheIconsAsTheyAre)
{
    // A valid package to cut short.
    writeTheme(QStringLiteral("whole"), "Whole", kRed, {16, 32});
    // The bytes are kept so the truncated case can use the first half. The file is removed so it
    // does not join the listing as a second package.
    const QByteArray whole = ReadFileBytes(folder + QStringLiteral("whole.zip"));
    QFile::remove(folder + QStringLiteral("whole.zip"));

    // A stored (not deflated) entry whose sizes claim 2 GB.
    const QString claimPath = temp.file(QStringLiteral("claim.zip"));
    {
        zip_t* archive = zip_open(QFile::encodeName(claimPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        ASSERT_NE(archive, nullptr);
        // Static, so the buffers outlive zip_close, which is when libzip reads sources added with
        // freep 0.
        static const QByteArray cfg = ThemeConfig("Claim", {{"New", "new"}});
        static const QByteArray png = PngOf(kRed, 16);
        zip_file_add(archive, "theme.cfg", zip_source_buffer(archive, cfg.constData(), zip_uint64_t(cfg.size()), 0), 0);
        const zip_int64_t index = zip_file_add(
            archive, "new_16.png", zip_source_buffer(archive, png.constData(), zip_uint64_t(png.size()), 0), 0);
        // Stored, so the entry's data is the PNG bytes unchanged and only its size fields get
        // patched.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        ASSERT_EQ(zip_close(archive), 0);
    }
    QByteArray claim = ReadFileBytes(claimPath);
    const QByteArray size = QByteArray::fromHex("00000080"); // 0x80000000 little-endian
    // Patches the uncompressed size of new_16.png in the local header (signature PK 3 4, name at
    // offset 30, size at 22) and in the central directory header (PK 1 2, name at 46, size at 24).
    // Each search starts after the previous match, so every copy is found.
    for (const QByteArray& header : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        qsizetype at = -1;
        while ((at = claim.indexOf(header, at + 1)) >= 0) {
            const qsizetype nameField = header[2] == 3 ? at + 30 : at + 46;
            if (claim.mid(nameField, 10) == "new_16.png")
                claim.replace(header[2] == 3 ? at + 22 : at + 24, 4, size);
        }
    }

    struct Case
    {
        const char* what;
        QByteArray bytes; // the package; empty entries: written from `entries`
        ZipEntries entries;
    };
    const QByteArray cfg = ThemeConfig("Bad", {{"New", "new"}});
    // Among the cases, 8 MiB of zeros deflates to a small entry, 70 KiB of theme.cfg passes a 64
    // KiB limit, and a 4000 pixel square PNG is valid but oversized.
    const Case cases[] = {
        {"empty file", QByteArray(), {}},
        {"not a zip", QByteArray(4096, 'x'), {}},
        {"truncated", whole.left(whole.size() / 2), {}},
        {"entry claims 2 GB", claim, {}},
        {"picture is a zip bomb", {}, {{"theme.cfg", cfg}, {"new_16.png", QByteArray(8 * 1024 * 1024, '\0')}}},
        {"theme.cfg over 64 KiB", {}, {{"theme.cfg", cfg + QByteArray(70 * 1024, ';')}, {"new_16.png", PngOf(kRed, 16)}}},
        {"theme.cfg without line ends", {}, {{"theme.cfg", "[Icons] New = new"}, {"new_16.png", PngOf(kRed, 16)}}},
        {"pictures that are not pictures", {}, {{"theme.cfg", cfg}, {"new_16.png", "PNG? no"}}},
        {"picture of a huge size", {}, {{"theme.cfg", cfg}, {"new_16.png", PngOf(kRed, 4000)}}},
        {"no theme.cfg", {}, {{"new_16.png", PngOf(kRed, 16)}}},
    };
    AppSettings().interface.uiTheme = QStringLiteral("bad");
    AppSettings().interface.uiSize = 0;
    // Every case reuses bad.zip under the key "bad" at uiSize 0. Pictures are reset first, so a
    // picture left from an earlier case cannot hide a load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + QStringLiteral("bad.zip");
        if (c.entries.empty()) {
            QFile file(path);
            // Truncate keeps a shorter package from ending with the tail of the previous one; the
            // empty case leaves an empty file.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        } else {
            ASSERT_TRUE(WriteZip(path, c.entries));
        }
        ResetMenuPictures();
        ResetToolbarPictures();
        ApplyConfiguredTheme(folder);
        EXPECT_TRUE(MenuPicture(QStringLiteral("New")).isNull());
        EXPECT_TRUE(ToolbarPicture(QStringLiteral("New")).isNull());
        // The bad package is still listed once, so each failure shows only at load, not at
        // listing.
        ASSERT_EQ(InstalledThemes().size(), 1u);
    }
}

TEST_F(ThemeTest, PackageLimits)
{
    // More entries than a theme can need.
    ZipEntries many{{"theme.cfg", ThemeConfig("Many", {})}};
    // Runs kMaxEntries + 1 times, so together with theme.cfg the package holds kMaxEntries + 2
    // entries; open refuses it and fills problem.
    for (int i = 0; i <= ThemePackage::kMaxEntries; ++i)
        many.push_back({"e" + QByteArray::number(i), "x"});
    ASSERT_TRUE(WriteZip(folder + QStringLiteral("many.zip"), many));
    ThemePackage package;
    QString problem;
    EXPECT_FALSE(package.open(folder + QStringLiteral("many.zip"), &problem));
    EXPECT_FALSE(problem.isEmpty());

    // An entry is read whole only up to its limit.
    ASSERT_TRUE(WriteZip(folder + QStringLiteral("sizes.zip"), {{"ten", "0123456789"}}));
    // The same ThemePackage is reopened after its failed open, this time without a problem
    // pointer.
    ASSERT_TRUE(package.open(folder + QStringLiteral("sizes.zip")));
    // Lookup ignores letter case. read returns the whole entry only when it fits the limit: the 10
    // bytes fit a limit of 10 but not 9, which gives nullopt. readStart returns the first bytes up
    // to its limit instead, and a missing entry reads as nullopt.
    EXPECT_EQ(package.read(QStringLiteral("TEN"), 10), QByteArray("0123456789"));
    EXPECT_EQ(package.read(QStringLiteral("ten"), 9), std::nullopt);
    EXPECT_EQ(package.readStart(QStringLiteral("ten"), 4), QByteArray("0123"));
    EXPECT_EQ(package.read(QStringLiteral("eleven"), 100), std::nullopt);
}

TEST(StandardTheme, IsBuiltBesideTheProgramWithEverySize)
{
    // The package is looked for under data/themes beside the built program.
    const QString path = QFileInfo(QStringLiteral(PIXWRIGHT_EXE)).absolutePath() + QStringLiteral("/data/themes/standard.zip");
    ThemePackage package;
    ASSERT_TRUE(package.open(path)) << path.toStdString();
    const std::optional<QByteArray> config = package.read(QStringLiteral("theme.cfg"), 64 * 1024);
    ASSERT_TRUE(config);
    // ThemeDisplayName takes the folder with a trailing slash, then the key.
    EXPECT_EQ(ThemeDisplayName(QFileInfo(path).absolutePath() + u'/', QStringLiteral("standard")),
        QStringLiteral("Standard"));
    // Each of three icon names at each of five edges must decode to a square picture of that edge,
    // read with a 1 MiB limit.
    for (const char* name : {"new", "convert", "about"}) {
        for (const int edge : {16, 24, 32, 48, 64}) {
            const QString entry = QStringLiteral("%1_%2.png").arg(QLatin1String(name)).arg(edge);
            const std::optional<QByteArray> png = package.read(entry, 1024 * 1024);
            ASSERT_TRUE(png) << entry.toStdString();
            EXPECT_EQ(QImage::fromData(*png).size(), QSize(edge, edge));
        }
    }
}
