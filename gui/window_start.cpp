#include "gui/window_start.h"

#include "core/app_records.h"
#include "core/local_time.h"
#include "core/settings_fields.h"
#include "gui/display_probe.h"
#include "gui/main_window.h"
#include "gui/update_check.h"
#include "settings/config_file.h"
#include "settings/language.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>

ConfigLoadResult LoadWindowSettings()
{
    const ConfigLoadResult loaded = LoadConfig(AppSettings());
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

void StoreWindowState(const MainWindow& window, Settings& settings)
{
    window.storeGeometry(settings.window);
    if (settings.advanced.outFoldersHistory == 0)
        settings.file.recentOutFolders.clear();
}

int RunSideMode(const QString&)
{
    std::fputs("pixwright: this mode of the window is not available in this build; pixwright -h lists the "
               "console usage\n",
        stderr);
    return 0;
}

int RunWindowMode(int argc, char** argv)
{
    // The toolkit aborts when it cannot reach a display: say so plainly instead.
    if (!DisplayAvailable()) {
        const QByteArray line = NoDisplayLine();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        return 0;
    }

    QApplication application(argc, argv);
    SetDesktopSizeProvider([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize(0, 0);
    });

    AppSettings().configPath = ConfigFilePath();
    const ConfigLoadResult loaded = LoadWindowSettings();
    LoadLanguage();

    {
        MainWindow window;
        window.startUp();
        AutoUpdateCheck(&window, AppSettings().general, LocalNowSeconds());
        application.exec();
        StoreWindowState(window, AppSettings());
    }
    SaveWindowSettings(loaded);
    SetDesktopSizeProvider({});
    return 0;
}
