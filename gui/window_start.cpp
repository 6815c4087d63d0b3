/*
 * Starts the window modes and keeps the configuration file's load and save around window mode.
 * g_saveAllowed remembers the outcome of the last load, so that later saves from the preferences
 * window follow it. Both modes check for a display before QApplication is built. Each installs a
 * desktop-size provider while the application lives and clears it at the end.
 */
#include "gui/window_start.h"

#include "core/app_records.h"
#include "core/local_time.h"
#include "core/settings_fields.h"
#include "gui/display_probe.h"
#include "gui/main_window.h"
#include "gui/side_modes.h"
#include "gui/update_check.h"
#include "gui/themes.h"
#include "settings/config_file.h"
#include "settings/language.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <cstdio>

namespace {

// Whether the configuration file may be replaced: false when it exists but could not be read.
bool g_saveAllowed = true;

} // namespace

ConfigLoadResult LoadWindowSettings()
{
    const ConfigLoadResult loaded = LoadConfig(AppSettings());
    g_saveAllowed = loaded.saveAllowed;
    if (!loaded.problem.isEmpty())
        std::fprintf(stderr, "pixwright: %s; the settings of this run will not be saved\n",
            loaded.problem.toLocal8Bit().constData());
    return loaded;
}

void SaveWindowSettings(const ConfigLoadResult& loaded)
{
    if (!loaded.saveAllowed)
        return;
    const ConfigSaveResult saved = SaveConfig(AppSettings());
    if (!saved.saved)
        std::fprintf(stderr, "pixwright: %s\n", saved.problem.toLocal8Bit().constData());
}

void SaveWindowSettingsNow()
{
    // Only the save-allowed value matters to SaveWindowSettings; it comes from the last
    // LoadWindowSettings, and is true before any load.
    SaveWindowSettings({true, g_saveAllowed, {}});
}

void StoreWindowState(const MainWindow& window, Settings& settings)
{
    window.storeGeometry(settings.window);
    if (settings.advanced.outFoldersHistory == 0)
        settings.file.recentOutFolders.clear();
}

namespace {

// The size of the primary desktop, for the settings' default window place.
void ProvideDesktopSize()
{
    SetDesktopSizeProvider([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // With no primary screen the desktop size is 0 by 0.
        return screen ? screen->size() : QSize(0, 0);
    });
}

// The toolkit aborts when it cannot reach a display: say so plainly instead.
bool ReportMissingDisplay()
{
    if (DisplayAvailable())
        return false;
    const QByteArray line = NoDisplayLine();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    return true;
}

} // namespace

int RunSideMode(const QString& mode, const QString& argument, int argc, char** argv)
{
    const bool screenshots = mode == u"-T";
    const QString folder = screenshots ? ScreenshotFolder(argument) : QString();
    // A missing screenshot folder ends the run before the display check, so nothing is printed.
    if (screenshots && !QFileInfo(folder).isDir())
        return 0;
    if (ReportMissingDisplay())
        return 0;

    QApplication application(argc, argv);
    ProvideDesktopSize();
    // The window defaults, never the configuration file.
    ResetSettings(AppSettings(), false);
    if (screenshots) {
        const QString unwritten = RunScreenshotMode(folder);
        if (!unwritten.isEmpty())
            std::fprintf(stderr, "pixwright: unable to write %s\n", unwritten.toLocal8Bit().constData());
    } else {
        RunUninstallPage();
    }
    // The provider asks the application for its screen, so it is removed while the application
    // still lives.
    SetDesktopSizeProvider({});
    return 0;
}

int RunWindowMode(int argc, char** argv)
{
    if (ReportMissingDisplay())
        return 0;

    QApplication application(argc, argv);
    ProvideDesktopSize();

    // The path must be set first because LoadConfig reads settings.configPath. The theme is
    // applied after the settings that name it are loaded.
    AppSettings().configPath = ConfigFilePath();
    const ConfigLoadResult loaded = LoadWindowSettings();
    LoadLanguage();
    ApplyConfiguredTheme();

    {
        // The window lives in this block: its state is stored after the event loop, and it is
        // destroyed before the file is written.
        MainWindow window;
        window.startUp();
        // Runs after startUp, so its questions have the built window as their parent.
        AutoUpdateCheck(&window, AppSettings().general, LocalNowSeconds());
        application.exec();
        StoreWindowState(window, AppSettings());
    }
    // loaded carries the load's save permission, so a file that could not be read is never
    // replaced.
    SaveWindowSettings(loaded);
    SetDesktopSizeProvider({});
    return 0;
}
