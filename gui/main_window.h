#pragma once

#include "core/settings.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <atomic>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeWidget;

// The main window: menu bar, toolbar, the list of inputs, the format and folder boxes,
// the Convert button and the status line. It is built hidden from the Window settings;
// startUp() fills and shows it. Commands arrive as numbers (gui/command_table.h) from
// menus, the toolbar, shortcuts and controls and run through runCommand().
//
//   +-------------------------------------------------------------+
//   | menu bar                                                    |
//   | toolbar                                                     |
//   | +-panel---------------------------------------------------+ |
//   | | FileListView                      W - 20 x A - 109      | |
//   | | Output Format:                                           | |
//   | | [FormatBox   W - 190      ] [o]          +-Convert----+  | |
//   | | Output Folder:                           |  130 x 64  |  | |
//   | | [FolderBox   W - 190      ] [f]          +------------+  | |
//   | +---------------------------------------------------------+ |
//   | status line                                                 |
//   +-------------------------------------------------------------+
//   W: inner width; A: the height left between the toolbar and the status line.
class MainWindow : public QMainWindow
{
public:
    // Builds the window hidden, at the position and inner size of the Window settings.
    MainWindow();
    // Removes the hooks that startUp() installed.
    ~MainWindow() override;

    // Fills the format registry, installs the hooks of core, restores a maximised state,
    // fills the boxes, runs "New", shows the window and lays it out.
    void startUp();

    // Runs one command; numbers that name no command do nothing.
    void runCommand(int command);

    // (Re)build the menu bar with the list's pop-up menu, the main toolbar at the icon
    // edge of Interface/UI Size, and the two small toolbars beside the boxes.
    void buildMainMenu();
    void buildMainToolbar();
    void buildSideBars();

    // Places the controls for the window's current size.
    void layoutMainWindow();
    // Asks for layoutMainWindow() once the toolkit has placed the bars.
    void postResize();

    void setStatus(const QString& text);
    QString statusText() const;

    // One row per output format, "JPG (description)", selecting Output/Format.
    void fillFormatBox();
    // Remembers `folder` (made to end in "/") first in File/Recent Out Folders.
    void rememberOutputFolder(const QString& folder);
    // The remembered folders as rows, selecting the job's output folder (exact), else the
    // first; nothing changes while the history is empty.
    void fillFolderBox();

    // "New": the folder box refilled, the session reset, the list emptied, no folder
    // chosen, "Ready", the focus on the list.
    void newSession();

    // Window side of a file added to the input list: appends its row and, while no output
    // folder is shown, chooses `folderChoice` (the base folder or the file's own folder).
    void onInputAdded(const QString& path, const QString& folderChoice, int generation);

    // The list commands; they act on the file list whatever has the focus.
    void copySelectedRows();
    void deleteSelectedRows();
    void selectAllRows();

    // Adding inputs (add_inputs.cpp).
    bool addFilesWithRequester();
    bool addFolderWithRequester();
    void chooseOutputFolder();
    // Scans BaseFolder() on a background thread while a small window shows the progress.
    void importFolderWithProgress();
    // Dropped paths in order: each folder is scanned, each path offered to the list.
    void handleDroppedPaths(const QStringList& paths);

    // Commands 9 and 10 (list_files.cpp): the input list read from and written to a list
    // file through a small progress window; true when the import or export was started.
    bool importList();
    bool exportList();

    // Command 14 (start_conversion.cpp): the checks, then the run with its window.
    void startConversion();

    // The window state into `window`: maximised sets IsMaximized, minimised changes
    // nothing, otherwise IsMaximized 0 and the inner size and position.
    void storeGeometry(WindowSettings& window) const;

    QTreeWidget* fileList() const { return m_fileList; }
    QComboBox* formatBox() const { return m_formatBox; }
    QComboBox* folderBox() const { return m_folderBox; }
    QPushButton* convertButton() const { return m_convertButton; }
    QWidget* panel() const { return m_panel; }
    QToolBar* mainToolbar() const { return m_toolbar; }
    QToolBar* formatOptionsBar() const { return m_formatOptionsBar; }
    QToolBar* folderBar() const { return m_folderBar; }
    QLabel* formatLabel() const { return m_formatLabel; }
    QLabel* folderLabel() const { return m_folderLabel; }
    QAction* commandAction(int command) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installHooks();
    void showWarning(const QString& text);
    void openAddress(const QString& address);
    bool fileListHasFocus() const;

    QWidget* m_host = nullptr; // the central area below the toolbar
    QWidget* m_panel = nullptr;
    QTreeWidget* m_fileList = nullptr;
    QLabel* m_formatLabel = nullptr;
    QComboBox* m_formatBox = nullptr;
    QToolBar* m_formatOptionsBar = nullptr;
    QLabel* m_folderLabel = nullptr;
    QComboBox* m_folderBox = nullptr;
    QToolBar* m_folderBar = nullptr;
    QPushButton* m_convertButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_listPopup = nullptr;
    QList<QAction*> m_menuActions;
    bool m_hooksInstalled = false;
    // Files added since the last reset of the import count (a requested folder or a drop).
    int m_importTotal = 0;
    // Counts the session resets, so that rows queued before a reset are not shown after it.
    std::atomic<int> m_sessionGeneration{0};
};
