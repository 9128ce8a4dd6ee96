#pragma once

// The one way the program starts threads for its own work: workers that
// share the work of the calling thread, joined on every way out, the first
// failure kept. A thread the system refuses to start is no failure: the
// work is done by the threads that run, the calling one among them.

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace orvane {

// The cores this process may run on: fewer than the machine has when it is
// bound to some of them (a virtual machine's share, `taskset`), at least one.
std::size_t usable_cores();

// The most threads one piece of work spreads over, the calling one among
// them: the usable cores, at most eight. Past that the share of the
// largest item is the whole wait, and a school PC has other work to do.
std::size_t worker_limit();

// Starts a thread running `body`; throws std::system_error when the system
// refuses one. Tests pass a stand-in that refuses.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;
std::thread start_thread(std::function<void()> body);

// Threads that each call `work(worker)` once, with worker numbers from 1 (0
// is the calling thread's, for run_workers). `work` must draw its items from
// a source it shares with the calling thread, which takes over the share of
// every thread that did not start. The threads are joined when it goes.
class WorkerThreads {
  public:
    WorkerThreads(std::size_t count, std::function<void(std::size_t)> work, const ThreadStarter& start = start_thread);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // How many threads run.
    std::size_t started() const { return threads_.size(); }

    // Calls `work(worker)` on this thread, keeping its failure like a
    // thread's.
    void run(std::size_t worker) noexcept;

    // Waits for every thread, then rethrows the first failure of any.
    void join();

  private:
    void wait() noexcept;

    std::function<void(std::size_t)> work_;
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// Calls `work(worker)` at once on the calling thread (worker 0) and on up to
// `count - 1` threads, and returns when every call has returned; the first
// failure is rethrown then. Worker numbers let a worker keep something of
// its own (a connection); the items come from a shared source.
void run_workers(std::size_t count, const std::function<void(std::size_t)>& work,
                 const ThreadStarter& start = start_thread);

// Items a worker takes at a time when for_each_index is not told otherwise:
// starting a thread costs about as much as a few hundred short items, so
// fewer are not worth one of their own.
inline constexpr std::size_t DEFAULT_BATCH = 256;

// Calls `work(i)` once for every i in [0, count), on up to worker_limit()
// threads (the calling one among them, one for every `batch` items), each
// taking `batch` items at a time; `work` must then be safe to call from
// several threads at once for different items. Returns once every call has
// finished; the first exception thrown is rethrown then, and items not yet
// started after it are skipped.
void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t batch = DEFAULT_BATCH,
                    const ThreadStarter& start = start_thread);

// Starts `work` on a thread of its own, for a caller that has other work to
// do before it asks for the result. The future waits for the thread when it
// goes, as one of std::async does. When no thread starts, `work` runs on the
// calling thread once its result is asked for.
template <typename Work> auto start_beside(Work&& work) -> std::future<std::invoke_result_t<std::decay_t<Work>&>>
{
    // Shared, so that the work is still at hand when the thread is refused.
    auto shared = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
    try {
        return std::async(std::launch::async, [shared] { return (*shared)(); });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, [shared] { return (*shared)(); });
    }
}

} // namespace orvane
