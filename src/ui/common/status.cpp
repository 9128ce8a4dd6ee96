#include "ui/common/status.h"

#include "ui/common/wrapped_label.h"

#include <QAccessible>
#include <QStyle>

namespace orvane::ui {

namespace {

QString object_name_of(StatusKind kind)
{
    switch (kind) {
    case StatusKind::success:
        return QStringLiteral("statusSuccess");
    case StatusKind::warning:
        return QStringLiteral("statusWarning");
    case StatusKind::error:
        return QStringLiteral("statusError");
    case StatusKind::neutral:
        break;
    }
    return QStringLiteral("statusNeutral");
}

} // namespace

// Renaming alone does not make Qt match style rules again, so the name must be set before unpolish
// and polish run.
void restyle(QWidget* widget, const QString& object_name)
{
    widget->setObjectName(object_name);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QLabel* status_label(QWidget* parent)
{
    auto* label = new WrappedLabel(QStringLiteral("준비됨"), parent);
    label->setObjectName(object_name_of(StatusKind::neutral));
    // The name says what the line is; the description carries what it says.
    label->setAccessibleName(QStringLiteral("작업 상태"));
    label->setAccessibleDescription(label->text());
    return label;
}

void set_status(QLabel* label, const QString& message, StatusKind kind)
{
    label->setText(message);
    label->setAccessibleDescription(message);
    restyle(label, object_name_of(kind));
    // A screen reader is not looking at the status line when an action ends:
    // the result is announced where it appears.
    QAccessibleEvent announced(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&announced);
}

} // namespace orvane::ui
