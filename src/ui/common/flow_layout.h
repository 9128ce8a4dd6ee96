#pragma once

// A row of controls that wraps onto further lines when its width runs out,
// as text does: a page made narrow (a small screen, doubled text) keeps its
// buttons in sight instead of pushing them past the edge.

#include "ui/common/item_list_layout.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace orvane::ui {

class FlowLayout : public ItemListLayout {
  public:
    // `alignment` places each line: Qt::AlignLeft, or Qt::AlignRight for a
    // row of buttons that ends at the right edge.
    explicit FlowLayout(QWidget* parent = nullptr, Qt::Alignment alignment = Qt::AlignLeft);

    // A group kept together on one line (a label and its field).
    void addLayout(QLayout* layout);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The widest single item: anything wider wraps.
    QSize minimumSize() const override;
    // Every item on one line.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Lays the items out in `rect` (only measures unless `apply`) and
    // returns the height they take.
    int arrange(const QRect& rect, bool apply) const;
    int gap() const;

    Qt::Alignment alignment_;
};

} // namespace orvane::ui
