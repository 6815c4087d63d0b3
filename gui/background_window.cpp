/*
 * Runs a worker body on a BackgroundRun while a small window-modal dialog with one progress bar
 * polls it every 15 ms from a local event loop. The dialog's close callback and the poll handler
 * share local flags: `asking` guards the stop question against re-entry, and `ended` marks that
 * the thread has finished, so that a later close just leaves the loop. The function returns only
 * after the loop exits and the thread has been waited for.
 */
#include "gui/background_window.h"

#include "core/background_run.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

namespace {

// How often the window reads the thread's progress and how long it shows the final state.
constexpr int kPollMs = 15;
constexpr int kLingerMs = 700;

// A small window whose close requests (the close box, Escape) go to `onClose` instead.
class BackgroundDialog : public QDialog
{
public:
    BackgroundDialog(QWidget* owner, std::function<void()> onClose)
        : QDialog(owner)
        , m_onClose(std::move(onClose))
    { }

    // Escape calls reject(). Routing it to the callback keeps the dialog from closing itself while
    // the thread runs.
    void reject() override { m_onClose(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The close event is ignored, so only the callback's loop.quit ends the window.
        event->ignore();
        m_onClose();
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

BackgroundWindowEnd RunBackgroundWindow(QWidget* owner, const BackgroundWindowTexts& texts, int maximum,
    JobProgress& progress, std::function<void()> body,
    const std::function<void(const BackgroundWindowEnd&)>& onEnd)
{
    BackgroundRun run(progress);
    BackgroundWindowEnd end;
    bool asking = false;
    bool ended = false;
    QEventLoop loop;
    QTimer poll;

    BackgroundDialog dialog(owner, [&] {
        if (ended) {
            loop.quit();
            return;
        }
        // While the question is shown, further close requests are dropped. The thread is paused
        // and polling stopped before asking, and both resume after either answer. A Yes only
        // requests a stop, so the thread still ends through the normal finished path of the poll.
        if (asking)
            return;
        asking = true;
        poll.stop();
        run.pause();
        const bool stop = AppRequesters().askYesNo(
            &dialog, Text(QStringLiteral("Msg"), QStringLiteral("Warning")), texts.stopQuestion);
        if (stop) {
            end.stopped = true;
            run.requestStop();
        }
        run.resume();
        asking = false;
        poll.start(kPollMs);
    });
    dialog.setWindowTitle(texts.title);
    dialog.setFixedSize(300, 40);
    dialog.setWindowModality(Qt::WindowModal);
    auto* bar = new QProgressBar(&dialog);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setGeometry(10, 10, 280, 20);
    bar->setTextVisible(false);
    bar->setRange(0, 1);
    bar->setValue(0);
    if (owner)
        dialog.move(owner->window()->geometry().center() - dialog.rect().center());
    dialog.show();

    // A thread with nothing to do still gets a bar with a range.
    bar->setRange(0, std::max(maximum, 1));
    run.start(std::move(body));

    int shown = 0;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        const ProgressSnapshot now = run.snapshot();
        if (!now.finished) {
            // The bar only moves forward and is clamped to its maximum, so a thread that reports
            // more than `maximum` items leaves it full.
            if (now.processed > shown) {
                shown = now.processed;
                bar->setValue(std::min(shown, bar->maximum()));
            }
            return;
        }
        poll.stop();
        ended = true;
        // The thread is joined before the final snapshot is taken, so the counts handed to onEnd
        // are final.
        run.wait();
        // The rows the thread queued are shown before the window reports its count.
        if (owner)
            QCoreApplication::sendPostedEvents(owner, QEvent::MetaCall);
        end.progress = run.snapshot();
        if (onEnd)
            onEnd(end);
        if (!end.stopped)
            bar->setValue(bar->maximum());
        // The loop quits kLingerMs later, unless a close request quits it sooner.
        QTimer::singleShot(kLingerMs, &loop, &QEventLoop::quit);
    });
    poll.start(kPollMs);
    loop.exec();

    // This wait runs again after the loop. On the normal path the thread was already joined in the
    // poll handler.
    run.wait();
    if (owner)
        QCoreApplication::sendPostedEvents(owner, QEvent::MetaCall);
    dialog.hide();
    if (owner)
        owner->activateWindow();
    return end;
}
