#include "ui/common/field_error.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QVariant>

namespace orvane::ui {

namespace {

// The style sheet draws a field with this property set in the error colour.
constexpr const char* FIELD_ERROR_PROPERTY = "fieldError";

void repolish(QWidget* field)
{
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

} // namespace

void mark_field(QWidget* field, const QString& problem)
{
    field->setProperty(FIELD_ERROR_PROPERTY, true);
    field->setAccessibleDescription(problem);
    repolish(field);
    // The first change the clerk makes takes the mark away.
    const auto clear = [field] { clear_field_mark(field); };
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        QObject::connect(line, &QLineEdit::textEdited, field, clear, Qt::SingleShotConnection);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, field, clear, Qt::SingleShotConnection);
    } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        QObject::connect(spin, &QSpinBox::valueChanged, field, clear, Qt::SingleShotConnection);
    }
}

void clear_field_mark(QWidget* field)
{
    if (!field->property(FIELD_ERROR_PROPERTY).toBool()) {
        return;
    }
    field->setProperty(FIELD_ERROR_PROPERTY, false);
    field->setAccessibleDescription(QString());
    repolish(field);
}

} // namespace orvane::ui
