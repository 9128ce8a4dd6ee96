#pragma once

// Cards side by side in equal widths, as many to a line as keep each at
// least `least_width` wide (all, half, or one): a narrow page shows its
// cards two by two instead of squeezing their figures.

#include "ui/common/item_list_layout.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace orvane::ui {

class CardGridLayout : public ItemListLayout {
  public:
    CardGridLayout(QWidget* parent, int least_width);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // How many cards share a line at `width`.
    int columns_at(int width) const;

  private:
    int arrange(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> shown() const;

    int least_width_;
};

} // namespace orvane::ui
