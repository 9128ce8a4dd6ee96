#pragma once

// The base every page derives from: the shared repository (absent when the
// window runs without storage), the dialogs, the page's status line, and the
// one way a user action reports its failure there.

#include "common/coded_error.h"
#include "common/dates.h"
#include "ui/common/dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    // The register's today, by the repository's clock: what the date and
    // month editors start at. The machine's when there is no repository.
    Date today() const;

    // Reloads what the page shows from the register. A page starts out of
    // date, so it reads nothing until it is first shown; afterwards it
    // reloads when it is shown after another page changed the register.
    // Typed input survives a reload.
    virtual void on_activated();
    // Called on every page after all business data was erased (or replaced
    // by a restore): the page shown reloads now, the others when shown.
    virtual void on_data_reset();

    // While a read the page shows the outcome of is still under way on a
    // thread of its own.
    virtual bool is_reading() const { return false; }

    // What the page shows is out of date: it reloads the next time it is shown.
    void mark_stale() { stale_ = true; }
    bool is_stale() const { return stale_; }

  signals:
    // Emitted (by the settings page) after all business data was erased.
    void data_reset();
    // Emitted after the page wrote to the register.
    void data_changed();

  protected:
    Dialogs& dialogs() const { return dialogs_; }

    void showEvent(QShowEvent* event) override;
    void announce_data_change() { emit data_changed(); }

    // Runs one user action: whatever fails, the page shows the failure's
    // friendly text in its status line and stays usable. A failure about a
    // field (a FieldError, or a code tied to a field) marks that field and
    // gives it the focus.
    void run_action(const std::function<void()>& action);
    // Shows `failure` as run_action does.
    void show_failure(const std::exception_ptr& failure);

    // Failures with `code` raised by the workflows are about `field`.
    void tie_code_to_field(std::string code, QWidget* field);

  private:
    QWidget* field_at_fault(const std::exception_ptr& failure) const;

    storage::InsuranceRepository* repository_;
    Dialogs& dialogs_;
    QLabel* status_;
    bool stale_ = true;
    std::vector<std::pair<std::string, QWidget*>> code_fields_;
    QPointer<QWidget> marked_field_;
};

} // namespace orvane::ui
