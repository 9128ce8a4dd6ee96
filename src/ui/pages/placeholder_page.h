#pragma once

#include "ui/common/repository_page.h"

namespace orvane::ui {

// Holds a navigation slot whose page is not built yet: one surface that says
// so, and no controls that would pretend to work.
class PlaceholderPage : public RepositoryPage {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, storage::InsuranceRepository* repository, Dialogs& dialogs,
                    QWidget* parent = nullptr);
};

}  // namespace orvane::ui
