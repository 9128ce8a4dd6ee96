/*
 * Creates labels and buttons tagged with object names that a style sheet can select, adjusts
 * tables, combo boxes and scroll areas handed in, and guards amounts on their way into a money
 * editor; the functions share no state and can be called in any order.
 */
#include "ui/pages/page_widgets.h"

#include "common/text.h"
#include "domain/errors.h"
#include "ui/common/inputs.h"
#include "ui/common/wrapped_label.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QScrollArea>

#include <algorithm>

namespace orvane::ui {

std::string trimmed_text(const QLineEdit* editor)
{
    return text::trim(editor->text().toStdString());
}

QLabel* body_text(const QString& text, QWidget* parent)
{
    auto* label = new WrappedLabel(text, parent);
    label->setObjectName(QStringLiteral("bodyText"));
    return label;
}

QLabel* section_hint(const QString& text)
{
    auto* label = new WrappedLabel(text);
    label->setObjectName(QStringLiteral("sectionHint"));
    return label;
}

QPushButton* danger_button(const QString& text)
{
    // The button has no parent yet, so it belongs to the caller until a layout or a widget adopts
    // it.
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("dangerButton"));
    return button;
}

void fit_columns(QTableWidget* table, std::initializer_list<int> stretch_columns)
{
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column) {
        // With `stretch_columns` {1} on a table of three columns, columns 0 and 2 fit their
        // contents and column 1 takes the rest.
        const bool stretch = std::find(stretch_columns.begin(), stretch_columns.end(), column) != stretch_columns.end();
        header->setSectionResizeMode(column, stretch ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QLabel* field_label(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

void bring_into_view(QWidget* widget)
{
    // The nearest enclosing scroll area is used and the search ends there; without one nothing
    // moves.
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(widget, 0, 0);
            return;
        }
    }
}

void let_shrink(QComboBox* box, int characters)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(characters);
}

int amount_for_editor(std::int64_t amount)
{
    // Both signs are checked before the narrowing cast, so the int below always holds the amount
    // it was given.
    if (amount < -MONEY_EDITOR_LIMIT || amount > MONEY_EDITOR_LIMIT) {
        throw domain::DomainError("invalid_amount");
    }
    return static_cast<int>(amount);
}

} // namespace orvane::ui
