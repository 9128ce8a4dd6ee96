#pragma once

// Long work run on a worker while a modal dialog shows how far it has come
// and the window keeps repainting; its result, or its failure, comes back
// on the GUI thread as if the work had run there.

#include "common/parallel.h"
#include "common/progress.h"

#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QWidget;

namespace orvane::ui {

struct ProgressTask {
    QString title;
    // What is being done, shown above the count.
    QString label;
    // Whether the dialog offers "취소": only for work that looks at
    // Progress::cancelled() where stopping leaves nothing half done.
    bool cancellable = false;
    // What each step of work made of steps does (Progress::begin_step),
    // shown in place of `label` while that step runs.
    std::vector<QString> steps = {};
};

// Whether the work has ended, waiting at most the given time for it.
using FinishedWithin = std::function<bool(std::chrono::milliseconds)>;

// Shows the modal progress dialog for `task`, following `progress`, and
// keeps the GUI thread's events flowing until the work has ended. Work that
// ends within a moment shows no dialog at all.
void show_progress_until(QWidget* parent, const ProgressTask& task, Progress& progress,
                         const FinishedWithin& finished_within);

// Runs `work(progress)` on a worker thread (on this one when no thread
// starts) behind the modal progress dialog, and returns its result or
// rethrows its failure here. The dialog blocks the window's input meanwhile,
// so no other action starts while the work runs. `work` must not touch
// widgets.
template <typename Work> auto run_with_progress(QWidget* parent, const ProgressTask& task, Work&& work)
{
    Progress progress;
    auto result = start_beside([&work, &progress] { return work(progress); });
    show_progress_until(parent, task, progress, [&result](std::chrono::milliseconds wait) {
        // Deferred work (no thread started) runs when its result is asked for.
        return result.wait_for(wait) != std::future_status::timeout;
    });
    return result.get();
}

// run_with_progress for work that may stop (with WorkStopped) where it has
// left nothing behind: the dialog offers "취소" until the work begins to
// finish, and a stopped work's result is absent.
template <typename Work> auto run_stoppable(QWidget* parent, ProgressTask task, Work&& work)
{
    using Result = std::invoke_result_t<Work&, Progress&>;
    static_assert(!std::is_void_v<Result>, "a stopped work is told by its absent result");
    task.cancellable = true;
    return run_with_progress(parent, task, [&work](Progress& progress) -> std::optional<Result> {
        try {
            return work(progress);
        } catch (const WorkStopped&) {
            return std::nullopt;
        }
    });
}

} // namespace orvane::ui
