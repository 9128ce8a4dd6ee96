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
