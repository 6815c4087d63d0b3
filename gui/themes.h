#pragma once

#include <QString>
#include <utility>
#include <vector>

// Icon themes: zip packages "<key>.zip" in the theme folder, each with a "theme.cfg"
// (8-bit INI text: [Theme] Name, [Icons] one picture per command name) and PNG pictures.
// Main thread only.

// The program's theme folder: "data/themes/" in the program folder.
QString DefaultThemeFolder();

// One installed theme: its key (the package's name without ".zip") and display name.
struct InstalledTheme
{
    QString key;
    QString displayName;
};

// InstalledThemes: the packages of the folder of the last ListThemes, sorted by key
// without regard to letter case; the last of them is the fallback theme.
const std::vector<InstalledTheme>& InstalledThemes();

// The folder that ListThemes read last ("" before the first call).
QString ThemeFolder();

// Fills InstalledThemes from the "*.zip" files of `folder` (ending in "/"); a missing
// folder gives none. A package that cannot be opened is listed under its key and named
// in one line on standard error.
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
// `folder` and loads the configured theme's pictures into both icon sets.
void ApplyConfiguredTheme(const QString& folder = DefaultThemeFolder());
