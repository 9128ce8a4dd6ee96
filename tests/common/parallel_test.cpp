/*
 * Checks how work is spread over threads: the work is done in full, failures reach the caller
 * after the threads have stopped, and refused threads cost no work. The tests count calls in
 * atomics that belong to the test itself, so a thread that outlived the call would be touching
 * dead variables. Thread starting can be passed in as a function, which lets a test play a system
 * that refuses threads.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace orvane {
namespace {

TEST(ForEachIndex, EveryIndexExactlyOnceWhateverTheCount)
{
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{257}, std::size_t{10'000}}) {
        std::vector<std::atomic<int>> calls(count);
        // One counter per index tells a skipped index (0) from a repeated one (2), which a single
        // sum could hide.
        for_each_index(count, [&](std::size_t i) { calls[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(calls[i].load(), 1) << "index " << i << " of " << count;
        }
    }
}

TEST(ForEachIndex, AFailureIsRethrownOnceEveryThreadHasStopped)
{
    std::atomic<int> running{0};
    EXPECT_THROW(for_each_index(10'000,
                                [&](std::size_t i) {
                                    running.fetch_add(1);
                                    std::this_thread::yield();
                                    running.fetch_sub(1);
                                    // The count is lowered before the throw, so a running value of
                                    // 0 afterwards means no other call was still under way.
                                    if (i == 5'000) {
                                        throw std::runtime_error("damaged");
                                    }
                                }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0) << "no call outlives the rethrow";
}

// A system that starts `allowed` threads and then refuses every other.
ThreadStarter refusing_after(std::size_t allowed)
{
    // The count sits behind a shared pointer so that copies of the returned function go on
    // counting together. With allowed 1, the first call sees 0 and starts a thread, the second
    // sees 1 and throws.
    auto started = std::make_shared<std::atomic<std::size_t>>(0);
    return [started, allowed](std::function<void()> body) {
        if (started->fetch_add(1) >= allowed)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return start_thread(std::move(body));
    };
}

TEST(Workers, ThreadsThatCannotStartLeaveTheirShareToTheOthers)
{
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{1}}) {
        std::vector<std::atomic<int>> calls(10'000);
        for_each_index(
            calls.size(), [&](std::size_t i) { calls[i].fetch_add(1); }, 16, refusing_after(allowed));
        for (std::size_t i = 0; i < calls.size(); ++i)
            ASSERT_EQ(calls[i].load(), 1) << "index " << i << " with " << allowed << " threads";

        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::mutex mutex;
        std::set<std::thread::id> threads;
        run_workers(
            4,
            [&](std::size_t) {
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                // fetch_add gives the value before the addition, so exactly 1,000 passes get
                // through (0 to 999) however many workers share the loop, even the calling thread
                // alone.
                while (next.fetch_add(1) < 1'000)
                    done.fetch_add(1);
            },
            refusing_after(allowed));
        EXPECT_EQ(done.load(), 1'000U);
        EXPECT_EQ(threads.size(), allowed + 1) << "the calling thread and those that started";
        EXPECT_TRUE(threads.contains(std::this_thread::get_id()));
    }
}

// Set as a thread ends, which is after its failure was kept.
struct ThreadEnded {
    std::atomic<bool>* ended;
    ~ThreadEnded() { *ended = true; }
};

TEST(Workers, TheFirstFailureIsKeptAndEveryThreadJoined)
{
    std::atomic<bool> first_thrown{false};
    std::atomic<int> running{0};
    try {
        run_workers(4, [&](std::size_t worker) {
            if (worker == 2) {
                // Worker 2 has a thread of its own; the others fail only once
                // its failure is kept, however the threads are scheduled.
                thread_local ThreadEnded signal{&first_thrown};
                throw std::runtime_error("first");
            }
            running.fetch_add(1);
            while (!first_thrown)
                std::this_thread::yield();
            // The pause keeps these calls under way for a while after the first failure, so a
            // return without joining would leave running above 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            running.fetch_sub(1);
            throw std::runtime_error("later");
        });
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_EQ(running.load(), 0);
}

TEST(Workers, OneCapDerivedFromTheCores)
{
    EXPECT_GE(usable_cores(), 1U);
    EXPECT_LE(usable_cores(), std::max(1U, std::thread::hardware_concurrency()));
    // With 4 usable cores the limit is 4, with 16 it is 8.
    EXPECT_EQ(worker_limit(), std::min<std::size_t>(usable_cores(), 8));
}

#ifdef __linux__
TEST(Workers, AProcessBoundToOneCoreSpreadsOverOne)
{
    // Bound the way `taskset` binds a program: the machine still reports
    // all its cores, but only one may run this thread.
    std::size_t cores = 0;
    std::size_t limit = 0;
    // Process id 0 means the calling thread, so the binding ends with this thread and the rest of
    // the test program keeps its cores. A failed ASSERT leaves only the lambda; cores then stays 0
    // and the checks after the join fail too.
    std::thread bound([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
        int first = 0;
        // Core 0 may be outside the set this process was given, so the first permitted one is
        // looked up.
        while (!CPU_ISSET(first, &allowed))
            ++first;
        CPU_ZERO(&allowed);
        CPU_SET(first, &allowed);
        ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
        cores = usable_cores();
        limit = worker_limit();
    });
    bound.join();
    EXPECT_EQ(cores, 1U);
    EXPECT_EQ(limit, 1U);
}
#endif

} // namespace
} // namespace orvane
