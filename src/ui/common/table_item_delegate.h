#pragma once

// How the business tables draw their cells.

#include <QStyledItemDelegate>

namespace orvane::ui {

// The marks a cell carries besides its content, visible at 3:1 at least
// against anything around them: a navy frame on the current cell of the
// table that has the focus (Qt's own is a pale dotted line), and a teal bar
// at the start of the selected row, whose light fill alone is barely told
// from white.
void draw_cell_marks(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

// Draws a cell as Qt's own delegate does, with two differences. A selected
// row is drawn in the selection's text colour, which would turn a balance's
// amber or red into the body colour: cells that carry a colour of their own
// keep it while selected, on the selection's light background. And a cell
// whose text fits on one line has that text laid out once: Qt's delegate
// lays it out five or six times per cell (for each part's rectangle, for
// eliding and for drawing), and with the bundled font each layout is most
// of what a table's repaint costs. The cell's marks go over it.
class TableItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    void paint_content(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace orvane::ui
