#pragma once

// Whether the register may be written now. The start no longer checks the
// whole file before the window opens: the quick check runs beside the
// window, and until its verdict no write reaches a file that may be damaged.

#include "common/coded_error.h"

#include <mutex>
#include <optional>

namespace orvane::storage {

// "database_check_pending" while the check runs, "database_damaged" once it
// found the file damaged.
class WriteRefusedError : public CodedError {
  public:
    using CodedError::CodedError;
};

class WriteGate {
  public:
    enum class State { open, checking, damaged };

    State state() const;
    // The check of the file begins; writes wait for its verdict by being refused.
    void begin_check();
    // The check's verdict. A verdict about a file that a register checked
    // whole has replaced in the meantime (a restore) is ignored.
    void settle_check(bool sound);
    // The checked file is back in place of a replacement that was undone:
    // its verdict holds if it came meanwhile (a replacement runs while the
    // window's events flow), else writes wait for it again.
    void resume_check();
    // The file is damaged: writes are refused until a sound register replaces it.
    void refuse();
    // A register checked whole took the file's place.
    void open();
    // WriteRefusedError unless the gate is open.
    void require_open() const;

  private:
    mutable std::mutex mutex_;
    State state_ = State::open;
    std::optional<bool> verdict_; // the check's, once given
};

} // namespace orvane::storage
