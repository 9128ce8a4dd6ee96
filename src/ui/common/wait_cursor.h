#pragma once

// The wait cursor held for the length of a scope, for work that keeps the
// one GUI thread busy.

#include <QApplication>

namespace orvane::ui {

// Shows the wait cursor while long synchronous work (PBKDF2, big workbooks)
// keeps the window busy; restored on every exit.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace orvane::ui
