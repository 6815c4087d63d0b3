#pragma once

#include "core/app_records.h"
#include "core/input_scan.h"
#include "core/settings_fields.h"
#include "gui/main_window.h"
#include "gui/requesters.h"
#include "settings/language.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTreeWidget>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

// What a scripted requester was asked.
struct Asked
{
    QString kind; // "message", "yesNo", "openFiles", "folder", ...
    QString title;
    QString text;
    Requesters::Icon icon = Requesters::Icon::Information;
    QStringList filters;
};

// Answers every message box and requester from its queues (empty answers when a queue
// is empty) and records what was asked and every address handed to the shell.
class ScriptedRequesters : public Requesters
{
public:
    std::vector<Asked> asked;
    std::vector<QUrl> opened;
    std::deque<bool> yesNo;
    std::deque<QStringList> files;
    std::deque<QString> folders;
    std::deque<QColor> colours;
    std::deque<QFont> fonts;

    void message(QWidget*, Icon icon, const QString& title, const QString& text) override
    {
        asked.push_back({QStringLiteral("message"), title, text, icon, {}});
    }
    bool askYesNo(QWidget*, const QString& title, const QString& text) override
    {
        asked.push_back({QStringLiteral("yesNo"), title, text, Icon::Question, {}});
        return Take(yesNo, false);
    }
    QString openFile(QWidget*, const QString& title, const QString&, const QStringList& filters) override
    {
        asked.push_back({QStringLiteral("openFile"), title, {}, Icon::Information, filters});
        return Take(files, QStringList()).value(0);
    }
    QStringList openFiles(QWidget*, const QString& title, const QString&, const QStringList& filters) override
    {
        asked.push_back({QStringLiteral("openFiles"), title, {}, Icon::Information, filters});
        return Take(files, QStringList());
    }
    QString saveFile(QWidget*, const QString& title, const QString&, const QStringList& filters) override
    {
        asked.push_back({QStringLiteral("saveFile"), title, {}, Icon::Information, filters});
        return Take(files, QStringList()).value(0);
    }
    QString folder(QWidget*, const QString& title, const QString& start) override
    {
        asked.push_back({QStringLiteral("folder"), title, start, Icon::Information, {}});
        return Take(folders, QString());
    }
    // An empty queue answers Cancel.
    std::optional<QColor> colour(QWidget*, const QColor&) override
    {
        asked.push_back({QStringLiteral("colour"), {}, {}, Icon::Information, {}});
        return colours.empty() ? std::nullopt : std::optional<QColor>(Take(colours, QColor()));
    }
    std::optional<QFont> font(QWidget*, const QFont&) override
    {
        asked.push_back({QStringLiteral("font"), {}, {}, Icon::Information, {}});
        return fonts.empty() ? std::nullopt : std::optional<QFont>(Take(fonts, QFont()));
    }
    bool openWithShell(const QUrl& address) override
    {
        opened.push_back(address);
        return true;
    }

private:
    template <typename T> static T Take(std::deque<T>& queue, T empty)
    {
        if (queue.empty())
            return empty;
        T first = std::move(queue.front());
        queue.pop_front();
        return first;
    }
};

// The texts of a list's rows, top to bottom.
inline QStringList RowTexts(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.append(list->topLevelItem(i)->text(0));
    return rows;
}

// The paths of the input list, in list order.
inline QStringList ListedPaths()
{
    QStringList paths;
    for (const InputEntry& entry : AppInputList().entries())
        paths.append(entry.path);
    return paths;
}

// The one application object of a test executable, with its own runtime and
// configuration folders.
inline void EnsureApplication()
{
    static TempFolder runtime;
    static TempFolder config;
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    new QApplication(argc, argv);
}

// A main window started as the program starts it, with the window defaults, the texts
// and scripted requesters; everything is put back when the test ends.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ResetAppRecords();
        ResetSettings(AppSettings(), false);
        LoadLanguage();
        auto scripted = std::make_unique<ScriptedRequesters>();
        requesters = scripted.get();
        SetRequesters(std::move(scripted));
    }

    void TearDown() override
    {
        window.reset();
        SetRequesters(nullptr);
        ResetAppRecords();
    }

    // Builds and starts the window with the settings as the test left them.
    MainWindow& start()
    {
        window = std::make_unique<MainWindow>();
        window->startUp();
        QCoreApplication::processEvents();
        return *window;
    }

    // Adds files to the input list and lets the window show their rows.
    void add(const QStringList& paths)
    {
        for (const QString& path : paths)
            EXPECT_TRUE(AddInputFile(path)) << path.toStdString();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // `count` small accepted files "f0.cr2", ... in `folder` of `temp`.
    static QStringList MakeInputs(const TempFolder& temp, const QString& folder, int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths.append(temp.write(folder + QStringLiteral("/f%1.cr2").arg(i), "raw"));
        return paths;
    }

    std::unique_ptr<MainWindow> window;
    ScriptedRequesters* requesters = nullptr;
};
