/*
 * Runs work on a worker thread while the calling GUI thread keeps handling events, and checks the
 * modal dialog, the returned value, cancelling and failures. Because the run does not return until
 * the work ends, a step that must touch the dialog is queued with once_shown before the run
 * starts. The two threads take turns through atomics: the worker polls with wait_for, the GUI side
 * with QTest::qWaitFor, which handles events as it waits. Plain locals written by the queued step
 * are read only after the run has returned.
 */
#include "ui/common/progress_run.h"

#include "domain/errors.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace orvane::ui {
namespace {

// Waits on the worker for `ready`, which only the GUI thread sets: the wait
// ends in time only while that thread keeps handling its events.
bool wait_for(const std::function<bool()>& ready)
{
    // The limit turns a GUI thread that stopped handling events into a false return instead of a
    // test that hangs.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The lambda holds the flag by reference, so the flag must outlive the wait.
bool wait_for(const std::atomic<bool>& ready)
{
    return wait_for([&ready] { return ready.load(); });
}

// Does `step` on the GUI thread once the progress dialog is up.
void once_shown(const std::function<void(QDialog&)>& step)
{
    // The zero timer fires only once events are handled, which is inside the run that follows.
    // `step` is copied because the caller's function object may be gone by then; whatever it
    // captured by reference must still be alive.
    QTimer::singleShot(0, [step] {
        QDialog* dialog = nullptr;
        // A failed assertion here leaves only this lambda: `step` is skipped, and a worker waiting
        // for it runs into its own time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->objectName() == QStringLiteral("work_progress");
        }));
        step(*dialog);
    });
}

// Counts the progress dialogs shown while it lives.
class ShownDialogs : public QObject {
  public:
    ShownDialogs() { QApplication::instance()->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("work_progress")) {
            ++count;
        }
        // False passes the event on, so counting does not keep the dialog from being shown.
        return false;
    }
};

TEST(RunWithProgress, WorkThatEndsAtOnceShowsNoDialog)
{
    QWidget window;
    window.show();
    const ShownDialogs shown;
    EXPECT_EQ(
        run_with_progress(&window, {QStringLiteral("저장"), QStringLiteral("저장 중")}, [](Progress&) { return 3; }),
        3);
    EXPECT_EQ(shown.count, 0);
    std::atomic<bool> released{false};
    // The work is held for about 400 ms, long enough for the dialog to appear. The timer belongs
    // to the GUI thread, so the flag is set in time only if that thread handles events during the
    // run.
    QTimer::singleShot(400, [&] { released = true; });
    run_with_progress(&window, {QStringLiteral("저장"), QStringLiteral("저장 중")},
                      [&](Progress&) { wait_for(released); });
    EXPECT_EQ(shown.count, 1);
}

TEST(RunWithProgress, RunsOffTheGuiThreadWhileTheWindowKeepsHandlingEvents)
{
    QWidget window;
    window.show();
    std::atomic<bool> ticked{false};
    // Fires on the GUI thread during the run. If the run blocked that thread, wait_for would give
    // up and `waited` would be false.
    QTimer::singleShot(20, [&] { ticked = true; });
    const std::thread::id gui = std::this_thread::get_id();
    const auto [worker, waited] =
        run_with_progress(&window, {QStringLiteral("저장"), QStringLiteral("저장 중")}, [&](Progress&) {
            const bool saw_tick = wait_for(ticked);
            return std::pair(std::this_thread::get_id(), saw_tick);
        });
    EXPECT_NE(worker, gui);
    EXPECT_TRUE(waited);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RunWithProgress, ShowsTheCountAndOffersNoCancelWhereStoppingIsUnsafe)
{
    QWidget window;
    window.show();
    std::atomic<bool> seen{false};
    QString shown;
    // This and the next flag start at the opposite of the expected value, so a step that never ran
    // fails the test.
    bool had_cancel = true;
    bool stayed_after_escape = false;
    once_shown([&](QDialog& dialog) {
        auto* bar = dialog.findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        // The worker may advance after the dialog is already up, so the value has to be waited
        // for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 2; }));
        shown = bar->text();
        had_cancel = dialog.findChild<QPushButton*>() != nullptr;
        // Escape reaches a QDialog as reject(). Visibility is read before `seen` lets the work
        // end, since the dialog closes then anyway.
        dialog.reject();
        stayed_after_escape = dialog.isVisible();
        seen = true;
    });
    const int result =
        run_with_progress(&window, {QStringLiteral("복원"), QStringLiteral("복원 중")}, [&](Progress& progress) {
            progress.set_total(3);
            progress.advance(2);
            wait_for(seen);
            return 7;
        });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(shown, QStringLiteral("2 / 3"));
    EXPECT_FALSE(had_cancel);
    EXPECT_TRUE(stayed_after_escape);
}

TEST(RunWithProgress, CancelAsksTheWorkToStopAndItsFailureComesBackOnTheGuiThread)
{
    QWidget window;
    window.show();
    once_shown([](QDialog& dialog) {
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("취소"));
        cancel->click();
    });
    std::atomic<bool> never{false};
    // Polls for the cancel and then throws on the worker; the catch below shows that the same
    // error type and code reach the calling thread.
    const auto stop_when_told = [&](Progress& progress) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!progress.cancelled() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (progress.cancelled()) {
            throw domain::DomainError("statement_instructor_required");
        }
        wait_for(never);
    };
    try {
        run_with_progress(&window, {QStringLiteral("저장"), QStringLiteral("저장 중"), true}, stop_when_told);
        // Reached only if the run returns normally, for example because no cancel arrived within
        // the time limit.
        ADD_FAILURE() << "the failure did not come back";
    } catch (const domain::DomainError& error) {
        EXPECT_EQ(error.code(), "statement_instructor_required");
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Work of two steps: the dialog names the step running and counts the
// steps done; once the work is finishing, "취소" is off, the dialog says
// why, and a stop asked then is ignored.
TEST(RunWithProgress, NamesEachStepAndRefusesToStopOnceTheWorkIsFinishing)
{
    QWidget window;
    window.show();
    // `reached` goes from worker to GUI and `checked` from GUI to worker. The worker stops after
    // each step until the dialog has been read, so neither label can be replaced before it is
    // seen.
    std::atomic<int> reached{0};
    std::atomic<int> checked{0};
    QString first_label;
    QString finishing_label;
    QString finishing_count;
    bool cancel_enabled_while_finishing = true;
    once_shown([&](QDialog& dialog) {
        auto* label = dialog.findChild<QLabel*>();
        auto* bar = dialog.findChild<QProgressBar*>();
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_TRUE(label != nullptr && bar != nullptr && cancel != nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("파일을 읽는 중"); }));
        first_label = label->text();
        checked = 1;
        // The worker's store alone is not enough: the button is changed on the GUI side and may
        // follow later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reached.load() == 2 && !cancel->isEnabled(); }));
        finishing_label = label->text();
        finishing_count = bar->text();
        cancel_enabled_while_finishing = cancel->isEnabled();
        // Both ways to ask for a stop are tried before `checked` becomes 2, so stop_if_asked on
        // the worker runs after them.
        cancel->click();
        dialog.reject();
        checked = 2;
    });
    // The third field is false, yet the step above requires a cancel button: run_stoppable offers
    // one all the same.
    const ProgressTask task{QStringLiteral("복원"),
                            QStringLiteral("복원 중"),
                            false,
                            {QStringLiteral("파일을 읽는 중"), QStringLiteral("교체하는 중")}};
    const std::optional<int> result = run_stoppable(&window, task, [&](Progress& progress) {
        progress.begin_step(0, 2);
        reached = 1;
        EXPECT_TRUE(wait_for([&] { return checked.load() == 1; }));
        EXPECT_TRUE(progress.begin_finishing());
        progress.begin_step(1, 2);
        reached = 2;
        EXPECT_TRUE(wait_for([&] { return checked.load() == 2; }));
        // Would end the work without a result had either request counted; returning 5 shows that
        // both were ignored.
        progress.stop_if_asked();
        return 5;
    });
    EXPECT_EQ(result, 5);
    EXPECT_EQ(first_label, QStringLiteral("파일을 읽는 중"));
    EXPECT_TRUE(finishing_label.startsWith(QStringLiteral("교체하는 중\n")));
    EXPECT_TRUE(finishing_label.contains(QStringLiteral("멈출 수 없습니다")));
    // Beginning step index 1 of 2 means one step is done, hence "1 / 2".
    EXPECT_EQ(finishing_count, QStringLiteral("1 / 2"));
    EXPECT_FALSE(cancel_enabled_while_finishing);
}

// A stop the work honours comes back as an absent result, not a failure.
TEST(RunWithProgress, AStoppedWorkHasNoResult)
{
    QWidget window;
    window.show();
    once_shown([](QDialog& dialog) {
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    const std::optional<int> result =
        run_stoppable(&window, {QStringLiteral("저장"), QStringLiteral("저장 중")}, [](Progress& progress) {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < give_up) {
                // After the click this call does not come back to the loop, and the run yields
                // nullopt. Without a stop the loop ends after ten seconds and the 1 fails the
                // test.
                progress.stop_if_asked();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 1;
        });
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace orvane::ui
