#include "ui/common/read_only_field.h"

#include <QStyle>

namespace orvane::ui {

namespace {

// The style sheet draws the explanation of an empty field in the muted colour.
constexpr const char* EXPLAINING_PROPERTY = "explaining";

} // namespace

ReadOnlyField::ReadOnlyField(const QString& explanation, QWidget* parent) : QLineEdit(parent), explanation_(explanation)
{
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
    set_value(QString());
}

void ReadOnlyField::set_value(const QString& value)
{
    value_ = value;
    const bool explaining = value.isEmpty();
    QLineEdit::setText(explaining ? explanation_ : value);
    if (explaining) {
        // Read from its start, as a placeholder would be, on a narrow page.
        setCursorPosition(0);
    }
    if (property(EXPLAINING_PROPERTY).toBool() != explaining) {
        setProperty(EXPLAINING_PROPERTY, explaining);
        style()->unpolish(this);
        style()->polish(this);
        update();
    }
}

} // namespace orvane::ui
