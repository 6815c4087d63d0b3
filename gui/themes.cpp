/*
 * Finds installed theme packages in a list of folders and loads the chosen theme's menu and
 * toolbar pictures. ListThemes fills a process-wide record of the folders and the themes found.
 * LoadThemeIcons picks the configured theme, falling back to the last listed one. It reads that
 * theme's theme.cfg and hands each named picture to the menu or toolbar setters.
 * ApplyConfiguredTheme runs the two in that order. LoadThemeIcons searches only the recorded
 * themes and the first recorded folder, so ListThemes has to run first.
 */
#include "gui/themes.h"

#include "core/app_records.h"
#include "core/platform_paths.h"
#include "gui/command_icons.h"
#include "gui/icon_sets.h"
#include "gui/theme_package.h"
#include "settings/ini_store.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cstdio>

namespace {

const QString kConfigEntry = QStringLiteral("theme.cfg");
// The display name is looked for in this much of theme.cfg.
constexpr qint64 kNameBytes = 255;
// Larger entries are not read.
constexpr qint64 kMaxConfigBytes = 64 * 1024;
// Picture entries larger than this many bytes are not read.
constexpr qint64 kMaxPictureBytes = 1024 * 1024;
// A picture wider or higher than this is not a toolbar icon: it is not decoded.
constexpr int kMaxPictureEdge = 512;

struct ThemeRecords
{
    QStringList folders;
    std::vector<InstalledTheme> installed;
};

ThemeRecords& Themes()
{
    // One record for the process, shared by the functions below.
    static ThemeRecords records;
    return records;
}

QString PackagePath(const QString& folder, const QString& key)
{
    return folder + key + QStringLiteral(".zip");
}

void ReportUnreadable(const QString& path, const QString& problem)
{
    // The report goes to standard error only.
    std::fprintf(stderr, "pixwright: the theme package %s cannot be read: %s\n",
        QFile::encodeName(path).constData(), problem.toLocal8Bit().constData());
}

// The entry that a theme.cfg value names at a size: the value itself when it contains
// ".png", else value + "_" + size + ".png".
QString PictureEntry(const QString& value, int size)
{
    // A value such as "open.png" names the same entry at every size. "open" at size 24 becomes
    // "open_24.png".
    if (value.contains(QStringLiteral(".png"), Qt::CaseInsensitive))
        return value;
    return value + u'_' + QString::number(size) + QStringLiteral(".png");
}

// The decoded picture of an entry; a null image when it is missing, too large or not a
// picture.
QImage ReadPicture(const ThemePackage& package, const QString& entry)
{
    const std::optional<QByteArray> bytes = package.read(entry, kMaxPictureBytes);
    if (!bytes)
        return {};
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // QImageReader::size reads only the header, so an oversized picture is refused before its
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureEdge || size.height() > kMaxPictureEdge)
        return {};
    // A failed decode gives a null image, which LoadSet skips.
    return reader.read();
}

void LoadSet(const ThemePackage& package, const QString& config, int size, void (*reset)(),
    void (*set)(const QString&, const QImage&))
{
    // The set is reset first. A command with no value, or with an unreadable picture, keeps what
    // the reset leaves.
    reset();
    for (const QString& name : CommandNames()) {
        // Each command's entry is looked up under [Icons] by the command's name.
        const QString value = ReadTextIniValue(config, QStringLiteral("Icons"), name);
        if (value.isEmpty())
            continue;
        const QImage picture = ReadPicture(package, PictureEntry(value, size));
        if (!picture.isNull())
            set(name, picture);
    }
}

} // namespace

QStringList DefaultThemeFolders()
{
    QStringList folders;
    // The program's own themes folder comes before the user's. ListThemes keeps the first folder's
    // package when a key appears in both.
    if (const QString own = FindProgramData(QStringLiteral("themes")); !own.isEmpty())
        folders.append(own);
    if (const QString user = UserDataFolder(); !user.isEmpty())
        folders.append(user + QStringLiteral("themes/"));
    return folders;
}

const std::vector<InstalledTheme>& InstalledThemes()
{
    return Themes().installed;
}

QString ThemeFolder()
{
    return Themes().folders.value(0);
}

void ListThemes(const QStringList& folders)
{
    ThemeRecords& records = Themes();
    records.folders = folders;
    records.installed.clear();
    for (const QString& folder : folders) {
        const QFileInfoList files
            = QDir(folder).entryInfoList({QStringLiteral("*.zip")}, QDir::Files | QDir::NoDotAndDotDot);
        QStringList keys;
        for (const QFileInfo& file : files)
            keys.append(file.completeBaseName());
        // Keys are sorted ignoring case, with a case-sensitive comparison breaking ties, so the
        // order does not depend on the directory listing.
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            const int order = a.compare(b, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a < b;
        });
        for (const QString& key : keys) {
            // A key found in an earlier folder is skipped, so the earlier folder's package wins.
            const bool listed = std::any_of(records.installed.begin(), records.installed.end(),
                [&key](const InstalledTheme& theme) { return theme.key == key; });
            if (listed)
                continue;
            ThemePackage package;
            QString problem;
            // A package that cannot be read is reported but still listed, under the name
            // ThemeDisplayName gives.
            if (!package.open(PackagePath(folder, key), &problem))
                ReportUnreadable(PackagePath(folder, key), problem);
            records.installed.push_back({key, ThemeDisplayName(folder, key), PackagePath(folder, key)});
        }
    }
}

void ListThemes(const QString& folder)
{
    ListThemes(QStringList{folder});
}

QString ThemeDisplayName(const QString& folder, const QString& key)
{
    ThemePackage package;
    // A package that cannot be opened is shown under its key.
    if (!package.open(PackagePath(folder, key)))
        return key;
    // Only the first 255 bytes are read; a Name line beyond them is not found.
    const std::optional<QByteArray> start = package.readStart(kConfigEntry, kNameBytes);
    // An unreadable theme.cfg gives an empty name.
    if (!start)
        return {};
    return ReadTextIniValue(QString::fromLatin1(*start), QStringLiteral("Theme"), QStringLiteral("Name"));
}

void LoadThemeIcons(bool menuIcons, bool toolbarIcons)
{
    const ThemeRecords& records = Themes();
    QString& theme = AppSettings().interface.uiTheme;
    const auto packageOf = [&records](const QString& key) {
        for (const InstalledTheme& installed : records.installed) {
            if (installed.key == key)
                return installed.package;
        }
        // A key that is not listed is looked for in the first folder. With no folders, the path is
        // just the key plus ".zip".
        return PackagePath(records.folders.value(0), key);
    };
    // A configured theme whose package is missing is replaced in the settings by the last listed
    // theme, which is the last key of the last folder in sort order.
    if (!QFileInfo::exists(packageOf(theme)) && !records.installed.empty())
        theme = records.installed.back().key;

    const QString path = packageOf(theme);
    ThemePackage package;
    QString problem;
    if (!package.open(path, &problem)) {
        // A missing package is passed over silently; any other failure is reported.
        if (!problem.isEmpty())
            ReportUnreadable(path, problem);
        return;
    }
    const std::optional<QByteArray> config = package.read(kConfigEntry, kMaxConfigBytes);
    if (!config)
        return;
    // theme.cfg is read as Latin-1.
    const QString text = QString::fromLatin1(*config);
    if (menuIcons)
        LoadSet(package, text, 16, ResetMenuPictures, SetMenuPicture);
    if (toolbarIcons)
        LoadSet(package, text, ToolbarIconEdge(AppSettings().interface.uiSize), ResetToolbarPictures,
            SetToolbarPicture);
}

void ApplyConfiguredTheme(const QStringList& folders)
{
    ListThemes(folders);
    LoadThemeIcons(true, true);
}

void ApplyConfiguredTheme(const QString& folder)
{
    ApplyConfiguredTheme(QStringList{folder});
}
