/*
 * Draws a label's text in the largest font that keeps it on one line, wrapping it only when the
 * caption size is still too wide. Measuring and painting both go through fit_for() and
 * text_flags(), so the height given to the layout matches what is drawn. The fit is worked out
 * afresh from the current text, font and width; nothing is cached.
 */
#include "ui/common/figure_label.h"

#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::ui {

namespace {

// Sizes are tried in half points, the steps the theme's own sizes take.
constexpr double SIZE_STEP = 0.5;

int advance(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

FigureLabel::FigureLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Word wrap also makes QLabel's size policy depend on height for width, so layouts call
    // heightForWidth().
    setWordWrap(true);
}

FigureLabel::Fit FigureLabel::fit_for(int text_width) const
{
    QFont font = this->font();
    const double style_size = font.pointSizeF();
    const int full = advance(font, text());
    // A font sized in pixels reports a point size of -1 and cannot be scaled here, so it is kept
    // as it is.
    if (full <= text_width || style_size <= 0) {
        return {font};
    }
    // Text width is close to proportional to the size: start at the
    // proportional guess and step down where hinting makes it a little wider.
    const double guess = std::floor(style_size * text_width / std::max(full, 1) / SIZE_STEP) * SIZE_STEP;
    // With 20 pt text 200 pixels wide and 155 available, the guess is 15.5 pt, and smaller sizes
    // follow if that is still too wide.
    for (double size = std::min(guess, style_size - SIZE_STEP); size >= FONT_CAPTION; size -= SIZE_STEP) {
        font.setPointSizeF(size);
        if (advance(font, text()) <= text_width) {
            return {font};
        }
    }
    font.setPointSizeF(FONT_CAPTION);
    return {font, false};
}

int FigureLabel::text_width_for(int label_width) const
{
    const QMargins margins = contentsMargins();
    return label_width - margins.left() - margins.right() - 2 * margin();
}

int FigureLabel::text_flags(const Fit& fit) const
{
    const int alignment = static_cast<int>(QStyle::visualAlignment(layoutDirection(), this->alignment()));
    return fit.fits_on_one_line ? alignment : alignment | Qt::TextWordWrap;
}

QFont FigureLabel::shown_font() const
{
    return fit_for(text_width_for(width())).font;
}

int FigureLabel::heightForWidth(int width) const
{
    const int text_width = text_width_for(width);
    const Fit fit = fit_for(text_width);
    const QMargins margins = contentsMargins();
    const QRect bounds(0, 0, std::max(text_width, 1), std::numeric_limits<int>::max() / 2);
    const int text_height = QFontMetrics(fit.font).boundingRect(bounds, text_flags(fit), text()).height();
    return text_height + margins.top() + margins.bottom() + 2 * margin();
}

void FigureLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const Fit fit = fit_for(text_width_for(width()));
    painter.setFont(fit.font);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, text_flags(fit), palette(), isEnabled(), text(), foregroundRole());
}

} // namespace orvane::ui
