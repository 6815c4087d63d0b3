/*
 * Tests the window that shows a running conversion. Its display helpers (path shortening,
 * character width, title, file and time lines, layout) are checked directly; whole runs then go
 * through RunConversionWindow on a shown owner widget. A WindowWatch timer looks for the owner's
 * progressWindow child every 2 ms and reads it through named children, so tests can act while the
 * run blocks the caller. The scripted requesters answer only the stop question and fail on any
 * other request. Each request() builds its job from the process-wide input list, job and settings.
 */
#include "gui/progress_window.h"

#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/settings_fields.h"
#include "gui/progress_window_p.h"
#include "gui/requesters.h"
#include "settings/language.h"
#include "tests/support/conversion_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// gtest uses a PrintTo overload for the value's type when it prints a failed comparison. A list
// prints each quoted text followed by a comma.
static void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << "{ ";
    for (const QString& text : list) {
        PrintTo(text, out);
        *out << ", ";
    }
    *out << "}";
}

using namespace std::chrono_literals;

namespace {

// argc and argv are static because QApplication keeps references to them for as long as it lives.
void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives as long as the process
}

// Answers the stop question from a script and records every question; any other
// requester is a failure.
class ScriptedRequesters : public Requesters
{
public:
    // Called with the window that asked. When it is unset, every question is answered No.
    std::function<bool(QWidget*)> answer;
    QStringList asked; // "title: text"

    void message(QWidget*, Icon, const QString& title, const QString& text) override
    {
        ADD_FAILURE() << "message " << title.toStdString() << ": " << text.toStdString();
    }
    // Records the question as title and text, then returns the script's answer.
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override
    {
        asked.append(title + QStringLiteral(": ") + text);
        return answer ? answer(parent) : false;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        ADD_FAILURE() << "openFile";
        return {};
    }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        ADD_FAILURE() << "openFiles";
        return {};
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        ADD_FAILURE() << "saveFile";
        return {};
    }
    QString folder(QWidget*, const QString&, const QString&) override
    {
        ADD_FAILURE() << "folder";
        return {};
    }
    std::optional<QColor> colour(QWidget*, const QColor&) override
    {
        ADD_FAILURE() << "colour";
        return std::nullopt;
    }
    std::optional<QFont> font(QWidget*, const QFont&) override
    {
        ADD_FAILURE() << "font";
        return std::nullopt;
    }
    bool openWithShell(const QUrl&) override
    {
        ADD_FAILURE() << "openWithShell";
        return false;
    }
};

// What the progress window shows at one moment.
struct WindowState
{
    QString title;
    QString fileLine;
    QString timeLine;
    bool timeLineShown = false;
    // The bar's vertical position, which depends on whether the time line is shown: 50 without it,
    // 60 with it.
    int barY = 0;
    int barValue = 0;
    int barMaximum = 0;
    bool okEnabled = false;
    Qt::WindowModality modality = Qt::NonModal;
    // Whether the owner widget stays enabled while the window is up.
    bool ownerEnabled = false;
    QRect geometry;
};

// Expects children named progressBar, timeLine, fileLine and okButton, and a parent widget.
WindowState StateOf(QWidget& window)
{
    const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    const auto* timeLine = window.findChild<QLabel*>(QStringLiteral("timeLine"));
    WindowState s;
    s.title = window.windowTitle();
    s.fileLine = window.findChild<QLabel*>(QStringLiteral("fileLine"))->text();
    s.timeLine = timeLine->text();
    s.timeLineShown = timeLine->isVisible();
    s.barY = bar->y();
    s.barValue = bar->value();
    s.barMaximum = bar->maximum();
    s.okEnabled = window.findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled();
    s.modality = window.windowModality();
    s.ownerEnabled = window.parentWidget()->isEnabled();
    s.geometry = window.geometry();
    return s;
}

// Calls `act` with the progress window every few milliseconds, on the window's thread,
// while a run is on screen.
class WindowWatch
{
public:
    // The owner is captured by reference and must outlive the watch. The timer stops when the
    // watch is destroyed.
    WindowWatch(QWidget& owner, std::function<void(QDialog&)> act)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&owner, act = std::move(act)] {
            if (auto* window = owner.findChild<QDialog*>(QStringLiteral("progressWindow")))
                act(*window);
        });
        m_timer.start(2);
    }

private:
    QTimer m_timer;
};

// Returns only file names, sorted by name, so they compare directly with Outputs().
QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The outputs of the first `count` files of a request(): f01.png ...
QStringList Outputs(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("f%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
    return names;
}

class ProgressWindowTest : public ::testing::Test
{
protected:
    // The application and language load once for the suite; the texts compared below come from
    // that language.
    static void SetUpTestSuite()
    {
        EnsureApplication();
        LoadLanguage();
    }

    // Installs the scripted requesters, keeping a raw pointer for the test while ownership passes
    // to SetRequesters. It also shows a 640x480 owner at 100,100, on which the progress window is
    // centred.
    void SetUp() override
    {
        PrepareConversionRecords();
        // The mask keeps each input's base name, so f01.cr2 comes out as f01.png.
        AppSettings().advanced.filenameMask = QStringLiteral("%filename%.%ext%");
        m_out = m_temp.makeFolder("out");
        auto scripted = std::make_unique<ScriptedRequesters>();
        m_requesters = scripted.get();
        SetRequesters(std::move(scripted));
        m_owner = std::make_unique<QWidget>();
        m_owner->setGeometry(100, 100, 640, 480);
        m_owner->show();
    }

    // Removes the owner, uninstalls the scripted requesters and resets the app records for the
    // next test.
    void TearDown() override
    {
        m_owner.reset();
        SetRequesters(nullptr);
        ResetAppRecords();
    }

    // A fresh output folder and a request for `files` small pictures named f01.cr2 ...,
    // converted to PNG, built as a starter builds it from the process-wide records.
    RunRequest request(int files, int workers)
    {
        // Clears the outputs, statuses and recorded questions, so each call starts clean even
        // inside one test's loop.
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        m_statuses.clear();
        m_requesters->asked.clear();
        AppInputList().clear();
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("in/f%1.cr2").arg(i + 1, 2, 10, QLatin1Char('0'));
            EXPECT_TRUE(AddInputFile(m_temp.write(name, MakeJpeg(8 + i, 4))));
        }
        ConversionJob& job = AppJob();
        job.outputFolder = m_out;
        job.outputExtension = QStringLiteral("png");
        // Fills the job's format fields from the settings before the request is built from the
        // job.
        FillRunFormat(job, AppSettings());
        RunRequest r;
        r.job = AppJob();
        r.settings = AppSettings();
        r.inputs = AppInputList().entries();
        r.workers = workers;
        return r;
    }

    // Runs the conversion under the owner and appends each status text it reports to m_statuses.
    ConversionResult run(RunRequest r)
    {
        return RunConversionWindow(
            m_owner.get(), std::move(r), [this](const QString& status) { m_statuses.append(status); });
    }

    TempFolder m_temp;
    QString m_out;
    std::unique_ptr<QWidget> m_owner;
    ScriptedRequesters* m_requesters = nullptr;
    QStringList m_statuses;
};

} // namespace

TEST(ProgressDisplay, ShortenPath)
{
    const QString path120 = QString(18, u'L') + QString(84, u'M') + QString(18, u'R');
    struct Case
    {
        QString text;
        int maxChars;
        QString expected;
    };
    // Each end keeps (maxChars - 3) / 2 characters and never fewer than one. So 40 gives 18 + 3 +
    // 18 = 39 characters, and 9 gives 3 a side.
    const Case cases[] = {
        {path120, 40, QString(18, u'L') + "..." + QString(18, u'R')},
        {path120, 120, path120},
        {"0123456789", 9, "012...789"},
        {"0123456789", 10, "0123456789"},
        // However small maxChars is, one character stays at each end.
        {"0123456789", 4, "0...9"},
        {"0123456789", 0, "0...9"},
        {"0123456789", -7, "0...9"},
        // A text that would not get shorter stays as it is.
        {"abcde", 1, "abcde"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.maxChars));
        EXPECT_EQ(ShortenPath(c.text, c.maxChars), c.expected);
    }
}

// The nine-character sample width is divided by 9 and rounded down: 63 gives 7, 98 gives 10 and 9
// gives 1.
TEST(ProgressDisplay, CharWidthFromTheNineCharacterSample)
{
    struct Case
    {
        int sampleWidth;
        int expected;
    };
    // Below 9 pixels nothing was measured: 7, never a division by zero.
    const Case cases[] = {{63, 7}, {90, 10}, {98, 10}, {9, 1}, {8, 7}, {0, 7}, {-3, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sampleWidth);
        EXPECT_EQ(CharWidthFromSample(c.sampleWidth), c.expected);
    }
}

TEST(ProgressDisplay, WhileTheRunGoesOn)
{
    LoadLanguage();
    const QString path120 = QStringLiteral("/") + QString(17, u'L') + QString(84, u'M') + QString(18, u'R');
    const QString shortened = QStringLiteral("/") + QString(17, u'L') + "..." + QString(18, u'R');
    struct Case
    {
        const char* label;
        int32_t files;
        int32_t processed;
        int64_t lastFileMs;
        QString name;
        int charWidth;
        const char* title;
        QString fileLine;
        std::optional<QString> timeLine; // none: the line keeps what it showed
        bool timeLineShown;
        int barY;
    };
    const QString photo = QStringLiteral("/in/a.cr2");
    // The time left counts the file in work. (10 - 4 + 1) files at 2000 ms is 14 s, and (5 - 2 +
    // 1) is 8 s. With 100000 files it is 100000 × 100000 ms, past 32 bits, shown with days.
    const Case cases[] = {
        {"the file in work counts", 10, 4, 2000, photo, 7, "Converting (4/10)", photo,
            "Time Remaining: 00:00:14", true, 60},
        {"four files: no time line", 4, 2, 2000, photo, 7, "Converting (2/4)", photo, std::nullopt, false,
            50},
        {"five files", 5, 2, 2000, photo, 7, "Converting (2/5)", photo, "Time Remaining: 00:00:08", true, 60},
        {"not measured: keeps Unknown", 10, 2, 0, photo, 7, "Converting (2/10)", photo, std::nullopt, true,
            60},
        {"64-bit product", 100000, 1, 100000, photo, 7, "Converting (1/100000)", photo,
            "Time Remaining: 115d:17:46:40", true, 60},
        {"too long at 7 pixels", 2, 1, 0, path120, 7, "Converting (1/2)", shortened, std::nullopt, false, 50},
        {"fits at 2 pixels", 2, 1, 0, path120, 2, "Converting (1/2)", path120, std::nullopt, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgressView view = ViewOfProgress(c.files, c.processed, c.name, c.lastFileMs, c.charWidth);
        EXPECT_EQ(view.title, QString::fromLatin1(c.title));
        EXPECT_EQ(view.fileLine, c.fileLine);
        EXPECT_EQ(view.timeLine, c.timeLine);
        EXPECT_EQ(view.bar, c.processed);
        // Runs of four files or fewer hide the time line and place the bar at 50 instead of 60. In
        // every case here the bar maximum is files + 1.
        const ProgressLayout layout = LayoutForFiles(c.files);
        EXPECT_EQ(layout.timeLineShown, c.timeLineShown);
        EXPECT_EQ(layout.barY, c.barY);
        EXPECT_EQ(layout.barMaximum, c.files + 1);
    }
}

// Each of the three ways to end a finished run closes the window with the same result, written
// files, status and final layout.
TEST_F(ProgressWindowTest, TwoFilesConvertedThenOkTheCloseBoxOrEscapeEndsIt)
{
    enum class Way
    {
        Ok,
        CloseBox,
        Escape,
    };
    for (const Way way : {Way::Ok, Way::CloseBox, Way::Escape}) {
        const char* const labels[] = {"OK", "close box", "Escape"};
        SCOPED_TRACE(labels[int(way)]);
        std::optional<WindowState> atEnd;
        // The first tick with OK enabled marks the end of the run. The state is captured once and
        // the window is then closed the chosen way.
        const WindowWatch watch(*m_owner, [&](QDialog& window) {
            const WindowState now = StateOf(window);
            if (!now.okEnabled || atEnd)
                return;
            atEnd = now;
            if (way == Way::Ok) {
                window.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            } else if (way == Way::CloseBox) {
                window.close();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &escape);
            }
        });
        const ConversionResult result = run(request(2, 1));

        ASSERT_TRUE(atEnd);
        EXPECT_EQ(atEnd->title, "Conversion complete (2/2)");
        EXPECT_EQ(atEnd->fileLine, "Files converted: 2 of 2");
        EXPECT_FALSE(atEnd->timeLineShown);
        EXPECT_EQ(atEnd->timeLine, "Time Remaining: 00:00:00");
        EXPECT_EQ(atEnd->barY, 50);
        // Two files end at value 3 of maximum 3, one past the file count.
        EXPECT_EQ(atEnd->barValue, 3);
        EXPECT_EQ(atEnd->barMaximum, 3);
        // Modal to its owner's window, which is not disabled for it, and centred on it.
        EXPECT_EQ(atEnd->modality, Qt::WindowModal);
        EXPECT_TRUE(atEnd->ownerEnabled);
        EXPECT_EQ(atEnd->geometry.size(), QSize(300, 130));
        EXPECT_EQ(atEnd->geometry.center(), m_owner->geometry().center());

        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(result.processed, 2);
        EXPECT_EQ(result.converted, 2);
        EXPECT_EQ(result.record.sequenceNumber, 3);
        EXPECT_EQ(EntriesOf(m_out), Outputs(2));
        EXPECT_EQ(m_statuses, QStringList{"Conversion complete"});
        EXPECT_TRUE(m_requesters->asked.isEmpty());
        // No progressWindow child remains on the owner after the run.
        EXPECT_EQ(m_owner->findChild<QDialog*>(QStringLiteral("progressWindow")), nullptr);
    }
}

TEST_F(ProgressWindowTest, StopQuestionPausesTheRunAndYesLetsOnlyTheFilesInWorkFinish)
{
    // The second file's report waits until the question is open, so the question always
    // comes while that file is in hand (with one worker, while the window shows 2/5).
    struct Case
    {
        const char* label;
        int workers;
        int files;
        bool yes;
        const char* titleAtQuestion; // or nullptr: whatever the window shows
        int converted; // -1: at least 2, fewer than all
        bool stopped;
    };
    // clang-format off
    const Case cases[] = {
        // label                    workers files  yes    title at the question  converted stopped
        { "one worker, stopped",    1,      5,     true,  "Converting (2/5)",    2,        true },
        { "four workers, stopped",  4,      16,    true,  nullptr,               -1,       true },
        { "one worker, goes on",    1,      5,     false, "Converting (2/5)",    5,        false },
        { "four workers, go on",    4,      8,     false, nullptr,               8,        false },
        // Let go at the last file, the run ends within the half second the question waits
        // for a further report: its Yes comes too late.
        { "ended while asked",      1,      2,     true,  "Converting (2/2)",    2,        false },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Shared under one mutex between the file reports and the question script. reported counts
        // reports, secondDone marks the arrival of the report for index 1, and released lets that
        // report continue.
        struct Hold
        {
            std::mutex lock;
            std::condition_variable changed;
            int reported = 0;
            bool secondDone = false;
            bool released = false;
        } hold;
        RunRequest r = request(c.files, c.workers);
        // Every report is counted. The report for index 1, the second file, blocks for up to 30 s
        // until the question script releases it, which pins the question to the time that file is
        // in hand.
        r.onFileDone = [&hold](const FileDone& file) {
            std::unique_lock lock(hold.lock);
            ++hold.reported;
            hold.changed.notify_all();
            if (file.index != 1)
                return;
            hold.secondDone = true;
            hold.changed.wait_for(lock, 30s, [&] { return hold.released; });
        };

        std::optional<WindowState> atQuestion;
        int reportedAtQuestion = -1;
        int reportedWhileAsked = -1;
        QStringList writtenWhileAsked;
        // Runs when the stop question opens. It records the window and the report count, releases
        // the second file's report, then waits up to 500 ms for any further report before
        // answering.
        m_requesters->answer = [&](QWidget* parent) {
            atQuestion = StateOf(*parent);
            std::unique_lock lock(hold.lock);
            reportedAtQuestion = hold.reported;
            hold.released = true;
            hold.changed.notify_all();
            // Let go while the question is open, the run reports and writes no further file.
            hold.changed.wait_for(lock, 500ms, [&] { return hold.reported != reportedAtQuestion; });
            reportedWhileAsked = hold.reported;
            lock.unlock();
            writtenWhileAsked = EntriesOf(m_out);
            return c.yes;
        };

        bool closed = false;
        std::optional<WindowState> atEnd;
        // Closing the window while the run goes on raises the stop question. This is done once:
        // after the second file's report has arrived, and, where a title is given, only while the
        // window shows it. Once OK is enabled, the final state is captured and the window closed.
        const WindowWatch watch(*m_owner, [&](QDialog& window) {
            const WindowState now = StateOf(window);
            if (now.okEnabled) {
                if (!atEnd) {
                    atEnd = now;
                    window.close();
                }
                return;
            }
            bool secondDone = false;
            {
                const std::lock_guard lock(hold.lock);
                secondDone = hold.secondDone;
            }
            if (!closed && secondDone && (!c.titleAtQuestion || now.title == c.titleAtQuestion)) {
                closed = true;
                window.close();
            }
        });
        const ConversionResult result = run(std::move(r));

        ASSERT_EQ(m_requesters->asked, QStringList{"Warning: Do you want to break the conversion?"});
        ASSERT_TRUE(atQuestion);
        ASSERT_TRUE(atEnd);
        EXPECT_FALSE(atQuestion->okEnabled);
        EXPECT_EQ(atQuestion->timeLineShown, c.files > 4);
        EXPECT_EQ(atQuestion->modality, Qt::WindowModal);
        EXPECT_TRUE(atQuestion->ownerEnabled);
        // Exactly two reports had arrived when the question opened, none came while it stayed
        // open, and the files on disk then were the first two outputs.
        EXPECT_EQ(reportedAtQuestion, 2);
        EXPECT_EQ(reportedWhileAsked, 2);
        EXPECT_EQ(writtenWhileAsked, Outputs(2));

        // Every file begun is finished and counted, none after; what was written is the
        // beginning of the list.
        EXPECT_EQ(result.stopped, c.stopped);
        EXPECT_EQ(result.converted, result.processed);
        EXPECT_EQ(EntriesOf(m_out), Outputs(result.converted));
        // For example, ( 2/5) after two of five files becomes the suffix of the final title.
        const QString counts = QStringLiteral(" (%1/%2)").arg(result.processed).arg(c.files);
        if (c.converted >= 0) {
            EXPECT_EQ(result.converted, c.converted);
        } else {
            EXPECT_GE(result.converted, 2);
            EXPECT_LT(result.converted, c.files);
        }
        if (c.stopped) {
            EXPECT_EQ(atEnd->title, "Conversion stopped" + counts);
            EXPECT_EQ(atEnd->fileLine, "Conversion stopped");
            EXPECT_EQ(m_statuses, QStringList{"Conversion stopped"});
        } else {
            EXPECT_EQ(atEnd->title, "Conversion complete" + counts);
            EXPECT_EQ(atEnd->fileLine, QStringLiteral("Files converted: %1 of %1").arg(c.files));
            EXPECT_EQ(m_statuses, QStringList{"Conversion complete"});
        }
    }
}
