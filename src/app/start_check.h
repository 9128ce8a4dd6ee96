#pragma once

// The check of the register that a start no longer waits for: SQLite's quick
// check reads every page of the file, seconds on a large register and a cold
// disk, so it runs once the window is shown, on a thread of its own. Until
// its verdict the register takes no write; a damaged one is named as at
// every start and keeps refusing writes until a backup is restored over it.
// The day's restore point, a copy of the whole file, follows a sound verdict
// on the same thread.
//
// A restore or going back that replaces the file meanwhile first has the
// check let go of it (storage::WriteGate::release_file): on Windows a file
// held open cannot be replaced. A check stopped before its verdict gives
// none: the register that takes the file's place was checked whole before
// it moved, more deeply than this check reads. When the file stays after
// all (the move failed, or was undone), it is checked anew.

#include "storage/database_health.h"
#include "storage/repository.h"
#include "ui/main_window.h"

#include <memory>

namespace orvane::app {

// Tells the user that the register is damaged, with the code "database_damaged".
void report_damaged_database(ui::MainWindow& window);

class StartCheck {
  public:
    // Starts the check of `repository`'s file; the verdict reaches the write
    // gate and `window` on the GUI thread. Both must outlive the check.
    // `check` is what runs on the file (tests hold the file open with it).
    StartCheck(const storage::InsuranceRepository& repository, ui::MainWindow& window,
               storage::FileCheck check = storage::quick_check_passes);
    ~StartCheck();
    StartCheck(const StartCheck&) = delete;
    StartCheck& operator=(const StartCheck&) = delete;

  private:
    void start();

    const storage::InsuranceRepository& repository_;
    ui::MainWindow& window_;
    storage::FileCheck file_check_;
    std::unique_ptr<storage::BackgroundQuickCheck> check_;
};

} // namespace orvane::app
