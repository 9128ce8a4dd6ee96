#include "ui/icon_shapes.h"
#include "ui/icons.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <variant>

namespace orvane::ui {
namespace {

// The shape as the SVG document Qt Svg would have drawn the icon from.
QByteArray svg_document(const IconShape& shape, const QString& colour, int edge)
{
    struct Element {
        QString operator()(const IconRect& r) const
        {
            return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"/>")
                .arg(r.x)
                .arg(r.y)
                .arg(r.width)
                .arg(r.height)
                .arg(r.rx);
        }
        QString operator()(const IconCircle& c) const
        {
            return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>").arg(c.cx).arg(c.cy).arg(c.r);
        }
        QString operator()(const IconPath& p) const
        {
            return QStringLiteral("<path d=\"%1\"/>")
                .arg(QString::fromLatin1(p.data.data(), static_cast<qsizetype>(p.data.size())));
        }
    };
    QString content;
    for (const IconElement& element : shape.elements) {
        content += std::visit(Element{}, element);
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"%1\" height=\"%1\" "
                          "fill=\"none\" stroke=\"%2\" stroke-width=\"1.7\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\">%3</svg>")
        .arg(edge)
        .arg(colour, content)
        .toUtf8();
}

QImage rendered_by_qt_svg(const QByteArray& document, int edge)
{
    QSvgRenderer renderer(document);
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

// Our drawing and Qt Svg's may differ by a shade along the antialiased edges
// (the two flatten curves and place caps a little differently), never by a
// misplaced stroke: a wrong sign, flag or relative point moves a whole line,
// hundreds of pixels' worth of alpha.
constexpr int ALPHA_TOLERANCE = 32;
constexpr int EDGE_PIXELS_ALLOWED = 4;

TEST(IconsAgainstQtSvg, EveryShapeAtEveryScaleMatchesQtSvg)
{
    const QString colour = QStringLiteral("#2F6F6A");
    for (const IconShape& shape : icon_shapes()) {
        const QString name = QString::fromLatin1(shape.name.data(), static_cast<qsizetype>(shape.name.size()));
        for (const int edge : {18, 22, 27, 36, 96}) {
            const QImage ours = icon_pixmap(name, colour, edge).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage theirs =
                rendered_by_qt_svg(svg_document(shape, colour, edge), edge).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(ours.size(), theirs.size()) << shape.name << " " << edge;
            long ink = 0;
            int differing = 0;
            for (int y = 0; y < edge; ++y) {
                for (int x = 0; x < edge; ++x) {
                    const int a = qAlpha(ours.pixel(x, y));
                    const int b = qAlpha(theirs.pixel(x, y));
                    ink += b;
                    differing += std::abs(a - b) > ALPHA_TOLERANCE ? 1 : 0;
                }
            }
            ASSERT_GT(ink, 0) << "Qt Svg drew nothing for " << shape.name;
            EXPECT_LE(differing, EDGE_PIXELS_ALLOWED) << shape.name << " at " << edge << " px";
        }
    }
}

} // namespace
} // namespace orvane::ui
