#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {

// Items a thread takes at a time, and the fewest worth a thread of their own:
// starting one costs about as much as a few hundred short items.
constexpr std::size_t SLICE = 256;
constexpr std::size_t MAX_THREADS = 4;

class Slices {
  public:
    Slices(std::size_t count, const std::function<void(std::size_t)>& work) : count_(count), work_(work) {}

    void run() noexcept
    {
        while (!failed_.load(std::memory_order_relaxed)) {
            const std::size_t begin = next_.fetch_add(SLICE, std::memory_order_relaxed);
            if (begin >= count_) {
                return;
            }
            try {
                for (std::size_t i = begin; i < std::min(count_, begin + SLICE); ++i) {
                    work_(i);
                }
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!error_) {
                    error_ = std::current_exception();
                }
                failed_.store(true, std::memory_order_relaxed);
            }
        }
    }

    void rethrow() const
    {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

  private:
    const std::size_t count_;
    const std::function<void(std::size_t)>& work_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::exception_ptr error_;
};

} // namespace

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({MAX_THREADS, cores, (count + SLICE - 1) / SLICE});
    Slices slices(count, work);
    {
        // Joined on every way out, before `slices` goes.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < threads; ++i) {
            helpers.emplace_back([&slices] { slices.run(); });
        }
        slices.run();
    }
    slices.rethrow();
}

} // namespace orvane
