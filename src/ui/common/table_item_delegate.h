#pragma once

// How the business tables draw their cells.

#include <QStyledItemDelegate>

namespace orvane::ui {

// Draws a cell as Qt's own delegate does, with two differences. A selected
// row is drawn in the selection's text colour, which would turn a balance's
// amber or red into the body colour: cells that carry a colour of their own
// keep it while selected, on the selection's light background. And a cell
// whose text fits on one line has that text laid out once: Qt's delegate
// lays it out five or six times per cell (for each part's rectangle, for
// eliding and for drawing), and with the bundled font each layout is most
// of what a table's repaint costs.
class TableItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace orvane::ui
