#pragma once

// Small pieces the register pages build their sections from.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace orvane::ui {

inline QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string trimmed_text(const QLineEdit* editor);

// A word-wrapped paragraph ("bodyText").
QLabel* body_text(const QString& text, QWidget* parent = nullptr);
// A word-wrapped caption hint ("sectionHint").
QLabel* section_hint(const QString& text);
QPushButton* danger_button(const QString& text);
// The label of a form field, which names the field to a screen reader (and
// whose mnemonic, if any, moves the focus to it).
QLabel* field_label(const QString& text, QWidget* field);

// Every column sized to its contents except `stretch_columns`, which share
// what is left; a table wider than its viewport scrolls instead of clipping.
void fit_columns(QTableWidget* table, std::initializer_list<int> stretch_columns);
// Scrolls the page that holds `widget` until the widget shows, its top first
// when it is taller than the page: what an action produced comes into view.
void bring_into_view(QWidget* widget);

// A combo box whose width no longer follows its longest entry, so that a long
// name cannot widen the page beyond the window.
void let_shrink(QComboBox* box, int characters);

// An amount that is about to go into a money editor. The editors stop at
// 2,000,000,000 won and would silently cut anything larger, so a larger
// amount is refused as "invalid_amount" instead.
int amount_for_editor(std::int64_t amount);

} // namespace orvane::ui
