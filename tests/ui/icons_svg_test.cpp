#include "icon_reference.h"
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane::ui {
namespace {

// Our drawing and Qt Svg's may differ by a shade along the antialiased edges
// (rounded corners are flattened a little differently), never by a misplaced
// stroke: a wrong sign, flag or relative point moves a whole line, dozens of
// pixels even at 18 px.
constexpr int ALPHA_TOLERANCE = 32;
constexpr int EDGE_PIXELS_ALLOWED = 4;

TEST(IconsAgainstQtSvg, EveryShapeAtEveryScaleMatchesQtSvg)
{
    const QString colour = QStringLiteral("#2F6F6A");
    for (const IconShape& shape : icon_shapes()) {
        const QString name = QString::fromLatin1(shape.name.data(), static_cast<qsizetype>(shape.name.size()));
        for (const int edge : {18, 22, 27, 36, 96}) {
            const QImage ours = icon_pixmap(name, colour, edge).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage theirs = tools::render_with_qt_svg(tools::icon_svg_document(shape, colour, edge), edge)
                                      .convertToFormat(QImage::Format_ARGB32);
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
