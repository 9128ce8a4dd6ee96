/*
 * Keeps a page's reloads lazy through one stale flag: showing the page consumes it and calls the
 * page's own on_activated, while a reset reloads a visible page immediately and leaves a hidden
 * one marked.
 */
#include "ui/common/repository_page.h"

#include "ui/common/error_messages.h"
#include "ui/common/status.h"

#include <utility>

namespace orvane::ui {

RepositoryPage::RepositoryPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), repository_(repository), dialogs_(dialogs), status_(status_label(this))
{
    status_->hide();
}

storage::InsuranceRepository& RepositoryPage::require_repository() const
{
    if (repository_ == nullptr) {
        throw PageError("storage_not_connected");
    }
    return *repository_;
}

void RepositoryPage::on_activated() {}

void RepositoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is cleared before the reload, so a mark_stale made during on_activated survives
    // until the next show.
    if (std::exchange(stale_, false)) {
        on_activated();
    }
}

void RepositoryPage::on_data_reset()
{
    mark_stale();
    if (isVisible()) {
        stale_ = false;
        on_activated();
    }
}

void RepositoryPage::run_action(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        set_status(status_, friendly_error(std::current_exception()), StatusKind::error);
    }
}

} // namespace orvane::ui
