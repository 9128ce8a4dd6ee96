/*
 * Turns a named icon shape into pixmaps of a chosen colour and size. app_icon() works out one edge
 * per display scale and has icon_pixmap() draw each: it looks the shape up, scales the painter
 * from the icon grid to the edge and strokes the outlines from element_outline(). A failure comes
 * back as a null pixmap, which app_icon() leaves out, so an unknown name gives an empty icon.
 */
#include "ui/icons.h"

#include "ui/icon_shapes.h"
#include "ui/svg_path.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane::ui {

namespace {

const IconShape* find_shape(const QString& name)
{
    // Kept in a local because the view passed on points into its bytes; the shape returned lies in
    // the static table and does not depend on it.
    const QByteArray wanted = name.toUtf8();
    return find_icon_shape(std::string_view(wanted.constData(), static_cast<std::size_t>(wanted.size())));
}

// The outline of one element on the icon grid; nullopt for path data that
// does not parse, which the tests rule out for every shape of the set.
std::optional<QPainterPath> element_outline(const IconElement& element)
{
    struct Outline {
        std::optional<QPainterPath> operator()(const IconRect& rect) const
        {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect.x, rect.y, rect.width, rect.height), rect.rx, rect.rx);
            return path;
        }
        std::optional<QPainterPath> operator()(const IconCircle& circle) const
        {
            QPainterPath path;
            path.addEllipse(QPointF(circle.cx, circle.cy), circle.r, circle.r);
            return path;
        }
        std::optional<QPainterPath> operator()(const IconPath& data) const { return parse_svg_path(data.data); }
    };
    return std::visit(Outline{}, element);
}

} // namespace

int round_half_even(double value)
{
    const double floor = std::floor(value);
    // floor rounds towards minus infinity, so the fraction is never negative: 23.5 gives 24, and
    // -1.5 has the even floor -2 and stays there.
    const double fraction = value - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        return static_cast<int>(floor) + 1;
    }
    return static_cast<int>(floor);
}

bool is_icon_name(const QString& name)
{
    return find_shape(name) != nullptr;
}

QPixmap icon_pixmap(const QString& name, const QString& color, int edge)
{
    const IconShape* shape = find_shape(name);
    const QColor colour = QColor::fromString(color);
    if (shape == nullptr || !colour.isValid() || edge <= 0) {
        return {};
    }
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes keep their grid coordinates and the pen grows with them: an edge of 36 scales by 1.5,
    // so the 1.7 stroke becomes 2.55 pixels wide.
    painter.scale(edge / ICON_GRID, edge / ICON_GRID);
    painter.setPen(QPen(colour, ICON_STROKE_WIDTH, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Each element is stroked on its own, so where two meet their edges blend
    // as separately drawn strokes do.
    for (const IconElement& element : shape->elements) {
        const std::optional<QPainterPath> outline = element_outline(element);
        if (!outline) {
            return {};
        }
        painter.drawPath(*outline);
    }
    // The painter has to let go of the image before its pixels are moved into the pixmap.
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

QIcon app_icon(const QString& name, const QString& color, int size)
{
    QIcon icon;
    for (const double scale : ICON_SCALES) {
        // With size 18 the edges are 18, 22 (from 22.5), 27 and 36.
        const QPixmap pixmap = icon_pixmap(name, color, round_half_even(size * scale));
        if (!pixmap.isNull()) {
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

} // namespace orvane::ui
