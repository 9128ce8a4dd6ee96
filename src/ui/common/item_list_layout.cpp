/*
 * Keeps the items in a vector in insertion order and invalidates the layout whenever one is added
 * or taken.
 */
#include "ui/common/item_list_layout.h"

namespace orvane::ui {

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {}

ItemListLayout::~ItemListLayout()
{
    // One at a time: a group's layout leaves this one as it is deleted.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
    invalidate();
}

int ItemListLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    // Null past either end is what stops the destructor's loop. A taken item is the caller's to
    // delete, and the items after it move down one index.
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

} // namespace orvane::ui
