/*
 * Two locks split the work: one guards the state and the check's verdict, the other the hold's
 * callbacks. A replacement calls `release_file` first and `end_replacement` last. Since the
 * callbacks run under the second lock alone, a check being stopped can still settle its verdict.
 */
#include "storage/write_gate.h"

namespace orvane::storage {

WriteGate::State WriteGate::state() const
{
    const std::lock_guard lock(mutex_);
    return state_;
}

void WriteGate::begin_check()
{
    const std::lock_guard lock(mutex_);
    state_ = State::checking;
    verdict_.reset();
}

void WriteGate::settle_check(bool sound)
{
    const std::lock_guard lock(mutex_);
    // Kept even when the state has moved on: after `open`, a false verdict leaves writes allowed,
    // but a later `resume_check` turns it into damaged.
    verdict_ = sound;
    if (state_ == State::checking) {
        state_ = sound ? State::open : State::damaged;
    }
}

void WriteGate::resume_check()
{
    const std::lock_guard lock(mutex_);
    state_ = !verdict_ ? State::checking : *verdict_ ? State::open : State::damaged;
}

void WriteGate::refuse()
{
    const std::lock_guard lock(mutex_);
    state_ = State::damaged;
}

void WriteGate::open()
{
    const std::lock_guard lock(mutex_);
    state_ = State::open;
}

void WriteGate::set_check_hold(CheckHold hold)
{
    const std::lock_guard lock(hold_mutex_);
    hold_ = std::move(hold);
    check_stopped_early_ = false;
}

void WriteGate::release_file()
{
    const std::lock_guard lock(hold_mutex_);
    // An empty `stop` counts as not stopped early, so nothing is restarted later.
    check_stopped_early_ = hold_.stop && hold_.stop();
}

void WriteGate::end_replacement(bool replaced)
{
    const std::lock_guard lock(hold_mutex_);
    const bool restart = check_stopped_early_ && !replaced && hold_.restart;
    check_stopped_early_ = false;
    // Runs under `hold_mutex_`, which is not recursive, so `restart` must not call
    // `set_check_hold` on this thread.
    if (restart)
        hold_.restart();
}

void WriteGate::require_open() const
{
    switch (state()) {
    case State::open:
        return;
    case State::checking:
        throw WriteRefusedError("database_check_pending");
    case State::damaged:
        throw WriteRefusedError("database_damaged");
    }
}

} // namespace orvane::storage
