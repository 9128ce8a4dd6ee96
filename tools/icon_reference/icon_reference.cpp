/*
 * Turns an icon shape into SVG text and rasterises such text with Qt Svg. Each element of the
 * shape is a variant that a visitor converts to one SVG tag; the tags are joined in order, so
 * later elements paint over earlier ones. The two public functions share no state and meet only in
 * the document bytes.
 */
#include "icon_reference.h"

#include <QPainter>
#include <QSvgRenderer>

#include <variant>

namespace orvane::tools {

namespace {

struct ElementText {
    QString operator()(const ui::IconRect& r) const
    {
        return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"/>")
            .arg(r.x)
            .arg(r.y)
            .arg(r.width)
            .arg(r.height)
            .arg(r.rx);
    }
    QString operator()(const ui::IconCircle& c) const
    {
        return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>").arg(c.cx).arg(c.cy).arg(c.r);
    }
    QString operator()(const ui::IconPath& p) const
    {
        // The length is passed explicitly, so the path data needs no terminating zero.
        return QStringLiteral("<path d=\"%1\"/>")
            .arg(QString::fromLatin1(p.data.data(), static_cast<qsizetype>(p.data.size())));
    }
};

} // namespace

QByteArray icon_svg_document(const ui::IconShape& shape, const QString& colour, int edge)
{
    QString content;
    for (const ui::IconElement& element : shape.elements) {
        content += std::visit(ElementText{}, element);
    }
    // Colour and content go in through one two-argument call, so a percent sign followed by a
    // digit inside either is not taken for a placeholder.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"%1\" height=\"%1\" "
                          "fill=\"none\" stroke=\"%2\" stroke-width=\"1.7\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\">%3</svg>")
        .arg(edge)
        .arg(colour.toHtmlEscaped(), content)
        .toUtf8();
}

QImage render_with_qt_svg(const QByteArray& document, int edge)
{
    QSvgRenderer renderer(document);
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; after this fill, an invalid document yields a fully
    // transparent image.
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

} // namespace orvane::tools
