#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Icon themes: zip packages "<key>.zip" in the theme folder, each with a "theme.cfg"
// (8-bit INI text: [Theme] Name, [Icons] one picture per command name) and PNG pictures.
// Main thread only.

// The theme folders, in the order they are listed: the program's own (data/themes/ beside
// the program, else ../share/pixwright/themes/ from it), then the user's
// ($XDG_DATA_HOME/pixwright/themes/).
QStringList DefaultThemeFolders();

// One installed theme: its key (the package's name without ".zip"), display name and
// package file.
struct InstalledTheme
{
    QString key;
    QString displayName;
    QString package;
};

// InstalledThemes: the packages of the folders of the last ListThemes, folder by folder,
// each folder's sorted by key without regard to letter case (a key listed already is
// passed over); the last of them is the fallback theme.
const std::vector<InstalledTheme>& InstalledThemes();

// The first folder that ListThemes read last ("" before the first call).
QString ThemeFolder();

// Fills InstalledThemes from the "*.zip" files of `folders` (each ending in "/"); a
// missing folder gives none. A package that cannot be opened is listed under its key and
// named in one line on standard error.
void ListThemes(const QStringList& folders);
void ListThemes(const QString& folder);

// The [Theme] Name of the first 255 bytes of a package's theme.cfg; the key itself when
// the package cannot be opened; empty when theme.cfg has no Name line that ends within
// those bytes.
QString ThemeDisplayName(const QString& folder, const QString& key);

// Loads the pictures of the theme of Interface/UI Theme into the chosen icon sets: the
// menu set at 16 pixels, the toolbar set at the edge of Interface/UI Size. A theme whose
// package is missing gives way to the fallback theme (UI Theme takes its key). A package
// that cannot be read, or has no readable theme.cfg, leaves every icon as it is (one line
// on standard error names a package that exists but cannot be read); otherwise each set
// asked for starts from the built-in pictograms and takes the pictures the theme supplies
// and that decode.
void LoadThemeIcons(bool menuIcons, bool toolbarIcons);

// The theme step of start-up (and of the screenshot mode): lists the packages of
// `folders` and loads the configured theme's pictures into both icon sets.
void ApplyConfiguredTheme(const QStringList& folders = DefaultThemeFolders());
void ApplyConfiguredTheme(const QString& folder);
