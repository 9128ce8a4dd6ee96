#include "ui/pages/payment_input_view.h"

#include "ui/common/data_table.h"
#include "ui/common/inputs.h"
#include "ui/common/spreadsheet_paste.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace orvane::ui {

namespace {

using Column = PaymentInputModel::Column;

constexpr int REMOVE_COLUMN_WIDTH = 72;

// The page puts only amounts the editors take into the rows; should one be
// out of range all the same, nothing may throw out of the view's own calls.
int editor_amount(const QModelIndex& index)
{
    return static_cast<int>(std::clamp<qlonglong>(index.data(Qt::EditRole).toLongLong(), 0, MONEY_EDITOR_LIMIT));
}

// Makes the editor of the one cell being edited. What is typed reaches the
// row at once, so the rows always hold what the screen shows.
class InputCellDelegate : public QStyledItemDelegate {
  public:
    InputCellDelegate(PaymentInputView* view, InstructorChoiceModel* choices, SpreadsheetPasteFilter* paste)
        : QStyledItemDelegate(view), view_(view), choices_(choices), paste_(paste)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* self = const_cast<InputCellDelegate*>(this); // commitData is a signal of the delegate
        const QString row_name = QStringLiteral("%1행 ").arg(index.row() + 1);
        const QString header = index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        if (index.column() == Column::INSTRUCTOR) {
            auto* box = new NoWheelComboBox(parent);
            box->setModel(choices_);
            box->setCurrentIndex(-1);
            box->setAccessibleName(row_name + header);
            // Only the user's choice is taken: a list refilled under the box
            // must not clear the row's instructor.
            connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
            return box;
        }
        QSpinBox* editor = _money_editor(editor_amount(index));
        editor->setParent(parent);
        editor->setAccessibleName(row_name + header);
        editor->selectAll();
        paste_->watch(editor);
        connect(editor, &QSpinBox::valueChanged, self, [self, editor] { emit self->commitData(editor); });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            show_in_editor(box, value.isValid() ? choices_->row_of(value.toLongLong()) : -1);
        } else if (auto* amount = qobject_cast<QSpinBox*>(editor)) {
            show_in_editor(amount, editor_amount(index));
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (const auto* box = qobject_cast<const QComboBox*>(editor)) {
            const std::optional<std::int64_t> chosen = chosen_instructor_id(box);
            model->setData(index, chosen ? QVariant::fromValue<qlonglong>(*chosen) : QVariant());
        } else if (const auto* amount = qobject_cast<const QSpinBox*>(editor)) {
            model->setData(index, QVariant::fromValue<qlonglong>(amount->value()));
        }
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor != nullptr && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool amount = qobject_cast<QSpinBox*>(editor) != nullptr;
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                view_->edit_row_below(editor, 1);
                return true;
            }
            if (plain && amount && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
                view_->edit_row_below(editor, key->key() == Qt::Key_Down ? 1 : -1);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    PaymentInputView* view_;
    InstructorChoiceModel* choices_;
    SpreadsheetPasteFilter* paste_;
};

} // namespace

PaymentInputView::PaymentInputView(PaymentInputModel* model, InstructorChoiceModel* choices,
                                   SpreadsheetPasteFilter* paste, const QString& empty_text)
{
    data_view(this, model, empty_text);
    // Its own walk over the cells that take input, which leaves past the last one.
    setTabKeyNavigation(true);
    auto* delegate = new InputCellDelegate(this, choices, paste);
    for (int column = Column::INSTRUCTOR; column <= Column::INDUSTRIAL; ++column) {
        setItemDelegateForColumn(column, delegate);
    }
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Rows of one height and columns that share the width: no cell is
    // measured, so a long paste is laid out at the cost of the rows on screen,
    // and every amount editor has the same room whatever the rows hold.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(Column::REMOVE, QHeaderView::Fixed);
    setColumnWidth(Column::REMOVE, REMOVE_COLUMN_WIDTH);
}

void PaymentInputView::finish_editing()
{
    if (state() != QAbstractItemView::EditingState) {
        return;
    }
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void PaymentInputView::edit_row_below(QWidget* editor, int rows)
{
    const QModelIndex current = currentIndex();
    if (indexWidget(current) != editor) {
        return;
    }
    if (auto* amount = qobject_cast<QSpinBox*>(editor)) {
        amount->interpretText();
    }
    commitData(editor);
    const QModelIndex target = current.siblingAtRow(current.row() + rows);
    if (!target.isValid()) {
        return;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setCurrentIndex(target);
}

void PaymentInputView::show_row(int row)
{
    // The scroll range follows new rows only once the view lays them out,
    // which it holds back until the next pass of the event loop.
    updateGeometries();
    scrollTo(model()->index(row, Column::INSTRUCTOR));
}

QModelIndex PaymentInputView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action != MoveNext && action != MovePrevious) {
        return QTableView::moveCursor(action, modifiers);
    }
    // Tab walks the four cells of each row that take input; past the last
    // one there is no cell, and the focus leaves the table.
    const QModelIndex current = currentIndex();
    const bool next = action == MoveNext;
    int row = current.isValid() ? current.row() : (next ? 0 : model()->rowCount() - 1);
    int column = current.isValid() ? current.column() : (next ? -1 : Column::INDUSTRIAL + 1);
    if (next) {
        if (++column > Column::INDUSTRIAL) {
            ++row;
            column = Column::INSTRUCTOR;
        }
    } else {
        column = std::min<int>(column - 1, Column::INDUSTRIAL);
        if (column < Column::INSTRUCTOR) {
            --row;
            column = Column::INDUSTRIAL;
        }
    }
    return model()->index(row, column);
}

void PaymentInputView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if ((forward || hint == QAbstractItemDelegate::EditPreviousItem) &&
        !moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier).isValid()) {
        // Tab past the last cell goes on to the buttons below in one press.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextPrevChild(forward);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void PaymentInputView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // One click opens the instructor list, as a combo box in the row would.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.column() == Column::INSTRUCTOR) {
        if (auto* box = qobject_cast<QComboBox*>(indexWidget(index))) {
            box->showPopup();
        }
    }
}

} // namespace orvane::ui
