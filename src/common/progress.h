#pragma once

// How far long work has come, and whether the user asked it to stop: told by
// the work on its thread, read by whoever shows it on another.

#include <atomic>
#include <cstddef>

namespace orvane {

// The work sets the total once it knows it and advances as it goes; it
// looks at cancelled() only where stopping leaves nothing half done (before
// it commits, between whole files). Any thread may cancel.
class Progress {
  public:
    void set_total(std::size_t total) { total_.store(total, std::memory_order_relaxed); }
    void advance(std::size_t count = 1) { done_.fetch_add(count, std::memory_order_relaxed); }
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }

    // 0 while the total is unknown.
    std::size_t total() const { return total_.load(std::memory_order_relaxed); }
    std::size_t done() const { return done_.load(std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::size_t> total_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> cancelled_{false};
};

} // namespace orvane
