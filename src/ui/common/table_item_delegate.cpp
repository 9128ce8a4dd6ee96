/*
 * Draws table cells: a plain text that fits on one line is laid out and drawn here, and every
 * other cell is left to QStyledItemDelegate. paint() runs paint_content() first and
 * draw_cell_marks() after it, so the selection bar and the focus outline lie on top of the cell's
 * background. initStyleOption() serves both ways of drawing, since Qt's own paint() calls the same
 * override.
 */
#include "ui/common/table_item_delegate.h"

#include "ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTextLayout>

#include <utility>

namespace orvane::ui {

void TableItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // The base call puts the model's foreground into the normal text colour; repeating it as the
    // highlighted one lets a coloured cell keep its colour while selected. Without a foreground
    // the variant is invalid and the palette stays as it was.
    if (foreground.canConvert<QBrush>()) {
        option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
    }
}

void draw_cell_marks(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    constexpr int SELECTION_BAR = 3;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    bool row_start = index.column() == 0;
    if (const auto* table = qobject_cast<const QTableView*>(view)) {
        const QHeaderView* header = table->horizontalHeader();
        int first = 0;
        // Columns can be moved or hidden, so the row starts at the first shown section in visual
        // order: with visual 0 hidden and visual 1 shown, `first` ends at 1. Stopping at count() -
        // 1 keeps the index inside the header when every section is hidden.
        while (first < header->count() - 1 && header->isSectionHidden(header->logicalIndex(first))) {
            ++first;
        }
        row_start = index.column() == header->logicalIndex(first);
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0 && view != nullptr && view->hasFocus();
    if (!(selected && row_start) && !focused) {
        return;
    }
    painter->save();
    if (selected && row_start) {
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), SELECTION_BAR, option.rect.height()),
                          QColor(QString::fromLatin1(SAGE_TEAL)));
    }
    if (focused) {
        painter->setPen(QPen(QColor(QString::fromLatin1(INK_NAVY)), FOCUS_WIDTH));
        painter->setBrush(Qt::NoBrush);
        // A pen of two pixels centred on the rectangle's edge falls inside it.
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

void TableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paint_content(painter, option, index);
    draw_cell_marks(painter, option, index);
}

void TableItemDelegate::paint_content(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    constexpr auto parts = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
    // Icons, check boxes, an open editor and Qt's focus frame are left to Qt.
    if (item.text.isEmpty() || (item.features & parts) != 0 ||
        (item.state & (QStyle::State_Editing | QStyle::State_HasFocus)) != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

    // The same text rectangle and position Qt's style gives a fitting line:
    // a table shows its item's text across the whole cell, whatever the text.
    const QString text = std::exchange(item.text, QString());
    // With a metric of 2 the margin is 3 on each side, so a text rectangle 100 wide leaves 94 for
    // the line, and a text 95 wide goes to Qt.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    QTextOption layout_option;
    layout_option.setWrapMode(QTextOption::ManualWrap);
    layout_option.setTextDirection(item.direction);
    layout_option.setAlignment(QStyle::visualAlignment(item.direction, item.displayAlignment));
    QTextLayout layout(text, item.font);
    layout.setTextOption(layout_option);
    // Kept past endLayout(): a layout that frees its glyphs there shapes the
    // text a second time to draw it.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, 0));
    // ManualWrap breaks at explicit line breaks alone, so a second line means the text holds one.
    const bool one_line = !layout.createLine().isValid();
    layout.endLayout();
    // The fallback is given `option`, because the text was already taken out of `item`.
    if (!one_line || line.naturalTextWidth() > area.width()) {
        // Wrapping or eliding: Qt's own way.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // Background, selection and row line, from the style sheet.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && (item.state & QStyle::State_Active) == 0) {
        group = QPalette::Inactive;
    }
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    // The line already carries its horizontal alignment across the area's width, so `bounds`
    // serves for its top: a text 16 high centred in an area 30 high starts 7 below the area's top.
    const QRect bounds = QStyle::alignedRect(Qt::LayoutDirectionAuto, item.displayAlignment,
                                             layout.boundingRect().size().toSize(), area);
    painter->save();
    // A clip already set on the painter is narrowed, not replaced, so the text stays inside it.
    painter->setClipRect(item.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(area.x(), bounds.top()));
    painter->restore();
}

} // namespace orvane::ui
