#pragma once

// The editors the pages build their forms and input rows from: months,
// dates, whole-won amounts and the two button kinds, with the keyboard and
// wheel behaviour a form of many rows needs.

#include "common/dates.h"
#include "domain/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace orvane::ui {

inline constexpr int MONEY_EDITOR_LIMIT = 2'000'000'000;

// A combo box that leaves every wheel event to its parent, so turning the
// wheel over a form scrolls the page instead of changing a choice. Nor does
// the wheel give it focus: a page scrolled past it is not a page clicked on.
// Its arrow is drawn flat on the field: under a style sheet Qt draws the
// arrow on a bevelled button with a dark lower corner.
class NoWheelComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit NoWheelComboBox(QWidget* parent = nullptr);

    // The list opens as wide as its longest entry, however narrow the box
    // is, so that a long "성명 · 강좌" is read whole before it is chosen.
    void showPopup() override;

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A check box that shows a tick when checked. The style sheet fills a
// checked box with the accent colour, and a tick there would need an image
// (the Windows build has no SVG plug-in): it is drawn over the fill instead.
// With the focus its label is ringed in the accent colour.
class TickCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit TickCheckBox(const QString& text, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A money editor. Amounts are typed, never stepped by the wheel: a wheel
// turned over it, focused or not, scrolls the page or the table under it.
// Inside a table it moves to the editor above or below on Up and Down
// instead of stepping its value; the value never changes through those keys
// there.
class RowNavigatingMoneySpinBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit RowNavigatingMoneySpinBox(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// An input mask draws its blanks ("____-__") where the placeholder would be,
// so an empty masked field never showed its hint. From this call on the
// editor's mask is on while it has focus or holds a character, and off while
// it is empty and idle, so that the placeholder shows then.
void show_hint_while_empty(QLineEdit* editor);

// "YYYY-MM" editor starting at the month of `today` (the register's).
QLineEdit* month_edit(const Date& today);

// The month in the editor; "invalid_year_month" (about the editor) when it holds none.
domain::YearMonth selected_month(QLineEdit* editor);

// "YYYY-MM-DD" editor starting at `today` (the register's).
QLineEdit* _form_date(const QString& accessible_name, const Date& today);

// The date in the editor; "invalid_date" (about the editor) when it holds none.
Date _date_from_editor(QLineEdit* editor);

// Shows what a model holds in a cell's editor without its change signal:
// handing an editor its own row's value back is no edit. Nothing happens
// when the editor already shows it.
void show_in_editor(QComboBox* box, int index);
void show_in_editor(QSpinBox* editor, int value);

// Whole-won editor from 0 to 2,000,000,000 with separators and " 원".
QSpinBox* _money_editor(int value = 0);

// The same editor for signed amounts (opening balances).
QSpinBox* _signed_money_editor();

// Enter (or the keypad's Enter) in a field of `section` clicks `button`, the
// section's main one, as it would in a dialog. Fields are line edits that
// take input, spin boxes, combo boxes and check boxes; Enter on another
// button, in a table (whose rows and editors use it themselves) or in a
// read-only field does nothing here.
void press_on_enter(QWidget* section, QAbstractButton* button);

QPushButton* _primary(const QString& text);
QPushButton* _secondary(const QString& text, QWidget* parent = nullptr);

} // namespace orvane::ui
