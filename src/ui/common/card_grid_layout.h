#pragma once

// Cards side by side in equal widths, as many to a line as keep each at
// least `least_width` wide (all, half, or one): a narrow page shows its
// cards two by two instead of squeezing their figures.

#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

namespace orvane::ui {

class CardGridLayout : public QLayout {
  public:
    CardGridLayout(QWidget* parent, int least_width);
    ~CardGridLayout() override;
    CardGridLayout(const CardGridLayout&) = delete;
    CardGridLayout& operator=(const CardGridLayout&) = delete;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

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

    std::vector<QLayoutItem*> items_;
    int least_width_;
};

} // namespace orvane::ui
