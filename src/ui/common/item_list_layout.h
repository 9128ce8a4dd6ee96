#pragma once

// The item list of a layout that places its items itself: the items in the
// order they were added, owned by the layout and handed out by index as
// QLayout asks for them.

#include <QLayout>

#include <vector>

namespace orvane::ui {

class ItemListLayout : public QLayout {
  public:
    explicit ItemListLayout(QWidget* parent);
    ~ItemListLayout() override;
    ItemListLayout(const ItemListLayout&) = delete;
    ItemListLayout& operator=(const ItemListLayout&) = delete;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

  protected:
    const std::vector<QLayoutItem*>& items() const { return items_; }

  private:
    std::vector<QLayoutItem*> items_;
};

} // namespace orvane::ui
