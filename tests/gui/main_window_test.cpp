/*
 * Drives the main window through the WindowTest fixture and checks its layout, its list commands,
 * the clipboard, the output-folder history, the order of the Convert checks and how settings are
 * stored and reloaded. A few tests without the fixture call free functions directly, or run the
 * program itself. Most tests fill a Case array and loop over it with SCOPED_TRACE, so a failing
 * row names itself. Fixture tests write AppSettings before start(), because the window is built
 * from them. The fixture's requesters object records each address opened and each dialog asked;
 * tests clear those lists before a command and inspect them after it. AppSettings, AppJob and
 * AppInputList are shared by the window and the tests.
 */
#include "core/app_records.h"
#include "core/input_list.h"
#include "core/vendor.h"
#include "gui/add_inputs.h"
#include "gui/command_icons.h"
#include "gui/command_table.h"
#include "gui/folder_history.h"
#include "gui/window_placement.h"
#include "gui/window_start.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_images.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Walks the rows in list order, not in the order they were selected, so the result can be compared
// with a list of paths in their added order.
QStringList SelectedTexts(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            rows.append(list->topLevelItem(i)->text(0));
    }
    return rows;
}

// Clears the selection first, so a case ends up with exactly the rows it names. An empty vector
// leaves nothing selected.
void Select(QTreeWidget* list, const std::vector<int>& rows)
{
    list->clearSelection();
    for (const int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

} // namespace

TEST_F(WindowTest, LayoutFollowsTheWindowSizeAndTheToolbarIconSize)
{
    struct Case
    {
        int uiSize;
        QSize stored; // Window/Width and Height
        QSize inner; // what the window gets
        int iconEdge;
    };
    // UI size 0 gives 16-pixel icons, 2 gives 32 and 4 gives 64. The last row stores 300 x 200 but
    // expects 520 x 320, because the window is held to that minimum. The size-0 row must come
    // first because later rows compare against it.
    const Case cases[] = {
        {0, {520, 320}, {520, 320}, 16}, {2, {900, 640}, {900, 640}, 32}, {4, {900, 640}, {900, 640}, 64},
        {2, {300, 200}, {520, 320}, 32}, // never below the minimum inner size
    };
    // Holds the panel top from the UI-size-0 row, so later rows can check that larger icons push
    // the panel down.
    int panelTopAtSmallestIcons = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "UI Size " << c.uiSize << ", " << c.stored.width() << " x " << c.stored.height());
        // These settings are written before start() because the window takes its size and icon
        // size from them when it is built.
        AppSettings().interface.uiSize = c.uiSize;
        AppSettings().window.width = c.stored.width();
        AppSettings().window.height = c.stored.height();
        MainWindow& w = start();
        // Lets pending resize and layout events run before any geometry is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.size(), c.inner);
        EXPECT_EQ(w.mainToolbar()->iconSize(), QSize(c.iconEdge, c.iconEdge));

        const int width = w.width();
        const int panelTop = w.panel()->mapTo(&w, QPoint(0, 0)).y();
        // The height left for the panel once the menu bar, toolbar and status bar are taken away.
        const int a
            = w.height() - w.menuBar()->height() - w.mainToolbar()->height() - w.statusBar()->height();
        EXPECT_GE(panelTop, w.menuBar()->height() + w.mainToolbar()->height());
        EXPECT_NEAR(w.panel()->height() + 10, a, 2); // the toolkit's bar margins

        // Every control is placed from the panel's bottom. For example, a panel 200 high gives
        // panelA 210: the list spans y 10 to 110, the format label sits at 116, the format box at
        // 131, the folder label at 156, the folder box at 171, and the button spans y 130 to 193.
        // A 520-wide window gives a 330-wide format box ending at 339, bars at x 344 to 367, and a
        // button starting at 380.
        const int panelA = w.panel()->height() + 10;
        EXPECT_EQ(w.panel()->width(), width);
        EXPECT_EQ(w.fileList()->geometry(), QRect(10, 10, width - 20, panelA - 109));
        EXPECT_EQ(w.fileList()->columnWidth(0), width - 60);
        EXPECT_EQ(w.formatLabel()->pos(), QPoint(10, panelA - 94));
        EXPECT_EQ(w.formatBox()->geometry().topLeft(), QPoint(10, panelA - 79));
        EXPECT_EQ(w.formatBox()->width(), width - 190);
        EXPECT_EQ(w.folderLabel()->pos(), QPoint(10, panelA - 54));
        EXPECT_EQ(w.folderBox()->geometry().topLeft(), QPoint(10, panelA - 39));
        EXPECT_EQ(w.formatOptionsBar()->geometry(), QRect(width - 176, panelA - 80, 24, 24));
        EXPECT_EQ(w.folderBar()->geometry(), QRect(width - 176, panelA - 40, 24, 24));
        EXPECT_EQ(w.convertButton()->geometry(), QRect(width - 140, panelA - 80, 130, 64));

        // Nothing overlaps and everything stays inside the panel.
        EXPECT_LT(w.fileList()->geometry().bottom(), w.formatLabel()->geometry().top());
        EXPECT_LT(w.formatBox()->geometry().bottom(), w.folderLabel()->geometry().top());
        EXPECT_LT(w.formatBox()->geometry().right(), w.formatOptionsBar()->geometry().left());
        EXPECT_LT(w.formatOptionsBar()->geometry().right(), w.convertButton()->geometry().left());
        EXPECT_LE(w.convertButton()->geometry().bottom(), w.panel()->height());
        EXPECT_LE(w.folderBox()->geometry().bottom(), w.panel()->height());

        // Each doubling of the icon edge must move the panel down by at least the growth over 16
        // pixels, so 32-pixel icons push it at least 16 pixels lower.
        if (c.uiSize == 0)
            panelTopAtSmallestIcons = panelTop;
        else
            EXPECT_GE(panelTop - panelTopAtSmallestIcons, c.iconEdge - 16); // moved down
        // Destroys the window so the next row's start() builds a new one from that row's settings.
        window.reset();
    }
}

TEST_F(WindowTest, DeleteRemovesTheSelectedRowsAndSelectsTheRowAtTheLastIndex)
{
    const TempFolder temp;
    const QStringList paths = MakeInputs(temp, QStringLiteral("in"), 6);
    struct Case
    {
        std::vector<int> selected;
        std::vector<int> kept; // old row numbers, in order
        int selectedAfter; // old row number, -1 for none
    };
    // After the delete, the row now at the highest deleted index is selected, or the last row if
    // that index is past the end. Deleting 2 and 5 leaves old rows 0, 1, 3, 4; index 5 is past the
    // end, so old row 4 is selected. Deleting 1 and 2 selects old row 3, which now sits at index
    // 2. With no selection nothing is removed, and nothing is selected afterwards.
    const Case cases[] = {
        {{2, 5}, {0, 1, 3, 4}, 4},
        {{1, 2}, {0, 3, 4, 5}, 3},
        {{5}, {0, 1, 2, 3, 4}, 4},
        {{0, 1, 2, 3, 4, 5}, {}, -1},
        {{}, {0, 1, 2, 3, 4, 5}, -1},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << testing::PrintToString(c.selected));
        // New empties the list, so each row starts again from the same six inputs.
        w.runCommand(kNew);
        add(paths);
        Select(w.fileList(), c.selected);
        w.fileList()->setFocus();
        w.runCommand(kDelete);

        QStringList kept;
        for (const int row : c.kept)
            kept.append(paths[row]);
        // The visible rows and the input list are both checked, so the widget and the records must
        // stay in step.
        EXPECT_EQ(RowTexts(w.fileList()), kept);
        EXPECT_EQ(ListedPaths(), kept);
        EXPECT_EQ(SelectedTexts(w.fileList()),
            c.selectedAfter < 0 ? QStringList() : QStringList{paths[c.selectedAfter]});
    }
}

TEST_F(WindowTest, CopyPutsTheSelectedRowsOnTheClipboardTopToBottom)
{
    const TempFolder temp;
    const QStringList paths = MakeInputs(temp, QStringLiteral("in"), 4);
    struct Case
    {
        std::vector<int> selected;
        bool listFocused;
        QString expected;
    };
    // Rows selected as 3, 0, 2 are copied as 0, 2, 3, joined by newlines with none at the end.
    const Case cases[] = {
        {{3, 0, 2}, true, paths[0] + u'\n' + paths[2] + u'\n' + paths[3]}, {{1}, true, paths[1]},
        {{}, true, QStringLiteral("before")}, // nothing selected: the clipboard is left alone
        {{1, 2}, false, QStringLiteral("before")}, // the focus is elsewhere
    };
    MainWindow& w = start();
    add(paths);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Filling the clipboard with a known text first lets a row that must leave the clipboard
        // alone be told apart from one that copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Select(w.fileList(), c.selected);
        if (c.listFocused)
            w.fileList()->setFocus();
        else
            w.folderBox()->setFocus();
        w.runCommand(kCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected);
    }
}

TEST_F(WindowTest, SelectAllActsOnlyWhileTheListHasTheFocus)
{
    const TempFolder temp;
    const QStringList paths = MakeInputs(temp, QStringLiteral("in"), 3);
    MainWindow& w = start();
    add(paths);
    // Key clicks reach the window's shortcuts only while it is active. The assert stops the test
    // here instead of failing every row for that reason.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case
    {
        const char* focus;
        QWidget* widget;
        qsizetype selected;
    };
    // Ctrl+A selects all three rows only when the list has the focus. In either combo box it
    // leaves the list's selection empty.
    const Case cases[] = {
        {"folder box", w.folderBox(), 0},
        {"format box", w.formatBox(), 0},
        {"file list", w.fileList(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        // Clears the selection so a row cannot inherit the result of the row before it.
        w.fileList()->clearSelection();
        c.widget->setFocus();
        QTest::keyClick(c.widget, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(w.fileList()->selectedItems().size(), c.selected);
    }
}

TEST_F(WindowTest, NewEmptiesTheListAndTheOutputFolderAndKeepsTheHistory)
{
    const TempFolder temp;
    const QStringList paths = MakeInputs(temp, QStringLiteral("in"), 2);
    MainWindow& w = start();
    // With an empty history the folder box shows a single empty row.
    EXPECT_EQ(w.folderBox()->count(), 1);
    EXPECT_EQ(w.folderBox()->currentText(), QString());
    EXPECT_EQ(w.statusText(), "Ready");

    // The first added file sets the output folder to its own folder, with a trailing slash, and
    // enters that folder in the history.
    add(paths);
    // The first file chose its own folder as the output folder and remembered it.
    EXPECT_EQ(AppJob().outputFolder, temp.path() + "in/");
    EXPECT_EQ(w.folderBox()->currentText(), temp.path() + "in/");
    EXPECT_EQ(AppSettings().file.recentOutFolders, temp.path() + "in/");

    // New clears the list, the input records, the job's folder and the box's text, but the
    // remembered folder stays as the box's first item.
    w.runCommand(kNew);
    EXPECT_EQ(w.fileList()->topLevelItemCount(), 0);
    EXPECT_TRUE(AppInputList().isEmpty());
    EXPECT_EQ(AppJob().outputFolder, QString());
    EXPECT_EQ(w.folderBox()->currentText(), QString());
    EXPECT_EQ(w.folderBox()->count(), 1);
    EXPECT_EQ(w.folderBox()->itemText(0), temp.path() + "in/");

    // A row still on its way when New empties the list never shows.
    EXPECT_TRUE(AddInputFile(paths[0]));
    w.runCommand(kNew);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.fileList()->topLevelItemCount(), 0);
    EXPECT_TRUE(AppInputList().isEmpty());
    EXPECT_EQ(AppJob().outputFolder, QString());
}

TEST(FolderHistory, RememberedFolders)
{
    struct Case
    {
        const char* label;
        QString history;
        QString folder;
        int number;
        QString expected;
    };
    const QString five = "/a/\t/b/\t/c/\t/d/\t/e/";
    // The history is TAB-separated, and the new folder goes first. A folder already present is
    // moved rather than repeated, and the list is cut to the given number, so five entries with a
    // limit of 2 become "/new/\t/a/". Matching is case-sensitive. Blanks around fields are trimmed
    // and empty fields dropped. An empty folder, or one holding a TAB or a line break, leaves the
    // history unchanged.
    const Case cases[] = {
        {"a new folder, two kept", five, "/new/", 2, "/new/\t/a/"},
        {"a remembered folder moves first", five, "/c/", 5, "/c/\t/a/\t/b/\t/d/\t/e/"},
        {"letter case makes another folder", "/out/\t/a/", "/Out/", 5, "/Out/\t/out/\t/a/"},
        {"empty fields and blanks", "/a/\t\t /b/ \t", "/c/", 5, "/c/\t/a/\t/b/"},
        {"an empty history", "", "/a/", 5, "/a/"},
        {"an empty folder changes nothing", five, "", 5, five},
        {"a TAB would split the folder", five, "/x\ty/", 5, five},
        {"a line break would split the file", five, "/x\ny/", 5, five},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RememberedFolders(c.history, c.folder, c.number), c.expected);
    }
}

TEST_F(WindowTest, OutputFolderHistoryInTheFolderBox)
{
    // The limit of 2 caps both the entries shown in the box and the history that is stored.
    AppSettings().advanced.outFoldersNumber = 2;
    AppSettings().file.recentOutFolders = "/a/\t/b/\t/c/\t/d/\t/e/";
    MainWindow& w = start();
    EXPECT_EQ(w.folderBox()->count(), 2); // fields beyond Out Folders Number are not shown
    // Given without a trailing slash, the folder is stored as "/new/".
    w.rememberOutputFolder("/new");
    // The test refills the box itself before reading it back.
    w.fillFolderBox();
    EXPECT_EQ(AppSettings().file.recentOutFolders, "/new/\t/a/");
    EXPECT_EQ(w.folderBox()->count(), 2);
    EXPECT_EQ(w.folderBox()->itemText(0), "/new/");
}

TEST_F(WindowTest, CommandsThatReachOutsideTheWindow)
{
    MainWindow& w = start();
    struct Case
    {
        int command;
        QString opened; // the address handed to the shell, or empty
    };
    // Command numbers 1 and 99, Format Options and Preferences must open nothing and ask nothing.
    // Only the manual, the homepage and feedback open an address.
    const Case cases[] = {
        {kManual, vendor::kManualAddress},
        {kVisitHomepage, vendor::kHomepageAddress},
        {kSendFeedback, "mailto:support@tarnwick.example?subject=Tarnwick Pixelwright 1.6 Feedback"},
        // Not part of this window yet: nothing happens.
        {kFormatOptions, {}},
        {kPreferences, {}},
        {1, {}},
        {99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Both record lists are emptied so that each command is judged on its own.
        requesters->opened.clear();
        requesters->asked.clear();
        w.runCommand(c.command);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(requesters->opened.empty());
        } else {
            ASSERT_EQ(requesters->opened.size(), 1u);
            // PrettyDecoded makes the address compare as written, with spaces in the subject
            // rather than percent escapes.
            EXPECT_EQ(requesters->opened[0].toString(QUrl::PrettyDecoded), c.opened);
        }
        EXPECT_TRUE(requesters->asked.empty());
        // None of these commands may hide or close the window.
        EXPECT_TRUE(w.isVisible());
    }
    // F1 is the manual's shortcut.
    EXPECT_EQ(w.commandAction(kManual)->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(WindowTest, ConvertChecksInOrderAndWarnsAboutTheFirstFailure)
{
    const TempFolder temp;
    const QString out = temp.makeFolder("out");
    const QString input = MakeInputs(temp, "in", 1).value(0);
    MainWindow& w = start();
    struct Case
    {
        const char* label;
        std::function<void()> change; // applied before this row, kept for the next
        QString warning; // empty: the run starts
        QString status;
    };
    const QString stopped = "Conversion stopped";
    const QString preparing = "Preparing...";
    // The changes build on each other, so the rows must stay in this order. Each row clears only
    // the check before it, so the next check is the one that fires. The six input, folder and
    // resize failures leave "Conversion stopped". The three watermark failures leave
    // "Preparing...", so those checks run after the run has begun preparing.
    const Case cases[] = {
        {"no input", [] {}, "No input file(s) found. Please, add valid file(s) and try again!", stopped},
        {"no output folder",
            [&] {
                add({input});
                // An index of -1 empties the box's text, so the empty-field check fires even
                // though adding the file chose a folder.
                w.folderBox()->setCurrentIndex(-1);
            },
            "The output folder's field is empty. Please, select existed output folder and try again!",
            stopped},
        {"a folder that does not exist",
            [&] {
                AppSettings().file.recentOutFolders = "/no/such/folder";
                AppJob().outputFolder = "/no/such/folder";
                // Refills the box so that it, and the warning, show this folder; the warning adds
                // the trailing slash.
                w.fillFolderBox();
            },
            "The following output folder is invalid or doesn't exist:\r\n/no/such/folder/\r\n\r\nPlease, "
            "correct the output path and try again!",
            stopped},
        {"a relative folder, which would depend on where the program started",
            [&] {
                // A relative folder such as "." is rejected as well, and the warning shows it as
                // "./".
                AppSettings().file.recentOutFolders = ".";
                AppJob().outputFolder = ".";
                w.fillFolderBox();
            },
            "The following output folder is invalid or doesn't exist:\r\n./\r\n\r\nPlease, correct the "
            "output "
            "path and try again!",
            stopped},
        {"resize to width 0",
            [&] {
                // The folder is set on the job and put into the history, so that the refilled box
                // shows the existing folder and the folder checks pass.
                AppJob().outputFolder = out;
                w.rememberOutputFolder(out);
                w.fillFolderBox();
                AppSettings().transform.doImageResize = 1;
                AppSettings().transform.imageWidth = 0;
            },
            "Invalid resize width value!", stopped},
        {"resize to height 0",
            [] {
                // A valid width moves the failure on to the height check.
                AppSettings().transform.imageWidth = 10;
                AppSettings().transform.imageHeight = 0;
            },
            "Invalid resize height value!", stopped},
        {"a text watermark in a font nobody has",
            [] {
                // Resizing is switched off so the watermark checks are reached. Going by the case
                // labels, 1 selects a text watermark and 2 a picture.
                AppSettings().transform.doImageResize = 0;
                AppSettings().watermark.doWatermark = 1;
                AppSettings().watermark.font = "Nonexistent Family Pw";
            },
            "Unable to load selected font for a watermark: Nonexistent Family Pw", preparing},
        {"a picture watermark without a picture",
            [] {
                AppSettings().watermark.doWatermark = 2;
                AppSettings().watermark.image = "";
            },
            "Selected watermark image is invalid/empty!", preparing},
        {"a picture watermark that is missing", [] { AppSettings().watermark.image = "/no/such/mark.png"; },
            "Unable to load selected file as a watermark image: /no/such/mark.png", preparing},
        {"everything in order", [] { AppSettings().watermark.doWatermark = 0; }, {}, "Conversion complete"},
    };
    // A run that starts shows its progress window; OK closes it once the run has ended.
    QTimer closer;
    // Every 20 ms the timer looks for the progress window and clicks its OK button once it is
    // enabled, that is, once the run has ended. This lets runCommand return for a run that starts.
    QObject::connect(&closer, &QTimer::timeout, [&w] {
        auto* window = w.findChild<QDialog*>(QStringLiteral("progressWindow"));
        auto* ok = window ? window->findChild<QPushButton*>(QStringLiteral("okButton")) : nullptr;
        if (ok && ok->isEnabled())
            ok->click();
    });
    closer.start(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.change();
        // Cleared for each row, so only what this run asked is counted.
        requesters->asked.clear();
        w.runCommand(kConvert);
        EXPECT_EQ(w.statusText(), c.status);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(requesters->asked.empty());
            continue;
        }
        // A failing row must ask exactly once: a message box with a warning icon and the title
        // "Warning".
        ASSERT_EQ(requesters->asked.size(), 1u);
        const Asked& asked = requesters->asked[0];
        EXPECT_EQ(asked.kind, "message");
        EXPECT_EQ(asked.icon, Requesters::Icon::Warning);
        EXPECT_EQ(asked.title, "Warning");
        EXPECT_EQ(asked.text, c.warning);
    }
    // The run's folder is remembered only once the checks pass.
    EXPECT_EQ(AppSettings().file.recentOutFolders.split(u'\t').value(0), out);
    EXPECT_FALSE(AppSettings().file.recentOutFolders.contains("/no/such/folder/"));
    // A passing run also takes its output extension from the configured output format.
    EXPECT_EQ(AppJob().outputExtension, AppSettings().output.format);
}

TEST(InputFilters, EveryAcceptedExtensionInAnyLetterCase)
{
    // Sets up the application, the shared records, the format registry, the extension list and the
    // language before asking for the filters. The ResetAppRecords call at the end leaves clean
    // records for later tests.
    EnsureApplication();
    ResetAppRecords();
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
    LoadLanguage();
    const QStringList filters = InputFileFilters();
    // The first entry covers all supported files and the last covers all files, with at least one
    // per-format entry between them.
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters.first().startsWith("All Supported Files ("));
    EXPECT_EQ(filters.last(), "All Files (*)");

    // The patterns of a filter entry: what stands between its parentheses.
    const auto matches = [](const QString& filter, const QString& name) {
        // Takes the text after the first "(" and drops the closing ")", so "All Files (*)" yields
        // "*". The patterns inside are separated by spaces.
        const QString inside = filter.section(u'(', 1).chopped(1);
        for (const QString& pattern : inside.split(u' ', Qt::SkipEmptyParts)) {
            // The wildcard is turned into an anchored, case-sensitive expression. So
            // "notes.cr2.txt" fails "*.cr2", and the mixed-case names pass only if the patterns
            // cover each letter case.
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                    .match(name)
                    .hasMatch())
                return true;
        }
        return false;
    };
    struct Case
    {
        QString name;
        bool supported;
    };
    const Case cases[] = {
        {"IMG_0001.CR2", true},
        {"img_0001.cr2", true},
        {"Img_0001.Cr2", true},
        {"DSC_1.NEF", true},
        {"shot.dng", true},
        {"photo.jpg", false},
        {"notes.cr2.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(matches(filters.first(), c.name), c.supported);
        EXPECT_TRUE(matches(filters.last(), c.name));
        // A supported name is in exactly one entry of its own description.
        qsizetype described = 0;
        // Only the per-format entries between the first and last are counted. A supported name
        // must match exactly one of them, an unsupported name none.
        for (qsizetype i = 1; i + 1 < filters.size(); ++i)
            described += matches(filters[i], c.name) ? 1 : 0;
        EXPECT_EQ(described, c.supported ? 1 : 0);
    }
    ResetAppRecords();
}

TEST(CommandIcons, EveryCommandOfTheMenusHasAPictogramAtEveryEdge)
{
    for (const MenuRow& row : kMenuRows) {
        if (row.command == kSeparator)
            continue;
        // The name is built from the icon's data and size, so it needs no terminator.
        const QString name = QString::fromLatin1(row.icon.data(), qsizetype(row.icon.size()));
        SCOPED_TRACE(name.toStdString());
        for (const int edge : {16, 24, 32, 48, 64}) {
            const QImage image = CommandImage(name, edge);
            ASSERT_EQ(image.size(), QSize(edge, edge));
            int drawn = 0;
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            EXPECT_GT(drawn, edge * edge / 10);
            EXPECT_LT(drawn, edge * edge);
        }
    }
    EXPECT_EQ(LogoImage().size(), QSize(96, 96));
    // An unknown name gives a transparent image, so the centre pixel is 0.
    EXPECT_EQ(CommandImage("NoSuchCommand", 16).pixel(8, 8), 0u);
}

TEST(WindowStart, WithoutADisplayOneLineAndStatusZero)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<QString, QString>> environment;
    };
    const Case cases[] = {
        {"no display named", {}},
        {"a display nobody serves", {{"DISPLAY", ":97"}}},
        {"a display on a host without one", {{"DISPLAY", "127.0.0.1:97"}}},
        {"a Wayland socket that is not there", {{"WAYLAND_DISPLAY", "no-such-wayland-0"}}},
        {"the X11 platform asked for without a display", {{"QT_QPA_PLATFORM", "xcb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunOptions options;
        // The three display variables are removed from the inherited environment first, so only
        // the row's own values decide whether a display exists.
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        options.environment = c.environment;
        options.timeoutMs = 20000;
        // Runs the program with no arguments. It must end normally with status 0, print nothing on
        // standard output and print one line on standard error.
        const RunResult run = RunPixwright({}, options);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err,
            "pixwright: no display is available to open the window; pixwright -h lists the console usage\n");
    }
}

TEST_F(WindowTest, TheEndOfWindowModeStoresTheWindowStateAndEmptiesAnUnkeptHistory)
{
    enum class State
    {
        Normal,
        Maximized,
        Minimized,
    };
    struct Case
    {
        const char* label;
        State state;
        int keepHistory; // Advanced/Out Folders History
        int isMaximized; // stored
        QSize stored;
        QString history;
    };
    const Case cases[] = {
        {"a normal window", State::Normal, 1, 0, {700, 450}, "/a/\t/b/"},
        {"a maximised window keeps the normal size", State::Maximized, 1, 1, {600, 400}, "/a/\t/b/"},
        {"a minimised window changes nothing", State::Minimized, 1, 0, {600, 400}, "/a/\t/b/"},
        {"a history that is not kept", State::Normal, 0, 0, {700, 450}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts each row from a 600 x 400 stored window. The window is then resized to 700 x 450.
        AppSettings().window = WindowSettings{0, 600, 400, 30, 40};
        AppSettings().advanced.outFoldersHistory = int8_t(c.keepHistory);
        AppSettings().file.recentOutFolders = "/a/\t/b/";
        MainWindow& w = start();
        w.resize(700, 450);
        if (c.state == State::Maximized)
            w.showMaximized();
        if (c.state == State::Minimized)
            w.showMinimized();
        QCoreApplication::processEvents();
        Settings saved = AppSettings();
        // Resets the copy's window fields to the start values, so the row can see what
        // StoreWindowState writes. A normal window stores 700 x 450. A maximised one stores the
        // flag but keeps 600 x 400, and a minimised one writes nothing.
        saved.window = WindowSettings{0, 600, 400, 30, 40};
        StoreWindowState(w, saved);
        EXPECT_EQ(saved.window.isMaximized, c.isMaximized);
        EXPECT_EQ(QSize(saved.window.width, saved.window.height), c.stored);
        // With the history not kept, the stored history is emptied.
        EXPECT_EQ(saved.file.recentOutFolders, c.history);
        window.reset();
    }
}

TEST_F(WindowTest, OutputFolderRequesterRemembersAnExistingFolder)
{
    const TempFolder temp;
    const QString out = temp.makeFolder("out");
    const QString file = temp.write("file.cr2", "raw");
    struct Case
    {
        const char* label;
        QString answer;
        QString chosen; // the output folder afterwards
    };
    // The rows build on each other. A cancelled answer, a file or a missing folder leaves
    // everything empty. An existing folder given without its slash is stored with it, and a later
    // cancel keeps it.
    const Case cases[] = {
        {"cancelled", {}, {}},
        {"a file", file, {}},
        {"a folder that does not exist", temp.path() + "gone", {}},
        {"an existing folder, without its last slash", out.chopped(1), out},
        {"cancelled again: the choice stays", {}, out},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Queues the one answer the folder requester will return.
        requesters->folders = {c.answer};
        w.runCommand(kChooseOutputFolder);
        EXPECT_EQ(AppJob().outputFolder, c.chosen);
        EXPECT_EQ(w.folderBox()->currentText(), c.chosen);
        EXPECT_EQ(AppSettings().file.recentOutFolders, c.chosen);
    }
    // The last request is titled "Select Output Folder" and starts at the folder chosen earlier.
    EXPECT_EQ(requesters->asked.back().title, "Select Output Folder");
    EXPECT_EQ(requesters->asked.back().text, out); // the requester starts at the chosen folder
}

TEST_F(WindowTest, MenuToolbarShortcutAndButtonSendTheirCommands)
{
    MainWindow& w = start();
    // Activation is needed for the F5 key click to reach the window's shortcut.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Toolbar actions carry their command number in data(), which is how the Convert and Add Input
    // Files actions are found.
    const auto toolbarAction = [&w](int command) -> QAction* {
        for (QAction* action : w.mainToolbar()->actions()) {
            if (action->data().toInt() == command)
                return action;
        }
        return nullptr;
    };
    struct Case
    {
        const char* label;
        std::function<void()> send;
        QString asked; // what the command asks first
    };
    const Case cases[] = {
        {"the Convert button", [&] { QTest::mouseClick(w.convertButton(), Qt::LeftButton); },
            "No input file(s) found. Please, add valid file(s) and try again!"},
        {"F5", [&] { QTest::keyClick(w.fileList(), Qt::Key_F5); },
            "No input file(s) found. Please, add valid file(s) and try again!"},
        {"the toolbar's Convert", [&] { toolbarAction(kConvert)->trigger(); },
            "No input file(s) found. Please, add valid file(s) and try again!"},
        {"the menu's Add Input Folder", [&] { w.commandAction(kAddFolder)->trigger(); },
            "Select Input Folder"},
        {"the toolbar's Add Input Files", [&] { toolbarAction(kAddFiles)->trigger(); }, "Select Input Files"},
        {"a double click in the list", [&] { QTest::mouseDClick(w.fileList()->viewport(), Qt::LeftButton); },
            "Select Input Folder"},
        {"the folder bar beside the folder box", [&] { w.folderBar()->actions().value(0)->trigger(); },
            "Select Output Folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        requesters->asked.clear();
        c.send();
        ASSERT_FALSE(requesters->asked.empty());
        const Asked& first = requesters->asked[0];
        // For a message box its text is compared; for a file or folder requester its title is.
        EXPECT_EQ(first.kind == "message" ? first.text : first.title, c.asked);
    }
}

TEST(WindowPlacement, AWindowOffEveryScreenMovesOntoThePrimaryOne)
{
    const QRect primary(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    struct Case
    {
        const char* label;
        QRect wanted;
        QList<QRect> screens;
        QRect expected;
    };
    // A rectangle touching any screen is kept. One off every screen moves to the primary screen's
    // top-left corner and keeps its size, unless it is larger than that screen: 90000 x 90000
    // shrinks to 1920 x 1080. With no screens known, the rectangle comes back unchanged.
    const Case cases[] = {
        {"on the primary screen", {100, 100, 520, 320}, {primary}, {100, 100, 520, 320}},
        {"partly on a screen", {1800, 900, 520, 320}, {primary}, {1800, 900, 520, 320}},
        {"on the second screen", {2000, 50, 600, 400}, {primary, second}, {2000, 50, 600, 400}},
        {"the second screen was removed", {2000, 50, 600, 400}, {primary}, {0, 0, 600, 400}},
        {"far away", {-2000000000, 2000000000, 520, 320}, {primary}, {0, 0, 520, 320}},
        {"off the screens and larger", {-90000, 10, 90000, 90000}, {primary}, {0, 0, 1920, 1080}},
        {"no screen known", {5000, 5000, 520, 320}, {}, {5000, 5000, 520, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PlaceOnScreens(c.wanted, c.screens, primary), c.expected);
    }
}

TEST_F(WindowTest, StartUpWithAndWithoutAConfigurationFile)
{
    const TempFolder temp;
    const QString config = temp.file("config.ini");
    const auto readConfig = [&config] {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // The first start: the window's defaults, and the end of the run writes the file.
    AppSettings().configPath = config;
    // A missing file is reported as not loaded, but saving stays allowed, and the window opens at
    // its 520 x 320 default.
    ConfigLoadResult loaded = LoadWindowSettings();
    EXPECT_FALSE(loaded.loaded);
    EXPECT_TRUE(loaded.saveAllowed);
    EXPECT_EQ(start().size(), QSize(520, 320));
    AppSettings().output.format = "png";
    AppSettings().file.recentOutFolders = temp.file("out/");
    window->resize(640, 400);
    StoreWindowState(*window, AppSettings());
    SaveWindowSettings(loaded);
    window.reset();
    // The written file uses CR LF line ends and holds the width stored at 640.
    EXPECT_TRUE(readConfig().contains("CFG = 19\r\n"));
    EXPECT_TRUE(readConfig().contains("Width = 640\r\n"));

    // The next start takes the size, the format and the folder history back.
    ResetSettings(AppSettings(), false);
    AppSettings().configPath = config;
    loaded = LoadWindowSettings();
    EXPECT_TRUE(loaded.loaded);
    MainWindow& w = start();
    EXPECT_EQ(w.size(), QSize(640, 400));
    EXPECT_EQ(w.formatBox()->currentText(), "PNG (Portable Network Graphics)");
    EXPECT_EQ(w.folderBox()->itemText(0), temp.file("out/"));
    window.reset();

    // A file that cannot be read is never replaced: a folder stands where it belongs.
    const QString folder = temp.makeFolder("folder.ini").chopped(1);
    ResetSettings(AppSettings(), false);
    AppSettings().configPath = folder;
    loaded = LoadWindowSettings();
    EXPECT_FALSE(loaded.saveAllowed);
    start();
    StoreWindowState(*window, AppSettings());
    SaveWindowSettings(loaded);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(temp.path()).entryList({"folder.ini*"}, QDir::AllEntries | QDir::Hidden),
        QStringList{"folder.ini"});
}

TEST_F(WindowTest, LongPathsWithBlanksAndLettersBeyondAsciiAreShownAndConverted)
{
    const TempFolder temp;
    // About 4000 characters in segments under 256 bytes, within the system's 4096-byte limit.
    QString folder = temp.path();
    // Each segment is 189 characters, and 190 bytes in UTF-8 because of the ä, which keeps it
    // under the 255-byte name limit. Segments are added until the path holds at least 3950
    // characters.
    while (folder.size() < 3950)
        folder += QStringLiteral("/Jahr 2026 Fotos ä ") + QString(170, u'x');
    ASSERT_TRUE(QDir().mkpath(folder));
    folder += u'/';
    const QString input = folder + QStringLiteral("Foto vom Grünen Weg.cr2");
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes a small JPEG under a .cr2 name, so the file is listed as a raw input.
        file.write(MakeJpeg(6, 4));
    }
    ASSERT_GT(input.size(), 3950);

    MainWindow& w = start();
    add({input});
    ASSERT_EQ(w.fileList()->topLevelItemCount(), 1);
    EXPECT_EQ(w.fileList()->topLevelItem(0)->text(0), input);
    EXPECT_EQ(ListedPaths(), QStringList{input});

    AppJob().outputFolder = folder;
    w.rememberOutputFolder(folder);
    w.fillFolderBox();
    EXPECT_EQ(w.folderBox()->currentText(), folder);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&w] {
        auto* progress = w.findChild<QDialog*>(QStringLiteral("progressWindow"));
        auto* ok = progress ? progress->findChild<QPushButton*>(QStringLiteral("okButton")) : nullptr;
        if (ok && ok->isEnabled())
            ok->click();
    });
    closer.start(20);
    w.runCommand(kConvert);
    EXPECT_EQ(w.statusText(), "Conversion complete");
    // The output keeps the input's base name, including its blanks and the ü, with the extension
    // .bmp.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Foto vom Grünen Weg.bmp")).isFile());
}
