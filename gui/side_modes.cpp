/*
 * Runs the two command-line side modes: the uninstall window and the documentation screenshot.
 * RunUninstallPage builds a fixed-size dialog with a ticked box and a default button, centres it
 * on the primary screen and blocks in exec until it ends. For the screenshot, ScreenshotFolder
 * resolves the target folder. RunScreenshotMode then builds the main window, fills it with
 * ScreenshotSampleNames and lets it settle. It captures the window with WindowPicture, draws the
 * address with AddressedPicture, and saves the full picture and a thumbnail sized by
 * ThumbnailSize.
 */
#include "gui/side_modes.h"

#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/platform_paths.h"
#include "core/vendor.h"
#include "gui/main_window.h"
#include "gui/requesters.h"
#include "gui/themes.h"
#include "settings/language.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cmath>

namespace {

// The names of the sample rows, without their extensions.
// clang-format off
constexpr const char* kSampleNames[] = {
    "/images/pic0102.",      "/images/picture_a.",    "/images/picture_b.",
    "/images/spring.",       "/images/layout-haus.",  "/images/summer.",
    "/images/winter.",       "/images/tarnwick.",     "/images/layout-haus.",
    "/images/picture_0001.", "/images/picture_0002.", "/images/picture_0003.",
    "/images/summer.",       "/images/winter.",       "/images/picture_0004.",
};
// clang-format on
constexpr char kSampleOutputFolder[] = "/converted/";
// The extension whose output format is selected in the format box.
constexpr char kSampleFormat[] = "jpg";
constexpr QPoint kWindowPlace{400, 400};
constexpr QSize kWindowInnerSize{520, 320};
// How long the window is left to lay out and paint before it is captured.
constexpr int kSettleMs = 500;
constexpr int kThumbnailWidth = 180;
constexpr int kJpegQuality = 90;
// Where the address goes: its right end and its top, from the right and bottom edges.
constexpr int kAddressRightGap = 35;
constexpr int kAddressTopAboveBottom = 26;

// The whole window, frame included where the window system draws one.
QImage WindowPicture(QWidget& window)
{
    // When the frame is larger than the widget, the window system draws a frame that grab() would
    // leave out. The screen is grabbed instead: window id 0 stands for the whole screen, cut to
    // the frame rectangle.
    const QRect frame = window.frameGeometry();
    if (frame.size() != window.size()) {
        if (QScreen* screen = window.screen()) {
            const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            if (!shot.isNull())
                return shot.toImage();
        }
    }
    // Used for a frameless window, a missing screen or a failed screen grab; it gives only the
    // widget's own contents.
    return window.grab().toImage();
}

} // namespace

void RunUninstallPage()
{
    QDialog page;
    page.setObjectName(QStringLiteral("uninstallPage"));
    page.setWindowTitle(Text("Uninstall", "Title"));
    page.setFixedSize(300, 100);
    auto* visit = new QCheckBox(Text("Uninstall", "Uninstall Text"), &page);
    visit->setObjectName(QStringLiteral("visitBox"));
    visit->setGeometry(30, 20, 250, 20);
    visit->setChecked(true);
    auto* next = new QPushButton(Text("Uninstall", "Next"), &page);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setGeometry(200, 60, 80, 25);
    next->setDefault(true);
    // The lambda holds the dialog by reference. It can only run while exec is on the stack, so the
    // reference stays valid.
    QObject::connect(next, &QPushButton::clicked, &page, [&page, visit] {
        if (visit->isChecked())
            AppRequesters().openWithShell(QUrl(QString::fromUtf8(vendor::kUninstallAddress)));
        // Whether the shell opened the page is not checked; the dialog closes either way.
        page.accept();
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // A rectangle of the dialog's size, centred on the screen's available area, gives the
        // top-left corner. With no primary screen, the dialog keeps its default place.
        QRect placed(QPoint(), page.size());
        placed.moveCenter(screen->availableGeometry().center());
        page.move(placed.topLeft());
    }
    page.exec();
}

QString ScreenshotFolder(const QString& argument)
{
    // An empty argument falls back to the job's program folder, then to ProgramFolder. A relative
    // result is resolved against the working folder: "shots" run from /home/u gives
    // "/home/u/shots/".
    QString folder = argument.isEmpty() ? AppJob().programFolder : argument;
    if (folder.isEmpty())
        folder = ProgramFolder();
    folder = QDir::current().absoluteFilePath(folder);
    // The trailing slash lets callers append file names directly.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QStringList ScreenshotSampleNames()
{
    const QStringList& families = InputFamilies();
    QStringList names;
    // Each name gets an extension drawn at random from the input families, so repeated base names
    // may end differently. With no families, the names end in the bare dot.
    for (const char* name : kSampleNames) {
        const QString extension = families.isEmpty()
            ? QString()
            : families[qsizetype(QRandomGenerator::global()->bounded(int(families.size())))];
        names.append(QString::fromLatin1(name) + extension);
    }
    return names;
}

QSize ThumbnailSize(QSize size)
{
    // A size with no area gives an empty size.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // 536 x 400 gives 180 * 400 / 536 = 134.33, rounded to 134. A very wide picture such as 10000
    // x 20 gives 0.36, which rounds to 0 and is raised to 1.
    const double height = std::round(double(kThumbnailWidth) * size.height() / size.width());
    return {kThumbnailWidth, std::max(1, int(height))};
}

QImage AddressedPicture(QImage picture)
{
    // RGB32 gives an opaque image that QPainter can draw into, whatever format the capture had.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QString address = QString::fromUtf8(vendor::kWebAddress);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleStrategy(QFont::PreferAntialias);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    // The text ends kAddressRightGap pixels from the right edge. drawText takes a baseline, so the
    // ascent is added to put the text's top kAddressTopAboveBottom pixels above the bottom.
    const int left = picture.width() - kAddressRightGap - metrics.horizontalAdvance(address);
    const int top = picture.height() - kAddressTopAboveBottom;
    painter.drawText(left, top + metrics.ascent(), address);
    return picture;
}

QString RunScreenshotMode(const QString& folder)
{
    // Nothing is built or written unless the folder exists.
    if (!QFileInfo(folder).isDir())
        return {};
    const QStringList names = ScreenshotSampleNames();

    // The theme icons as start-up applies them (of the default theme: the configuration
    // is not read), before the window is built.
    ApplyConfiguredTheme();
    MainWindow window;
    // startUp runs before the window is sized and placed. processEvents lets the resize, move and
    // activation take effect before any rows are added.
    window.startUp();
    window.resize(kWindowInnerSize);
    window.move(kWindowPlace);
    window.activateWindow();
    QCoreApplication::processEvents();

    QTreeWidget* list = window.fileList();
    for (const QString& name : names)
        new QTreeWidgetItem(list, {name});
    // Scrolling to row 5 and then to row 11 leaves the view positioned with row 11 visible.
    list->scrollToItem(list->topLevelItem(5));
    list->scrollToItem(list->topLevelItem(11));
    // The JPG row, where the registry keeps it.
    const auto& formats = AppRegistry().outputFormats();
    // The item data holds an index into the registry's output formats, not the row. Each index is
    // range-checked before use, and the last matching row wins.
    for (int row = 0; row < window.formatBox()->count(); ++row) {
        const qsizetype index = window.formatBox()->itemData(row).toLongLong();
        if (index >= 0 && index < qsizetype(formats.size())
            && formats[std::size_t(index)].extension == QLatin1String(kSampleFormat))
            window.formatBox()->setCurrentIndex(row);
    }
    window.folderBox()->addItem(QString::fromLatin1(kSampleOutputFolder));
    // The sample folder is added last and selected.
    window.folderBox()->setCurrentIndex(window.folderBox()->count() - 1);
    window.formatBox()->setFocus();
    window.folderBox()->setFocus();
    // Focus ends on the Convert button.
    window.convertButton()->setFocus();

    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    // The wait ends after kSettleMs, or earlier when the last window closes.
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &settle, &QEventLoop::quit);
    settle.exec();

    const QImage picture = AddressedPicture(WindowPicture(window));
    const QString full = folder + QStringLiteral("pixwright1.jpg");
    // On a failed save, the path that could not be written is returned and the thumbnail is not
    // attempted.
    if (!picture.save(full, "JPG", kJpegQuality))
        return full;
    const QString small = folder + QStringLiteral("pixwright1x.jpg");
    const QImage thumbnail = picture.scaled(
        ThumbnailSize(picture.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!thumbnail.save(small, "JPG", kJpegQuality))
        return small;
    return {};
}
