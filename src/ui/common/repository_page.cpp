/*
 * Gives pages one route for reloading and one for failing. Showing a page reloads it through
 * on_activated() when its stale flag is set, and run_action() turns whatever an action throws into
 * a status line message. show_failure() then looks for a field the failure is about and marks it
 * until the next action starts.
 */
#include "ui/common/repository_page.h"

#include "storage/repository.h"
#include "ui/common/error_messages.h"
#include "ui/common/field_error.h"
#include "ui/common/status.h"

#include <utility>

namespace orvane::ui {

RepositoryPage::RepositoryPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), repository_(repository), dialogs_(dialogs), status_(status_label(this))
{
    // The label is a child of the page but in no layout here, so left visible it would lie over
    // the page's content.
    status_->hide();
}

storage::InsuranceRepository& RepositoryPage::require_repository() const
{
    if (repository_ == nullptr) {
        throw PageError("storage_not_connected");
    }
    return *repository_;
}

Date RepositoryPage::today() const
{
    return repository_ != nullptr ? repository_->today() : today_local();
}

void RepositoryPage::on_activated() {}

void RepositoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Cleared before the reload, so a mark_stale() made during on_activated() lasts until the next
    // showing.
    if (std::exchange(stale_, false)) {
        on_activated();
    }
}

void RepositoryPage::on_data_reset()
{
    // A hidden page keeps the flag and reloads in showEvent().
    mark_stale();
    if (isVisible()) {
        stale_ = false;
        on_activated();
    }
}

void RepositoryPage::run_action(const std::function<void()>& action)
{
    if (marked_field_ != nullptr) {
        clear_field_mark(marked_field_);
    }
    try {
        action();
    } catch (...) {
        show_failure(std::current_exception());
    }
}

void RepositoryPage::show_failure(const std::exception_ptr& failure)
{
    const QString message = friendly_error(failure);
    set_status(status_, message, StatusKind::error);
    marked_field_ = field_at_fault(failure);
    if (marked_field_ != nullptr) {
        mark_field(marked_field_, message);
        marked_field_->setFocus(Qt::OtherFocusReason);
    }
}

void RepositoryPage::tie_code_to_field(std::string code, QWidget* field)
{
    code_fields_.emplace_back(std::move(code), field);
}

QWidget* RepositoryPage::field_at_fault(const std::exception_ptr& failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const FieldError& error) {
        return error.field();
    } catch (const CodedError& error) {
        // The first tie for a code wins; without one the failure shows in the status line alone.
        for (const auto& [code, field] : code_fields_) {
            if (code == error.code()) {
                return field;
            }
        }
    } catch (...) {
    }
    return nullptr;
}

} // namespace orvane::ui
