/*
 * Lays out cards in rows of equal cells whose height follows from the width. One routine, arrange,
 * both measures and places: heightForWidth runs it without touching the cards, and setGeometry
 * runs it again to move them, so the height promised and the height used come from the same
 * arithmetic. Each pass filters out empty items first, so a hidden card takes no cell and the rest
 * close up.
 */
#include "ui/common/card_grid_layout.h"

#include "ui/theme.h"

#include <QWidget>

#include <algorithm>

namespace orvane::ui {

CardGridLayout::CardGridLayout(QWidget* parent, int least_width) : ItemListLayout(parent), least_width_(least_width)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(CARD_GAP);
}

Qt::Orientations CardGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool CardGridLayout::hasHeightForWidth() const
{
    return true;
}

int CardGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

std::vector<QLayoutItem*> CardGridLayout::shown() const
{
    std::vector<QLayoutItem*> visible;
    std::copy_if(items().begin(), items().end(), std::back_inserter(visible),
                 [](const QLayoutItem* item) { return !item->isEmpty(); });
    return visible;
}

// `width` is the space inside the margins. With four cards, a least width of 200 and a gap of 10,
// a width of 700 gives 167 each on one line, so two columns of 345 are used. Five cards step
// through 5, 3, 2 and 1. The result is at least 1 even with no cards, which keeps arrange's
// division and row step valid.
int CardGridLayout::columns_at(int width) const
{
    const int cards = static_cast<int>(shown().size());
    int columns = std::max(1, cards);
    // All on one line, else half as many (rounded up), down to one.
    while (columns > 1 && (width - (columns - 1) * spacing()) / columns < least_width_) {
        columns = (columns + 1) / 2;
    }
    return columns;
}

// Asks for one column and the tallest single card only; the height of stacked rows reaches Qt
// through heightForWidth.
QSize CardGridLayout::minimumSize() const
{
    int height = 0;
    for (const QLayoutItem* item : shown()) {
        height = std::max(height, item->minimumSize().height());
    }
    return QSize(least_width_, height).grownBy(contentsMargins());
}

QSize CardGridLayout::sizeHint() const
{
    const std::vector<QLayoutItem*> items = shown();
    // With no cards this is negative, so the hint falls back to the least width.
    const int width = static_cast<int>(items.size()) * (least_width_ + spacing()) - spacing();
    return QSize(std::max(width, least_width_), heightForWidth(width));
}

void CardGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CardGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const std::vector<QLayoutItem*> items = shown();
    const int columns = columns_at(area.width());
    // Whole pixels only: three cards in 1000 with gaps of 10 get 326 each, and 2 pixels stay free
    // at the right.
    const int cell = std::max(1, (area.width() - (columns - 1) * spacing()) / columns);
    int top = area.top();
    for (std::size_t first = 0; first < items.size(); first += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(items.size(), first + static_cast<std::size_t>(columns));
        // A row is as tall as its tallest card, so it is measured in full before any card in it is
        // placed.
        int height = 0;
        for (std::size_t index = first; index < end; ++index) {
            const QLayoutItem* item = items[index];
            height =
                std::max(height, item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height());
        }
        if (apply) {
            for (std::size_t index = first; index < end; ++index) {
                const int column = static_cast<int>(index - first);
                items[index]->setGeometry(QRect(area.left() + column * (cell + spacing()), top, cell, height));
            }
        }
        // The gap is added only between rows, so the returned height has none after the last.
        top += height + (end < items.size() ? spacing() : 0);
    }
    return top - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace orvane::ui
