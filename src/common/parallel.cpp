/*
 * Spreads work over the calling thread and its helpers. for_each_index hands out batches through a
 * shared counter, run_workers takes part as worker 0, and WorkerThreads keeps the first failure.
 * That failure is rethrown only after the joins, because the helpers use the caller's locals by
 * reference.
 */
#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace orvane {

namespace {

constexpr std::size_t MOST_WORKERS = 8;

} // namespace

std::size_t usable_cores()
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
#endif
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t worker_limit()
{
    return std::min(usable_cores(), MOST_WORKERS);
}

std::thread start_thread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

WorkerThreads::WorkerThreads(std::size_t count, std::function<void(std::size_t)> work, const ThreadStarter& start)
    : work_(std::move(work))
{
    try {
        // Reserved before the first start, so that push_back never has to reallocate, and perhaps
        // throw, with a running thread in hand.
        threads_.reserve(count);
        for (std::size_t worker = 1; worker <= count; ++worker)
            threads_.push_back(start([this, worker] { run(worker); }));
    } catch (const std::system_error&) {
        // The threads that started do the work of those that did not.
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread ends the program.
        wait();
        throw;
    }
}

WorkerThreads::~WorkerThreads()
{
    wait();
}

void WorkerThreads::run(std::size_t worker) noexcept
{
    try {
        work_(worker);
    } catch (...) {
        const std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::current_exception();
    }
}

void WorkerThreads::join()
{
    wait();
    // No lock is needed: the threads that could write it are joined.
    if (failure_)
        std::rethrow_exception(failure_);
}

void WorkerThreads::wait() noexcept
{
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

void run_workers(std::size_t count, const std::function<void(std::size_t)>& work, const ThreadStarter& start)
{
    WorkerThreads helpers(count > 0 ? count - 1 : 0, work, start);
    helpers.run(0);
    helpers.join();
}

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t batch,
                    const ThreadStarter& start)
{
    batch = std::max<std::size_t>(batch, 1);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto take_batches = [&](std::size_t) {
        while (!failed.load(std::memory_order_relaxed)) {
            // With 600 items in batches of 256, the draws begin at 0, 256 and 512; the next, 768,
            // ends its worker.
            const std::size_t begin = next.fetch_add(batch, std::memory_order_relaxed);
            if (begin >= count)
                return;
            try {
                for (std::size_t i = begin; i < std::min(count, begin + batch); ++i)
                    work(i);
            } catch (...) {
                failed.store(true, std::memory_order_relaxed);
                throw;
            }
        }
    };
    // Rounded up, so 600 items make three batches and at most three workers.
    run_workers(std::min(worker_limit(), (count + batch - 1) / batch), take_batches, start);
}

} // namespace orvane
