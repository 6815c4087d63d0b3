#include "gui/progress_window.h"

#include "core/fill_template.h"
#include "gui/progress_window_p.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

// How often the window reads the run's snapshot.
constexpr int kPollMs = 15;

QString ProgressTitle(const QString& head, int32_t processed, int32_t files)
{
    return head + u' '
        + FillTemplate(Text("Msg", "Progress"), QString::number(processed), QString::number(files));
}

QString TimeRemaining(const QString& value)
{
    return FillTemplate(Text("Dialog", "Time Remaining"), value);
}

// The progress window of one run. The run starts with the window; closing it while the run
// goes on asks whether to stop, with the run paused; after the end OK or a close returns.
class ProgressWindow : public QDialog
{
public:
    ProgressWindow(QWidget* owner, RunRequest request, const std::function<void(const QString&)>& setStatus)
        : QDialog(owner)
        , m_files(int32_t(request.inputs.size()))
        , m_run(std::move(request))
        , m_setStatus(setStatus)
    {
        setObjectName(QStringLiteral("progressWindow"));
        setWindowTitle(Text("Dialog", "Convert Progress"));
        setWindowModality(Qt::WindowModal);
        setFixedSize(300, 130);

        const ProgressLayout layout = LayoutForFiles(m_files);
        m_fileLine = new QLabel(this);
        m_fileLine->setObjectName(QStringLiteral("fileLine"));
        m_fileLine->setGeometry(10, 13, kProgressLineWidth, 20);
        m_timeLine = new QLabel(TimeRemaining(Text("Dialog", "Time Unknown")), this);
        m_timeLine->setObjectName(QStringLiteral("timeLine"));
        m_timeLine->setGeometry(10, 33, kProgressLineWidth, 20);
        m_timeLine->setVisible(layout.timeLineShown);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("progressBar"));
        m_bar->setGeometry(10, layout.barY, kProgressLineWidth, 20);
        m_bar->setRange(0, layout.barMaximum);
        m_bar->setValue(0);
        m_bar->setTextVisible(false);
        m_ok = new QPushButton(Text("Dialog", "OK"), this);
        m_ok->setObjectName(QStringLiteral("okButton"));
        m_ok->setGeometry(110, 95, 80, 25);
        m_ok->setDefault(true);
        m_ok->setEnabled(false);
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

        m_charWidth = CharWidthFromSample(
            QFontMetrics(font()).horizontalAdvance(QString::fromUtf16(kCharWidthSample)));

        // Centred on the owner's window, or on the screen without one.
        QRect area;
        if (owner)
            area = owner->window()->geometry();
        else if (QScreen* screen = this->screen())
            area = screen->availableGeometry();
        QRect placed(QPoint(), size());
        placed.moveCenter(area.center());
        setGeometry(placed);

        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, &ProgressWindow::poll);
        m_run.start();
        m_poll.start();
    }

    ConversionResult result() const { return m_result; }

    // Escape, the close box and close(): a question while the run goes on, else the end.
    void reject() override
    {
        if (m_ended)
            QDialog::reject();
        else
            askToStop();
    }

private:
    void poll()
    {
        const ProgressSnapshot now = m_run.snapshot();
        if (now.finished) {
            finish();
            return;
        }
        if (now.processed <= m_shown)
            return;
        m_shown = now.processed;
        display(ViewOfProgress(m_files, now.processed, now.currentName, now.lastFileMs, m_charWidth));
    }

    void finish()
    {
        m_poll.stop();
        m_run.wait();
        const ProgressSnapshot end = m_run.snapshot();
        m_ended = true;
        m_result = {m_stopped, end.processed, end.resultCount, m_run.job()};
        if (m_setStatus)
            m_setStatus(Text("Msg", m_stopped ? "Conversion is not complete" : "Conversion complete"));
        display(ViewOfEnd(m_files, end.processed, end.resultCount, m_stopped));
        m_ok->setEnabled(true);
        m_ok->setFocus();
    }

    // The run is paused while the question is open, so that nothing goes on behind it. On
    // Yes the stop is asked before the run is let go, so that no file is begun after the
    // answer; the files in work finish and are counted. A run that ended meanwhile keeps
    // its real result.
    void askToStop()
    {
        if (m_asking)
            return;
        m_asking = true;
        m_poll.stop();
        m_run.pause();
        const bool yes
            = AppRequesters().askYesNo(this, Text("Msg", "Warning"), Text("Msg", "Ask break conversion"));
        if (yes && !m_run.snapshot().finished) {
            m_stopped = true;
            m_run.requestStop();
        }
        m_run.resume();
        m_asking = false;
        m_poll.start();
    }

    void display(const ProgressView& view)
    {
        setWindowTitle(view.title);
        m_fileLine->setText(view.fileLine);
        if (view.timeLine)
            m_timeLine->setText(*view.timeLine);
        if (view.bar)
            m_bar->setValue(*view.bar);
    }

    const int32_t m_files;
    ConversionRun m_run;
    const std::function<void(const QString&)>& m_setStatus;
    QLabel* m_fileLine = nullptr;
    QLabel* m_timeLine = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_ok = nullptr;
    QTimer m_poll;
    int m_charWidth = 7;
    int32_t m_shown = 0; // the largest `processed` shown
    bool m_asking = false;
    bool m_stopped = false; // the user answered Yes while the run went on
    bool m_ended = false;
    ConversionResult m_result;
};

} // namespace

ProgressLayout LayoutForFiles(int32_t files)
{
    const bool timeLine = files > 4;
    return {timeLine, timeLine ? 60 : 50, files + 1};
}

int CharWidthFromSample(int sampleWidth)
{
    const int width = sampleWidth / 9;
    return width >= 1 ? width : 7;
}

ProgressView ViewOfProgress(
    int32_t files, int32_t processed, const QString& currentName, int64_t lastFileMs, int charWidth)
{
    ProgressView view;
    view.title = ProgressTitle(Text("Dialog", "Convert Progress"), processed, files);
    charWidth = std::max(charWidth, 1);
    view.fileLine = currentName.size() * charWidth > kProgressLineWidth
        ? ShortenPath(currentName, kProgressLineWidth / charWidth)
        : currentName;
    if (LayoutForFiles(files).timeLineShown && lastFileMs != 0)
        view.timeLine = TimeRemaining(FormatDuration(TimeLeftMs(files, processed, lastFileMs)));
    view.bar = processed;
    return view;
}

ProgressView ViewOfEnd(int32_t files, int32_t processed, int32_t converted, bool stopped)
{
    ProgressView view;
    if (stopped) {
        const QString head = Text("Msg", "Conversion is not complete");
        view.title = ProgressTitle(head, processed, files);
        view.fileLine = head;
        return view;
    }
    view.title = ProgressTitle(Text("Msg", "Conversion complete"), processed, files);
    view.fileLine
        = FillTemplate(Text("Msg", "Files converted"), QString::number(converted), QString::number(files));
    view.timeLine = TimeRemaining(FormatDuration(0));
    view.bar = files + 1;
    return view;
}

ConversionResult RunConversionWindow(
    QWidget* owner, RunRequest request, const std::function<void(const QString&)>& setStatus)
{
    ConversionResult result;
    {
        ProgressWindow window(owner, std::move(request), setStatus);
        window.exec();
        result = window.result();
    }
    if (owner) {
        owner->activateWindow();
        owner->setFocus();
    }
    return result;
}

QString ShortenPath(const QString& text, int maxChars)
{
    // At least one character stays at each end, however small maxChars is; a text that
    // would not get shorter is left as it is.
    const qsizetype keep = std::max(1, (maxChars - 3) / 2);
    if (text.size() <= maxChars || text.size() <= 2 * keep + 3)
        return text;
    return text.left(keep) + QStringLiteral("...") + text.right(keep);
}
