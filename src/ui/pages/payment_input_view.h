#pragma once

// The table the payment page's input rows are typed into. It draws every
// row from the model and makes one editor, for the cell being edited: the
// instructor as a combo box over the page's one instructor list, the amounts
// as money editors. Moving to a cell starts editing it, so the table is
// worked like a form: Tab and Shift+Tab walk the cells that take input and
// then leave the table, Enter (and, in an amount, Up and Down) go to the row
// below or above.

#include "ui/pages/instructor_choices.h"
#include "ui/pages/payment_input_model.h"

#include <QTableView>

namespace orvane::ui {

class SpreadsheetPasteFilter;

class PaymentInputView : public QTableView {
    Q_OBJECT
  public:
    // Ctrl+V in an editor goes through `paste`.
    PaymentInputView(PaymentInputModel* model, InstructorChoiceModel* choices, SpreadsheetPasteFilter* paste,
                     const QString& empty_text);

    // What the open editor holds goes into its row, and the editor closes.
    void finish_editing();
    // Leaves the cell being edited for the same column `rows` rows down (up
    // when negative); at the first or last row the editor stays where it is.
    void edit_row_below(QWidget* editor, int rows);
    // Scrolls `row` into view, also right after it was added.
    void show_row(int row);

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace orvane::ui
