// Opens the preferences window over the main window, as the program shows them, and saves
// a picture of each of its nine pages: OUTPUT-FOLDER/preferences-<n>-<page>.png.
//   preferences_pages OUTPUT-FOLDER
#include "core/app_records.h"
#include "core/settings_fields.h"
#include "gui/main_window.h"
#include "gui/preferences_window.h"
#include "gui/themes.h"
#include "settings/language.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTreeWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    // A wrong argument count prints the usage and exits with status 2.
    if (argc != 2) {
        std::fputs("usage: preferences_pages OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Starts from reset settings, loads the language and applies the theme before the windows are
    // built.
    ResetSettings(AppSettings(), false);
    LoadLanguage();
    ApplyConfiguredTheme();

    MainWindow window;
    window.startUp();
    // Shows the preferences window over the main window, then fetches it. If it did not open, the
    // program exits with status 1.
    ShowPreferencesWindow(window, 0);
    PreferencesWindow* preferences = OpenPreferencesWindow(window);
    if (!preferences) {
        std::fputs("preferences_pages: the window did not open\n", stderr);
        return 1;
    }
    int saved = 0;
    for (int page = 0; page < PreferencesWindow::kPageCount; ++page) {
        // Selects each page in the list and processes events, so the picture shows that page
        // drawn.
        preferences->pageList()->setCurrentItem(preferences->pageList()->topLevelItem(page));
        QApplication::processEvents();
        // The file name takes the page's list text in lower case.
        const QString name = preferences->pageList()->topLevelItem(page)->text(0).toLower();
        const QString path = QStringLiteral("%1/preferences-%2-%3.png").arg(folder).arg(page).arg(name);
        if (preferences->grab().save(path))
            ++saved;
        else
            std::fprintf(stderr, "preferences_pages: cannot write %s\n", QFile::encodeName(path).constData());
    }
    preferences->closePreferences();
    // Exits with 0 only if every page's picture was written, and 1 otherwise.
    return saved == PreferencesWindow::kPageCount ? 0 : 1;
}
