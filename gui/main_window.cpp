/*
 * Builds the main window and keeps it in step with the shared settings, job and format registry.
 * The menu bar, the toolbar and the file-list pop-up are made from the command tables, and each
 * action carries its command number as data and calls runCommand. startUp fills the boxes and
 * installs the input hooks, and files then arrive as queued calls tagged with a session
 * generation. An event filter on the central widget lays the panel out by hand on every resize.
 */
#include "gui/main_window.h"

#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_scan.h"
#include "core/path_parts.h"
#include "core/product.h"
#include "gui/command_icons.h"
#include "gui/command_table.h"
#include "gui/folder_history.h"
#include "gui/icon_sets.h"
#include "gui/window_placement.h"
#include "settings/language.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

namespace {

QString ViewText(std::string_view text)
{
    // Built from the view's pointer and size, since a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString MenuText(std::string_view key)
{
    return Text(QStringLiteral("Menu"), ViewText(key));
}

// The toolbars beside the boxes: one 24 x 24 button with a 16 x 16 pictogram.
constexpr int kSideBarEdge = 24;
// The Convert button.
constexpr int kConvertWidth = 130;
constexpr int kConvertHeight = 64;
// The boxes are 21 pixels high where the toolkit's style allows it, at most 24, so that
// each box stays above the label that follows it.
constexpr int kBoxHeight = 21;
constexpr int kBoxMaxHeight = 24;

// The local files of a drop, in order; empty when it carries none.
QStringList DroppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // Non-local URLs are skipped, so a drop that carries only those gives an empty list and is
    // refused.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

MainWindow::MainWindow()
{
    const WindowSettings& window = AppSettings().window;
    setWindowTitle(ProductTitle());
    setWindowIcon(QIcon(QPixmap::fromImage(LogoImage())));
    setMinimumSize(520, 320);
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The stored rectangle goes to PlaceOnScreens with every screen's available area and the
    // primary screen's area, or an empty rectangle when there is no primary screen.
    const QRect place = PlaceOnScreens(QRect(window.x, window.y, window.width, window.height), screens,
        primary ? primary->availableGeometry() : QRect());
    resize(place.size());
    move(place.topLeft());
    setAcceptDrops(true);

    buildMainMenu();
    buildMainToolbar();

    m_statusLabel = new QLabel(this);
    statusBar()->addWidget(m_statusLabel, 1);
    statusBar()->setSizeGripEnabled(true);

    // The panel and its controls at their first places; layoutMainWindow() moves them.
    constexpr int kControlsTop = 100;
    m_host = new QWidget(this);
    setCentralWidget(m_host);
    // On the central widget the filter drives layoutMainWindow on resize; on the list's viewport
    // it catches double-clicks.
    m_host->installEventFilter(this);
    m_panel = new QWidget(m_host);
    m_panel->setGeometry(0, 0, 450, 200);

    m_fileList = new QTreeWidget(m_panel);
    m_fileList->setGeometry(10, 10, 430, 100);
    m_fileList->setColumnCount(1);
    m_fileList->setHeaderLabels({Text(QStringLiteral("General"), QStringLiteral("Filename"))});
    m_fileList->header()->setStretchLastSection(false);
    m_fileList->setColumnWidth(0, 290);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setUniformRowHeights(true);
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_fileList->viewport()->installEventFilter(this);
    connect(m_fileList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The pop-up opens only over a selection; a right-click with nothing selected shows
        // nothing.
        if (!m_fileList->selectedItems().isEmpty())
            m_listPopup->popup(m_fileList->viewport()->mapToGlobal(at));
    });

    m_formatLabel = new QLabel(Text(QStringLiteral("General"), QStringLiteral("Output Format")), m_panel);
    m_formatLabel->setGeometry(10, kControlsTop + 15, 260, 20);
    m_formatBox = new QComboBox(m_panel);
    m_formatBox->setGeometry(10, kControlsTop + 30, 260, kBoxHeight);
    connect(m_formatBox, &QComboBox::activated, this, [this](int row) {
        const auto& formats = AppRegistry().outputFormats();
        // Item data is the format's index in the registry, not the box row, because fillFormatBox
        // skips formats without an extension; the range check guards the vector access.
        const qsizetype index = m_formatBox->itemData(row).toLongLong();
        if (index >= 0 && index < qsizetype(formats.size()))
            AppSettings().output.format = formats[std::size_t(index)].extension;
    });

    m_folderLabel = new QLabel(Text(QStringLiteral("General"), QStringLiteral("Output Folder")), m_panel);
    m_folderLabel->setGeometry(10, kControlsTop + 55, 260, 20);
    m_folderBox = new QComboBox(m_panel);
    m_folderBox->setGeometry(10, kControlsTop + 70, 260, kBoxHeight);
    // activated fires only on the user's choice, so filling the box from code leaves the job's
    // folder alone.
    connect(m_folderBox, &QComboBox::activated, this,
        [this](int row) { AppJob().outputFolder = m_folderBox->itemText(row); });

    buildSideBars();

    m_convertButton = new QPushButton(Text(QStringLiteral("General"), QStringLiteral("Convert")), m_panel);
    m_convertButton->setGeometry(310, kControlsTop + 30, kConvertWidth, kConvertHeight);
    connect(m_convertButton, &QPushButton::clicked, this, [this] { runCommand(kConvert); });
}

MainWindow::~MainWindow()
{
    m_host->removeEventFilter(this);
    m_fileList->viewport()->removeEventFilter(this);
    // The hooks capture this, so they are cleared before the window goes; only when startUp
    // installed them.
    if (m_hooksInstalled) {
        SetInputAddedHook({});
        SetSessionResetHook({});
    }
}

void MainWindow::startUp()
{
    // The registry must be filled before fillFormatBox reads it.
    FillFormatRegistry();
    if (AppSettings().window.isMaximized == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    // With no folder history an empty first item makes currentText empty, which lets onInputAdded
    // adopt the first input's folder.
    if (AppSettings().file.recentOutFolders.isEmpty())
        m_folderBox->addItem(QString());
    fillFormatBox();
    installHooks();
    newSession();
    show();
    // Queued so the first layout runs after show() has given the central widget its real size.
    postResize();
}

void MainWindow::installHooks()
{
    SetSessionResetHook([this] {
        // Raising the generation makes onInputAdded drop rows that were queued before the reset.
        ++m_sessionGeneration;
        m_fileList->clear();
    });
    // Scan threads add files too: the row is always queued to this window's thread, so
    // rows appear in the order the files were added, whichever thread added them.
    SetInputAddedHook([this](const QString& path) {
        const QString base = BaseFolder();
        // The folder offered for output is BaseFolder() when it is not empty, else the file's own
        // folder.
        const QString choice = base.isEmpty() ? FolderPart(path) : base;
        // Read on the adding thread, so a row queued before a reset carries the old number.
        const int generation = m_sessionGeneration.load();
        QMetaObject::invokeMethod(
            this, [this, path, choice, generation] { onInputAdded(path, choice, generation); },
            Qt::QueuedConnection);
    });
    m_hooksInstalled = true;
}

void MainWindow::buildMainMenu()
{
    // Earlier menus, actions and pop-up are deleted first, so the method can run more than once.
    menuBar()->clear();
    qDeleteAll(m_menuActions);
    m_menuActions.clear();
    delete m_listPopup;

    QMenu* menu = nullptr;
    for (const MenuRow& row : kMenuRows) {
        if (!row.menuKey.empty())
            menu = menuBar()->addMenu(MenuText(row.menuKey));
        if (row.command == kSeparator) {
            menu->addSeparator();
            continue;
        }
        auto* action = new QAction(MenuIcon(ViewText(row.icon)), MenuText(row.key), this);
        // The command number stored as data is what commandAction searches for.
        action->setData(row.command);
        if (!row.shortcut.empty()) {
            QList<QKeySequence> keys{QKeySequence(ViewText(row.shortcut))};
            // The Delete key alone deletes rows too, as in every Linux file list.
            if (row.command == kDelete)
                keys.append(QKeySequence(Qt::Key_Delete));
            action->setShortcuts(keys);
        }
        connect(action, &QAction::triggered, this, [this, command = row.command] { runCommand(command); });
        menu->addAction(action);
        m_menuActions.append(action);
    }

    // Built after the loop because commandAction finds the Edit menu's actions in m_menuActions;
    // the pop-up reuses those same actions.
    m_listPopup = new QMenu(this);
    for (const int command : kListPopupCommands) {
        if (command == kSeparator)
            m_listPopup->addSeparator();
        else
            m_listPopup->addAction(commandAction(command));
    }
}

void MainWindow::buildMainToolbar()
{
    delete m_toolbar;
    m_toolbar = new QToolBar(this);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // With its toggle action disabled, the toolbar cannot be hidden from a context menu.
    m_toolbar->toggleViewAction()->setEnabled(false);
    // The icon edge follows Interface/UI Size: a uiSize of 2 gives 32 x 32 icons.
    const int edge = ToolbarIconEdge(AppSettings().interface.uiSize);
    m_toolbar->setIconSize(QSize(edge, edge));
    for (const ToolbarRow& row : kToolbarRows) {
        if (row.command == kSeparator) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* action = m_toolbar->addAction(ToolbarIcon(ViewText(row.icon)), MenuText(row.tooltipKey));
        action->setToolTip(MenuText(row.tooltipKey));
        action->setData(row.command);
        connect(action, &QAction::triggered, this, [this, command = row.command] { runCommand(command); });
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void MainWindow::buildSideBars()
{
    const auto build = [this](QToolBar*& bar, int command, const char* icon, const char* key, int top) {
        // On a rebuild the new bar takes the old bar's place; the first time it sits at x 274 and
        // the given top.
        const QRect place = bar ? bar->geometry() : QRect(274, top, kSideBarEdge, kSideBarEdge);
        delete bar;
        bar = new QToolBar(m_panel);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        bar->setContentsMargins(0, 0, 0, 0);
        // Zero margins and spacing keep the 16 x 16 icon within the 24 x 24 bar.
        bar->layout()->setContentsMargins(0, 0, 0, 0);
        bar->layout()->setSpacing(0);
        QAction* action = bar->addAction(MenuIcon(QString::fromLatin1(icon)), MenuText(key));
        action->setToolTip(MenuText(key));
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        bar->setGeometry(place);
        bar->show();
    };
    build(m_formatOptionsBar, kFormatOptions, "OutFormat", "Output Format Options", 129);
    build(m_folderBar, kChooseOutputFolder, "OutFolder", "Select Output Folder", 169);
}

void MainWindow::layoutMainWindow()
{
    // The central area is what the toolkit leaves below the menu and toolbar and above
    // the status line, so its height is A.
    const int w = m_host->width();
    const int a = m_host->height();
    // The style's preferred height is held between 21 and 24: a hint of 30 gives 24, a hint of 18
    // gives 21.
    const int boxHeight = std::clamp(m_formatBox->sizeHint().height(), kBoxHeight, kBoxMaxHeight);
    m_panel->setGeometry(0, 0, w, a - 10);
    // Example for a 600 x 400 host: list 580 x 291 at (10, 10), boxes 410 wide at y 321 and 361,
    // side bars at x 424, Convert button at (460, 320).
    m_fileList->setGeometry(10, 10, w - 20, a - 109);
    m_fileList->setColumnWidth(0, w - 60);
    m_formatLabel->move(10, a - 94);
    m_formatBox->setGeometry(10, a - 79, w - 190, boxHeight);
    m_folderLabel->move(10, a - 54);
    m_folderBox->setGeometry(10, a - 39, w - 190, boxHeight);
    m_formatOptionsBar->setGeometry(w - 176, a - 80, kSideBarEdge, kSideBarEdge);
    m_folderBar->setGeometry(w - 176, a - 40, kSideBarEdge, kSideBarEdge);
    m_convertButton->move(w - 140, a - 80);
    update();
}

void MainWindow::postResize()
{
    QMetaObject::invokeMethod(
        this, [this] { layoutMainWindow(); }, Qt::QueuedConnection);
}

void MainWindow::setStatus(const QString& text)
{
    m_statusLabel->setText(text);
}

QString MainWindow::statusText() const
{
    return m_statusLabel->text();
}

void MainWindow::fillFormatBox()
{
    m_formatBox->clear();
    const auto& formats = AppRegistry().outputFormats();
    // Row 0 stays chosen when the saved format is not among the items.
    int chosen = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const QString& extension = formats[i].extension;
        if (extension.isEmpty())
            continue;
        if (extension == AppSettings().output.format)
            chosen = m_formatBox->count();
        // The registry index is kept as data since rows shift once an empty extension is skipped:
        // registry index 3 may sit at row 2.
        m_formatBox->addItem(OutputFormatLabel(extension, true), qlonglong(i));
    }
    if (m_formatBox->count() > 0)
        m_formatBox->setCurrentIndex(chosen);
}

void MainWindow::rememberOutputFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    // Folders are stored with a trailing slash, so "/a" and "/a/" become one entry of the history.
    const QString withSlash = folder.endsWith(u'/') ? folder : folder + u'/';
    QString& history = AppSettings().file.recentOutFolders;
    history = RememberedFolders(history, withSlash, AppSettings().advanced.outFoldersNumber);
}

void MainWindow::fillFolderBox()
{
    const Settings& settings = AppSettings();
    // With no history the box keeps its items, such as the empty first item added by startUp.
    if (settings.file.recentOutFolders.isEmpty())
        return;
    m_folderBox->clear();
    for (const QString& field :
        HistoryFields(settings.file.recentOutFolders, settings.advanced.outFoldersNumber)) {
        if (!field.isEmpty())
            m_folderBox->addItem(field);
    }
    const int row = m_folderBox->findText(AppJob().outputFolder, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Row 0 when the job's folder is not in the history.
    m_folderBox->setCurrentIndex(row >= 0 ? row : 0);
}

void MainWindow::onInputAdded(const QString& path, const QString& folderChoice, int generation)
{
    // Drops rows queued before a session reset.
    if (generation != m_sessionGeneration.load())
        return;
    new QTreeWidgetItem(m_fileList, {path});
    // The input's folder is adopted only while the folder box shows an empty text and the folder
    // can be remembered.
    if (!m_folderBox->currentText().isEmpty() || !IsRememberableFolder(folderChoice))
        return;
    rememberOutputFolder(folderChoice);
    AppJob().outputFolder = folderChoice.endsWith(u'/') ? folderChoice : folderChoice + u'/';
    fillFolderBox();
}

void MainWindow::storeGeometry(WindowSettings& window) const
{
    // A minimized window stores nothing; a maximized one stores only the flag, so the size and
    // place stay those of the last normal state.
    if (isMinimized())
        return;
    if (isMaximized()) {
        window.isMaximized = 1;
        return;
    }
    window.isMaximized = 0;
    window.width = width();
    window.height = height();
    window.x = x();
    window.y = y();
}

QAction* MainWindow::commandAction(int command) const
{
    // A linear search over the menu actions; null when no menu row has the command, as for
    // kSeparator.
    for (QAction* action : m_menuActions) {
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Returning without accept refuses a drag that carries no local file.
    if (DroppedFiles(event->mimeData()).isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = DroppedFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    handleDroppedPaths(paths);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Events reach the filter while the controls are still being made.
    if (!m_convertButton)
        return QMainWindow::eventFilter(watched, event);
    // Resize events are not consumed: the layout runs and the event still goes on.
    if (watched == m_host && event->type() == QEvent::Resize)
        layoutMainWindow();
    // A left double-click anywhere in the list, on a row or on empty space, runs Select Input
    // Folder and is consumed, so the list itself never sees it.
    if (watched == m_fileList->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        runCommand(kAddFolder);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
