/*
 * Builds the body of a page that has no functions of its own: the given title heads one surface
 * with a fixed notice, and the trailing stretch keeps that surface at the top instead of filling
 * the height.
 */
#include "ui/pages/placeholder_page.h"

#include "ui/common/sections.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane::ui {

PlaceholderPage::PlaceholderPage(const QString& title, storage::InsuranceRepository* repository, Dialogs& dialogs,
                                 QWidget* parent)
    : RepositoryPage(repository, dialogs, parent)
{
    auto* body = new QLabel(QStringLiteral("이 화면은 준비 중입니다. 다음 버전에서 사용할 수 있습니다."));
    body->setObjectName(QStringLiteral("bodyText"));
    body->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(surface(title, body, QStringLiteral("준비 중")));
    layout->addStretch(1);
}

}  // namespace orvane::ui
