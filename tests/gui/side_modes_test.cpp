/*
 * Drives the about box, the uninstall page and screenshot mode through their entry points and
 * checks what a user or a caller would see. The about box test opens the box with a command and
 * compares each control's geometry and label text against a table. It then clicks both links and
 * closes the box in four ways, reopening it whenever the previous way deleted it. The uninstall
 * test queues a zero-delay timer before RunUninstallPage, so the timer acts on the page while that
 * call is still running. The screenshot tests check thumbnail arithmetic and folder paths
 * directly, find the drawn address by scanning dark pixels, and run the program as a separate
 * process with -T.
 */
#include "core/vendor.h"
#include "gui/about_box.h"
#include "gui/command_table.h"
#include "gui/side_modes.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/process_runner.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Returns the first visible top-level widget with this object name, or nullptr. Hidden widgets are
// skipped, so a dialog that was closed but not yet deleted no longer counts as open.
QWidget* Named(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == name)
            return top;
    }
    return nullptr;
}

} // namespace

TEST_F(WindowTest, AboutBoxShowsTheProductAndItsLinks)
{
    MainWindow& w = start();
    w.runCommand(kAbout);
    auto* box = qobject_cast<QDialog*>(Named("aboutBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "About...");
    EXPECT_EQ(box->size(), QSize(360, 310));
    // The box is window-modal over the main window, not application-modal.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &w);
    struct Place
    {
        const char* name;
        QRect place;
        QString text; // of a label, or empty
    };
    // Geometry is relative to the box. The 96 pixel logo at x 132 is centred in the 360 wide box
    // ((360 - 96) / 2 = 132), and the 80 wide OK button at x 140 is centred the same way.
    const Place places[] = {
        {"logo", {132, 10, 96, 96}, {}},
        {"titleLine", {30, 120, 300, 20}, "Tarnwick Pixelwright 1.6"},
        {"copyrightLine", {30, 140, 300, 20}, vendor::kNotice},
        {"frame", {20, 160, 320, 100}, {}},
        {"webLabel", {50, 170, 60, 20}, "Web:"},
        {"webLink", {110, 170, 210, 20}, {}},
        {"mailLabel", {50, 190, 50, 20}, "E-mail:"},
        {"mailLink", {110, 190, 210, 20}, {}},
        {"okButton", {140, 270, 80, 25}, {}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const QWidget* control = box->findChild<QWidget*>(p.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), p.place);
        // Only entries with text are labels whose text is compared; an empty text skips the check.
        if (!p.text.isEmpty()) {
            EXPECT_EQ(qobject_cast<const QLabel*>(control)->text(), p.text);
        }
    }
    // The logo label must hold a picture, and the web link is rich text styled blue.
    EXPECT_FALSE(box->findChild<QLabel*>("logo")->pixmap().isNull());
    EXPECT_TRUE(box->findChild<QLabel*>("webLink")->text().contains("color:#0000ff"));

    // A click on the first letters of each link.
    for (const char* link : {"webLink", "mailLink"}) {
        QLabel* label = box->findChild<QLabel*>(link);
        // x 4 lands on the link's first letters, halfway down the label; press and release are
        // sent separately to make one click.
        const QPoint at(4, label->height() / 2);
        QTest::mousePress(label, Qt::LeftButton, {}, at);
        QTest::mouseRelease(label, Qt::LeftButton, {}, at);
    }
    // The two clicks must each add one address to requesters->opened, in click order: the homepage
    // first, then the support mail with a mailto: scheme.
    ASSERT_EQ(requesters->opened.size(), 2u);
    EXPECT_EQ(requesters->opened[0].toString(), vendor::kHomepageAddress);
    EXPECT_EQ(requesters->opened[1].toString(), QStringLiteral("mailto:") + vendor::kSupportMail);

    // Every way out closes it, and the main window takes input again.
    const std::function<void(QDialog*)> ways[] = {
        [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); },
        [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton); },
        [](QDialog* d) { d->close(); },
    };
    // Counts the ways so that a failure names which one it was.
    int way = 0;
    for (const auto& close : ways) {
        SCOPED_TRACE(way++);
        // Each way is expected to delete the box and box is cleared at the end of the loop, so
        // every way after the first opens a fresh box.
        if (!box) {
            w.runCommand(kAbout);
            box = qobject_cast<QDialog*>(Named("aboutBox"));
        }
        ASSERT_NE(box, nullptr);
        const QPointer<QDialog> alive(box);
        close(box);
        // Closing is expected to schedule the box's deletion. Sending the posted DeferredDelete
        // events carries it out now, so the QPointer shows whether the box is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(Named("aboutBox"), nullptr);
        // The main window must accept input again after each close.
        EXPECT_TRUE(w.isEnabled());
        box = nullptr;
    }
}

TEST_F(WindowTest, UninstallPageOpensTheUninstallPageOnlyWhenTicked)
{
    struct Case
    {
        const char* label;
        bool ticked;
        bool next; // "Next", or else the close box
        bool opened;
    };
    const Case cases[] = {
        {"ticked, Next", true, true, true},
        {"cleared, Next", false, true, false},
        {"ticked, closed", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared so that each case counts only the addresses opened by its own run.
        requesters->opened.clear();
        bool seen = false;
        // The timer fires inside RunUninstallPage, which must run an event loop while the page is
        // up. If the page is not found, the lambda returns early, seen stays false and the case
        // fails. The page starts ticked, then gets the case's tick before it is left by Next or by
        // closing.
        QTimer::singleShot(0, [&] {
            QWidget* page = Named("uninstallPage");
            if (!page)
                return;
            seen = true;
            EXPECT_EQ(page->windowTitle(), "Uninstall");
            EXPECT_EQ(page->size(), QSize(300, 100));
            auto* box = page->findChild<QCheckBox*>("visitBox");
            EXPECT_TRUE(box->isChecked());
            EXPECT_EQ(box->text(), "Full Uninstall - Visit Uninstall Center");
            EXPECT_EQ(box->geometry(), QRect(30, 20, 250, 20));
            auto* next = page->findChild<QPushButton*>("nextButton");
            EXPECT_EQ(next->geometry(), QRect(200, 60, 80, 25));
            box->setChecked(c.ticked);
            if (c.next)
                QTest::mouseClick(next, Qt::LeftButton);
            else
                page->close();
        });
        RunUninstallPage();
        EXPECT_TRUE(seen);
        // Only ticked plus Next opens an address; closing the page with the box ticked opens
        // nothing.
        EXPECT_EQ(requesters->opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(requesters->opened[0].toString(), "https://www.tarnwick.example/pixelwright/uninstall.html");
        }
    }
}

// The width becomes 180 and the height scales by 180 / width, rounded to nearest. 400 * 180 / 536
// = 134.3 gives 134, 320 * 180 / 520 = 110.8 gives 111, and 1 * 180 / 360 = 0.5 gives 1. Smaller
// pictures are enlarged (90 x 45 to 180 x 90), and a 0 x 0 picture gives an invalid QSize.
TEST(ScreenshotMode, ThumbnailsAre180WideWithTheHeightRounded)
{
    struct Case
    {
        QSize picture;
        QSize thumbnail;
    };
    const Case cases[] = {
        {{536, 400}, {180, 134}}, {{520, 320}, {180, 111}}, {{360, 1}, {180, 1}}, {{90, 45}, {180, 90}},
        {{0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << " x " << c.picture.height());
        EXPECT_EQ(ThumbnailSize(c.picture), c.thumbnail);
    }
    // An absolute path is kept and a relative one is resolved against the current directory; the
    // result ends with a slash, even for an empty path.
    EXPECT_EQ(ScreenshotFolder("/some/where"), "/some/where/");
    EXPECT_EQ(ScreenshotFolder("shots"), QDir::currentPath() + "/shots/");
    EXPECT_TRUE(ScreenshotFolder(QString()).endsWith(u'/'));
    const QStringList names = ScreenshotSampleNames();
    ASSERT_EQ(names.size(), 15);
    EXPECT_EQ(names[0], "/images/pic0102.raw");
    EXPECT_EQ(names[14], "/images/picture_0004.raw");
}

TEST(ScreenshotMode, TheAddressEndsThirtyFivePixelsFromTheRightAndStartsTwentySixAboveTheBottom)
{
    // Drawing text needs a Qt application object, and this plain test has no fixture to create
    // one.
    EnsureApplication();
    QImage white(536, 400, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage drawn = AddressedPicture(white);
    // Grows to the bounding box of every pixel darker than mid-grey (gray below 128) on the white
    // picture.
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qGray(drawn.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(ink.isNull());
    // The letters' ink lies within the text's box, whose right end and top are placed.
    EXPECT_LE(ink.right(), 536 - 35);
    // The text's box ends 35 pixels from the right edge (536 - 35 = 501). Four pixels of slack let
    // the last letter's ink stop short of the box's end. The top lies no higher than 400 - 26 =
    // 374, and the bottom stays within the picture.
    EXPECT_GE(ink.right(), 536 - 35 - 4);
    EXPECT_GE(ink.top(), 400 - 26);
    EXPECT_LE(ink.bottom(), 400 - 1);
    EXPECT_GT(ink.width(), 60); // the whole address, not a letter
}

TEST(ScreenshotMode, PicturesOfTheWindowAndNothingForAMissingFolder)
{
    const TempFolder temp;
    // The final check compares this config.ini byte for byte, so the run must leave the file
    // untouched.
    const QString config = temp.makeFolder("config");
    const QString configFile = temp.write("config/Tarnwick/pixwright/config.ini",
        "[General]\r\nCFG = 19\r\nUpdate Range = 0\r\nUpdate Date = 0\r\n");
    RunOptions options;
    options.configFolder = config;
    options.environment = {{"PIXWRIGHT_UPDATE_ADDRESS", "127.0.0.1:9"}};

    const QString shots = temp.makeFolder("shots");
    // -T takes the shots folder; the run must exit 0 and print nothing on either stream.
    const RunResult run = RunPixwright({"-T", shots}, options);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The file names are appended directly, so the check relies on makeFolder returning a path
    // that ends with a slash.
    const QImage picture(shots + "pixwright1.jpg");
    const QImage thumbnail(shots + "pixwright1x.jpg");
    ASSERT_FALSE(picture.isNull());
    ASSERT_FALSE(thumbnail.isNull());
    // The inner size, and a frame where the platform reports one.
    EXPECT_GE(picture.width(), 520);
    EXPECT_GE(picture.height(), 320);
    EXPECT_LE(picture.width(), 540);
    EXPECT_LE(picture.height(), 360);
    EXPECT_EQ(thumbnail.size(), ThumbnailSize(picture.size()));
    EXPECT_EQ(ReadFileBytes(configFile), "[General]\r\nCFG = 19\r\nUpdate Range = 0\r\nUpdate Date = 0\r\n");

    // A -T folder that does not exist is not created and is no error, and the config folder must
    // still hold only the folder the test wrote.
    const RunResult missing = RunPixwright({"-T", temp.file("gone")}, options);
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "");
    EXPECT_FALSE(QFileInfo::exists(temp.file("gone")));
    EXPECT_EQ(QDir(config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Tarnwick"});
}
