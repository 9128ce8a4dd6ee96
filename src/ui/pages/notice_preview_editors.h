#pragma once

// The editors of the notice preview, made for the one cell being edited:
// the paid amount as a money editor, the linked instructor as a combo box
// over the page's one instructor list. What the clerk changes reaches the
// row at once, so the difference and the summary follow every keystroke.

#include "ui/pages/instructor_choices.h"
#include "ui/pages/notice_preview_model.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <span>
#include <vector>

namespace orvane::ui {

// What a link editor offers: "연결하지 않음", then the row's candidates, then
// every other instructor in the order of the shared list (by name, then id).
// It holds row numbers of the shared list, not entries of its own.
class LinkChoiceModel : public QAbstractListModel {
  public:
    LinkChoiceModel(const InstructorChoiceModel* instructors, std::span<const std::int64_t> candidates,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    const InstructorChoiceModel* instructors_;
    std::vector<int> order_; // rows of `instructors_`, after the "연결하지 않음" entry
};

class NoticePreviewDelegate : public QStyledItemDelegate {
  public:
    // `instructors` lists every registered instructor by name, then id.
    NoticePreviewDelegate(const InstructorChoiceModel* instructors, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A link is as wide as the combo box it opens; an amount as wide as its
    // figure (its open editor, sized for the largest amount, widens the
    // column while it is open).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    // Tab and Shift+Tab in an editor keep what it holds and leave the
    // table, as they do from the table itself, instead of walking its cells.
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    const InstructorChoiceModel* instructors_;
};

} // namespace orvane::ui
