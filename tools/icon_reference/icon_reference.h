#pragma once

// The program's icon shapes written out as SVG documents and rendered by Qt
// Svg, as the program drew its icons before it drew them itself.

#include "ui/icon_shapes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace orvane::tools {

// One "svg" root on the 24 x 24 view box, `edge` pixels square, stroked in
// `colour` (1.7 wide, round caps and joins, no fill), holding the shape's
// elements.
QByteArray icon_svg_document(const ui::IconShape& shape, const QString& colour, int edge);

// The document rendered by Qt Svg onto a transparent `edge` x `edge` image.
QImage render_with_qt_svg(const QByteArray& document, int edge);

} // namespace orvane::tools
