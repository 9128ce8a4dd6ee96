#include "ui/icons.h"

#include "ui/theme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvane::ui {
namespace {

TEST(Icons, RoundingSendsExactHalvesToTheEvenNeighbour)
{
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
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(edges, (std::vector<int>{18, 22, 27, 36}));
}

TEST(Icons, EveryShapeIsDrawnInItsColour)
{
    for (const char* name : {"ledger", "audit", "people", "wallet", "calculator", "sheet", "check", "info"}) {
        const QImage image = icon_pixmap(QString::fromLatin1(name), QStringLiteral("#2F6F6A"), 36).toImage();
        ASSERT_EQ(image.size(), QSize(36, 36)) << name;
        bool stroked = false;
        for (int y = 0; y < image.height() && !stroked; ++y) {
            for (int x = 0; x < image.width() && !stroked; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                stroked = pixel.alpha() == 255 && pixel.rgb() == QColor(0x2F, 0x6F, 0x6A).rgb();
            }
        }
        EXPECT_TRUE(stroked) << name;
    }
}

TEST(Icons, UnknownNameGivesAnEmptyIcon)
{
    EXPECT_FALSE(is_icon_name(QStringLiteral("robot")));
    EXPECT_TRUE(app_icon(QStringLiteral("robot"), QStringLiteral("#000000")).isNull());
}

} // namespace
} // namespace orvane::ui
