#include "gui/window_start.h"

#include "core/app_records.h"
#include "core/platform_paths.h"
#include "core/settings_fields.h"
#include "core/vendor.h"
#include "gui/display_probe.h"
#include "gui/main_window.h"
#include "settings/language.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>

void LoadWindowSettings()
{
    // The configuration file is not read yet: the window defaults apply.
    ResetSettings(AppSettings(), false);
}

void SaveWindowSettings()
{
    // The configuration file is not written yet.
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

    AppSettings().configPath
        = ConfigFolder(QString::fromUtf8(vendor::kCompany), QString::fromUtf8(vendor::kProductKey))
        + QStringLiteral("config.ini");
    LoadWindowSettings();
    LoadLanguage();

    {
        MainWindow window;
        window.startUp();
        application.exec();
        StoreWindowState(window, AppSettings());
    }
    SaveWindowSettings();
    SetDesktopSizeProvider({});
    return 0;
}
