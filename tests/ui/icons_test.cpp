/*
 * Checks the icon set from its path data to the finished pixels. The tests cover the rounding used
 * for pixel sizes, the sizes one icon carries, whether each path parses, and whether each shape is
 * drawn in the requested colour with soft edges and clear corners. Unknown names, unreadable
 * colours and a zero edge must give null results.
 */
#include "ui/icons.h"

#include "ui/icon_shapes.h"
#include "ui/svg_path.h"
#include "ui/theme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace orvane::ui {
namespace {

TEST(Icons, RoundingSendsExactHalvesToTheEvenNeighbour)
{
    // Halves go to the even neighbour: 22.5 becomes 22 where ordinary rounding gives 23, 23.5
    // becomes 24, and 0.5 becomes 0.
    const std::pair<double, int> cases[] = {{22.5, 22}, {23.5, 24}, {27.0, 27}, {22.6, 23}, {60.0, 60}, {0.5, 0}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(round_half_even(value), expected) << value;
    }
}

TEST(Icons, EighteenPixelIconHoldsFourScales)
{
    const QIcon icon = app_icon(QStringLiteral("ledger"), QString::fromLatin1(NAV_TEXT));
    std::vector<int> edges;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        edges.push_back(size.width());
    }
    // Sorted first so that the comparison does not depend on the order in which QIcon reports its
    // sizes. The 22 fits 18 × 1.25 = 22.5 rounded to even.
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(edges, (std::vector<int>{18, 22, 27, 36}));
}

TEST(Icons, TheSetIsEightShapesWhosePathDataParses)
{
    std::vector<std::string_view> names;
    for (const IconShape& shape : icon_shapes()) {
        names.push_back(shape.name);
        for (const IconElement& element : shape.elements) {
            if (const auto* path = std::get_if<IconPath>(&element)) {
                const auto outline = parse_svg_path(path->data);
                // Stops the test here, because the next line dereferences the outline.
                ASSERT_TRUE(outline.has_value()) << shape.name << ": " << path->data;
                EXPECT_FALSE(outline->isEmpty()) << shape.name;
            }
        }
    }
    // Compares the order as well as the names, so moving a shape within the set fails too.
    EXPECT_EQ(names, (std::vector<std::string_view>{"ledger", "audit", "people", "wallet", "calculator", "sheet",
                                                    "check", "info"}));
}

TEST(Icons, EveryShapeIsDrawnInItsColour)
{
    for (const IconShape& shape : icon_shapes()) {
        const QString name = QString::fromLatin1(shape.name.data(), static_cast<qsizetype>(shape.name.size()));
        const QImage image = icon_pixmap(name, QStringLiteral("#2F6F6A"), 36).toImage();
        ASSERT_EQ(image.size(), QSize(36, 36)) << shape.name;
        ASSERT_TRUE(image.hasAlphaChannel()) << shape.name;
        int opaque = 0;
        int partial = 0;
        int clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    // Colour is compared on fully opaque pixels alone; a translucent edge pixel
                    // can lose colour precision when its channels are stored multiplied by alpha.
                    EXPECT_EQ(pixel.rgb(), QColor(0x2F, 0x6F, 0x6A).rgb()) << shape.name << " at " << x << "," << y;
                    ++opaque;
                } else if (pixel.alpha() > 0) {
                    ++partial;
                } else {
                    ++clear;
                }
            }
        }
        EXPECT_GT(opaque, 0) << shape.name;
        // Partly transparent pixels show that the edges were antialiased.
        EXPECT_GT(partial, 0) << shape.name;
        // Line icons: most of the square stays clear, the corners always.
        EXPECT_GT(clear, 36 * 36 / 2) << shape.name;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << shape.name;
        EXPECT_EQ(image.pixelColor(35, 35).alpha(), 0) << shape.name;
    }
}

TEST(Icons, UnknownNameBadColourOrEdgeGiveNothing)
{
    EXPECT_FALSE(is_icon_name(QStringLiteral("robot")));
    EXPECT_TRUE(app_icon(QStringLiteral("robot"), QStringLiteral("#000000")).isNull());
    EXPECT_TRUE(icon_pixmap(QStringLiteral("info"), QStringLiteral("not a colour"), 18).isNull());
    EXPECT_TRUE(icon_pixmap(QStringLiteral("info"), QStringLiteral("#000000"), 0).isNull());
}

} // namespace
} // namespace orvane::ui
