#pragma once

// The base every page derives from: the shared repository (absent when the
// window runs without storage), the dialogs, the page's status line, and the
// one way a user action reports its failure there.

#include "common/coded_error.h"
#include "ui/common/dialogs.h"

#include <QLabel>
#include <QWidget>

#include <functional>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::ui {

// A check raised by a page itself ("storage_not_connected",
// "instructor_required", ...); shown through its code like every coded error.
class PageError : public CodedError {
  public:
    using CodedError::CodedError;
};

// The base of the seven pages. The repository is shared by every page and
// owned by the application; it is absent when the window runs without
// storage. The status label is not part of the page's layout: the main
// window stacks the pages' labels below the page area.
class RepositoryPage : public QWidget {
    Q_OBJECT
  public:
    RepositoryPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent = nullptr);

    storage::InsuranceRepository* repository() const { return repository_; }
    QLabel* status() const { return status_; }

    // The repository, or "storage_not_connected" when there is none.
    storage::InsuranceRepository& require_repository() const;

    // Called every time the page is shown.
    virtual void on_activated();
    // Called on every page after all business data was erased.
    virtual void on_data_reset();

  signals:
    // Emitted (by the settings page) after all business data was erased.
    void data_reset();

  protected:
    Dialogs& dialogs() const { return dialogs_; }

    // Runs one user action: whatever fails, the page shows the failure's
    // friendly text in its status line and stays usable.
    void run_action(const std::function<void()>& action);

  private:
    storage::InsuranceRepository* repository_;
    Dialogs& dialogs_;
    QLabel* status_;
};

} // namespace orvane::ui
