/*
 * Breaks a list of controls into lines, as many to a line as the width allows, and places them.
 * Measuring and placing share one routine, arrange(), so the height reported by heightForWidth()
 * is the one setGeometry() fills at the same width. Items that report themselves empty, as hidden
 * widgets do, take neither room nor a gap.
 */
#include "ui/common/flow_layout.h"

#include "ui/theme.h"

#include <QWidget>

#include <algorithm>

namespace orvane::ui {

FlowLayout::FlowLayout(QWidget* parent, Qt::Alignment alignment) : ItemListLayout(parent), alignment_(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

void FlowLayout::addLayout(QLayout* layout)
{
    addChildLayout(layout);
    addItem(layout);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// Qt reports a spacing that was not set as a negative number; an explicit 0 is kept.
int FlowLayout::gap() const
{
    return spacing() >= 0 ? spacing() : BUTTON_SPACING;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items()) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty()) {
            continue;
        }
        width += (width > 0 ? gap() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return QSize(width, height).grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Fills a line until the next item would pass the right edge, then starts another below. With 200
// px and a gap of 8, items of 90, 90 and 60 give a line of 188, since 188 + 8 + 60 is 256, and a
// second line of 60.
int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int spacing = gap();
    int top = area.top();
    std::size_t first = 0;
    while (first < items().size()) {
        // The items of one line: as many as fit, at least one.
        int used = 0;
        int height = 0;
        std::size_t end = first;
        for (; end < items().size(); ++end) {
            const QLayoutItem* item = items()[end];
            if (item->isEmpty()) {
                continue;
            }
            // An item wider than the area is cut to it. The first item of a line is taken without
            // a width test, so the outer loop moves on even in a tiny area.
            const int width = std::min(item->sizeHint().width(), area.width());
            const int needed = used + (used > 0 ? spacing : 0) + width;
            if (used > 0 && needed > area.width()) {
                break;
            }
            used = needed;
            height = std::max(height, item->sizeHint().height());
        }
        if (apply) {
            // QRect::right() is left + width - 1, hence the + 1: a line of 188 in an area from 0
            // to 200 starts at 12.
            int left = alignment_ & Qt::AlignRight ? area.right() + 1 - used : area.left();
            for (std::size_t index = first; index < end; ++index) {
                QLayoutItem* item = items()[index];
                if (item->isEmpty()) {
                    continue;
                }
                const QSize size(std::min(item->sizeHint().width(), area.width()),
                                 std::min(item->sizeHint().height(), height));
                item->setGeometry(QRect(QPoint(left, top + (height - size.height()) / 2), size));
                left += size.width() + spacing;
            }
        }
        top += height + (end < items().size() ? spacing : 0);
        first = end;
    }
    return top - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace orvane::ui
