/*
 * Provides the cell editors of the notice preview: a combo box for the linked instructor and a
 * spin box for the paid amount. createEditor() builds the editor and connects its change signal to
 * commitData, so each change goes through setModelData() into NoticePreviewModel at once.
 * setEditorData() carries the model's value the other way. The combo box reads its entries through
 * LinkChoiceModel, which only reorders the rows of the shared instructor list and must rebuild
 * that order whenever the list is reset.
 */
#include "ui/pages/notice_preview_editors.h"

#include "ui/common/inputs.h"
#include "ui/pages/page_widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSpinBox>

#include <unordered_set>

namespace orvane::ui {

namespace {

// The arrow and frame a combo box draws around its text.
constexpr int COMBO_CHROME = 40;

} // namespace

LinkChoiceModel::LinkChoiceModel(const InstructorChoiceModel* instructors, std::span<const std::int64_t> candidates,
                                 QObject* parent)
    : QAbstractListModel(parent), instructors_(instructors)
{
    // The candidates are copied because fill runs again on every later reset, when the caller's
    // span may no longer be valid.
    const auto fill = [this, wanted = std::vector<std::int64_t>(candidates.begin(), candidates.end())] {
        order_.clear();
        std::unordered_set<int> first;
        for (const std::int64_t id : wanted) {
            const int row = instructors_->row_of(id);
            // A candidate missing from the list is skipped and a repeated one is taken once. With
            // four instructors and candidates at rows 2 and 1, order_ becomes 2, 1, 0, 3.
            if (row >= 0 && first.insert(row).second) {
                order_.push_back(row);
            }
        }
        for (int row = 0; row < instructors_->rowCount(); ++row) {
            if (first.count(row) == 0) {
                order_.push_back(row);
            }
        }
    };
    fill();
    // Rows of a refilled list mean other instructors: the order is rebuilt with it.
    connect(instructors_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The order is rebuilt between beginResetModel() and endResetModel(), after the shared list
    // has its new rows, so no view reads old row numbers against the new list.
    connect(instructors_, &QAbstractItemModel::modelReset, this, [this, fill] {
        fill();
        endResetModel();
    });
}

int LinkChoiceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size()) + 1;
}

QVariant LinkChoiceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    // Entry 0 has no row in the shared list and yields nothing under Qt::UserRole. The others are
    // shifted by one: entry 1 is order_[0].
    if (index.row() == 0) {
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(QStringLiteral("연결하지 않음")) : QVariant();
    }
    return instructors_->index(order_[static_cast<std::size_t>(index.row() - 1)]).data(role);
}

NoticePreviewDelegate::NoticePreviewDelegate(const InstructorChoiceModel* instructors, QObject* parent)
    : QStyledItemDelegate(parent), instructors_(instructors)
{
}

QWidget* NoticePreviewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    auto* self = const_cast<NoticePreviewDelegate*>(this); // commitData is a signal of the delegate
    const auto* model = static_cast<const NoticePreviewModel*>(index.model());
    const QString name = index.siblingAtColumn(NoticePreviewModel::ROW).data().toString() + QStringLiteral("행 ") +
                         model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    if (index.column() == NoticePreviewModel::LINK) {
        auto* box = new NoWheelComboBox(parent);
        // The box is the parent of its choice model, so both go together. The model is set before
        // the signal is connected; otherwise the first entry becoming current would be committed
        // as "연결하지 않음" over the row's link.
        box->setModel(new LinkChoiceModel(instructors_, model->candidates(index.row()), box));
        box->setAccessibleName(name);
        connect(box, &QComboBox::currentIndexChanged, self, [self, box] { emit self->commitData(box); });
        return box;
    }
    QSpinBox* amount = _money_editor(amount_for_editor(index.data(Qt::EditRole).toLongLong()));
    amount->setParent(parent);
    amount->setAccessibleName(name);
    connect(amount, &QSpinBox::valueChanged, self, [self, amount] { emit self->commitData(amount); });
    return amount;
}

void NoticePreviewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // An unlinked row has an invalid edit value and shows entry 0. A linked one is looked up
        // by instructor id, because its position differs from row to row.
        show_in_editor(box, value.isValid() ? box->findData(value, Qt::UserRole) : 0);
    } else if (auto* amount = qobject_cast<QSpinBox*>(editor)) {
        show_in_editor(amount, amount_for_editor(value.toLongLong()));
    }
}

void NoticePreviewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (const auto* box = qobject_cast<const QComboBox*>(editor)) {
        // No entry at all (a list being refilled) is no choice: the row keeps its link.
        if (box->currentIndex() < 0) {
            return;
        }
        const std::optional<std::int64_t> chosen = chosen_instructor_id(box);
        // An invalid value is how NoticePreviewModel::setData() is told to link nobody.
        model->setData(index, chosen ? QVariant::fromValue<qlonglong>(*chosen) : QVariant());
    } else if (const auto* amount = qobject_cast<const QSpinBox*>(editor)) {
        model->setData(index, QVariant::fromValue<qlonglong>(amount->value()));
    }
}

bool NoticePreviewDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const auto* pressed = static_cast<const QKeyEvent*>(event);
        const int key = pressed->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The editor lives in the table's viewport.
            QWidget* table = editor->parentWidget()->parentWidget();
            // The value is committed before the editor closes, and NoHint keeps the view from
            // opening the next cell. The key then goes to the table as a new event, and returning
            // true stops the original from being handled a second time.
            QKeyEvent leave(QEvent::KeyPress, key, pressed->modifiers());
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            QCoreApplication::sendEvent(table, &leave);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QSize NoticePreviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == NoticePreviewModel::LINK) {
        // The base hint covers the cell's text alone, so the room for the arrow and frame is added
        // for this column.
        size.setWidth(size.width() + COMBO_CHROME);
    }
    return size;
}

} // namespace orvane::ui
