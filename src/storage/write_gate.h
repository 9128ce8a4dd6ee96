#pragma once

// Whether the register may be written now. The start no longer checks the
// whole file before the window opens: the quick check runs beside the
// window, and until its verdict no write reaches a file that may be damaged.

#include "common/coded_error.h"

#include <functional>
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

    // The check holds the file open while it reads it, and on Windows a file
    // held open cannot be replaced. `stop` ends the check and returns once
    // it holds the file no more, telling whether it ended before its
    // verdict; `restart` checks the file anew.
    struct CheckHold {
        std::function<bool()> stop;
        std::function<void()> restart;
    };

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

    // Set by the check's owner while the check may hold the file; an empty
    // hold before the owner goes, which waits for a replacement using it.
    void set_check_hold(CheckHold hold);
    // Before the file is replaced: the check lets go of it.
    void release_file();
    // After the replacement. When `replaced`, a register checked whole took
    // the file's place and a check stopped before its verdict is left as it
    // is; else the file it was about stays in place (the move failed or was
    // undone), and such a check runs again, writes waiting for it.
    void end_replacement(bool replaced);
    // WriteRefusedError unless the gate is open.
    void require_open() const;

  private:
    mutable std::mutex mutex_;
    State state_ = State::open;
    std::optional<bool> verdict_; // the check's, once given

    // Held while the hold is used or changed, apart from mutex_: stopping
    // the check waits for its thread.
    std::mutex hold_mutex_;
    CheckHold hold_;
    bool check_stopped_early_ = false;
};

} // namespace orvane::storage
