#pragma once

// How far long work has come, and whether the user asked it to stop: told by
// the work on its thread, read by whoever shows it on another.

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

namespace orvane {

// Thrown by work that stopped where it was asked to, having left nothing
// behind. Not a std::exception, so that no boundary which turns the failures
// beneath it into coded errors takes a stop for a failure.
struct WorkStopped {};

// The work sets the total once it knows it and advances as it goes; it
// looks at cancelled() only where stopping leaves nothing half done (before
// it commits, between whole files). Any thread may cancel.
//
// Work made of named steps tells which one runs (an index into the names
// its caller shows); work that passes a point from which it must go on to
// its end says so with begin_finishing(), and a stop asked after that is
// ignored.
class Progress {
  public:
    // `on_step`, when given, runs on the work's thread as each step begins;
    // tests stop the work at a chosen step through it.
    explicit Progress(std::function<void(std::size_t step)> on_step = {}) : on_step_(std::move(on_step)) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void set_total(std::size_t total) { total_.store(total, std::memory_order_relaxed); }
    void advance(std::size_t count = 1) { done_.fetch_add(count, std::memory_order_relaxed); }

    // Starts the step `step` of `count`: the count shown is the steps done.
    void begin_step(std::size_t step, std::size_t count)
    {
        done_.store(step, std::memory_order_relaxed);
        total_.store(count, std::memory_order_relaxed);
        step_.store(step, std::memory_order_relaxed);
        if (on_step_)
            on_step_(step);
    }
    // The same for steps named by an enum whose last enumerator is `count`.
    template <typename Steps> void begin_step(Steps step)
    {
        begin_step(static_cast<std::size_t>(step), static_cast<std::size_t>(Steps::count));
    }

    // Asks the work to stop; ignored once it is finishing.
    void cancel()
    {
        State running = State::running;
        state_.compare_exchange_strong(running, State::stop_asked, std::memory_order_relaxed);
    }

    // From here the work goes on to its end. False, and nothing changes,
    // when a stop was asked first: the work then stops. Deciding both in one
    // step means a stop asked at that very moment is either honoured or
    // ignored, never half.
    bool begin_finishing()
    {
        State running = State::running;
        return state_.compare_exchange_strong(running, State::finishing, std::memory_order_relaxed) ||
               running == State::finishing;
    }

    // Throws WorkStopped when a stop was asked; for the points where the
    // work may stop and has nothing to undo.
    void stop_if_asked() const
    {
        if (cancelled())
            throw WorkStopped{};
    }

    // 0 while the total is unknown.
    std::size_t total() const { return total_.load(std::memory_order_relaxed); }
    std::size_t done() const { return done_.load(std::memory_order_relaxed); }
    bool cancelled() const { return state_.load(std::memory_order_relaxed) == State::stop_asked; }
    bool finishing() const { return state_.load(std::memory_order_relaxed) == State::finishing; }
    // The step running, NO_STEP until the first begins.
    static constexpr std::size_t NO_STEP = static_cast<std::size_t>(-1);
    std::size_t step() const { return step_.load(std::memory_order_relaxed); }

  private:
    enum class State { running, stop_asked, finishing };

    std::function<void(std::size_t)> on_step_;

    std::atomic<std::size_t> total_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> step_{NO_STEP};
    std::atomic<State> state_{State::running};
};

} // namespace orvane
