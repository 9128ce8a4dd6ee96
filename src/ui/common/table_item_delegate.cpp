/*
 * Paints plain one-line cells with a single text layout and hands every other cell to Qt's
 * delegate. The style draws the background from an option whose text was emptied, then the
 * prepared layout is drawn on top.
 */
#include "ui/common/table_item_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <utility>

namespace orvane::ui {

void TableItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // Replacing the highlighted text brush lets both this class's drawing and Qt's fallback keep
    // the cell's colour under selection.
    if (foreground.canConvert<QBrush>()) {
        option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
    }
}

void TableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    constexpr auto parts = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
    // Icons, check boxes, an open editor and the focus frame are left to Qt.
    if (item.text.isEmpty() || (item.features & parts) != 0 ||
        (item.state & (QStyle::State_Editing | QStyle::State_HasFocus)) != 0) {
        // The original option goes on, since the base paint makes its own copy and calls
        // initStyleOption itself.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

    // The same text rectangle and position Qt's style gives a fitting line:
    // a table shows its item's text across the whole cell, whatever the text.
    const QString text = std::exchange(item.text, QString());
    // Qt insets item text by this margin on both sides: with a margin of 3, a 100 pixel wide
    // rectangle leaves 94 for text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    QTextOption layout_option;
    // ManualWrap breaks only at explicit line separators, so an overlong text still forms one line
    // and is caught by the width test below.
    layout_option.setWrapMode(QTextOption::ManualWrap);
    layout_option.setTextDirection(item.direction);
    layout_option.setAlignment(QStyle::visualAlignment(item.direction, item.displayAlignment));
    QTextLayout layout(text, item.font);
    layout.setTextOption(layout_option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, 0));
    // An invalid second line means the first one consumed the whole text.
    const bool one_line = !layout.createLine().isValid();
    layout.endLayout();
    if (!one_line || line.naturalTextWidth() > area.width()) {
        // Wrapping or eliding: Qt's own way.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // Background, selection and row line, from the style sheet.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // An enabled cell in an inactive window uses the Inactive colours; a disabled one stays
    // Disabled either way.
    QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && (item.state & QStyle::State_Active) == 0) {
        group = QPalette::Inactive;
    }
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    // Only the top of this rectangle is used, as the layout already aligns horizontally within the
    // area's width. Centred text 16 high in an area 30 high starting at 10 gets top 17.
    const QRect bounds = QStyle::alignedRect(Qt::LayoutDirectionAuto, item.displayAlignment,
                                             layout.boundingRect().size().toSize(), area);
    painter->save();
    // Intersecting keeps a clip already set on the painter, so text cannot spill outside the
    // region being repainted.
    painter->setClipRect(item.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(area.x(), bounds.top()));
    painter->restore();
}

} // namespace orvane::ui
