#include "ui/svg_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace orvane::ui {
namespace {

struct Element {
    QPainterPath::ElementType type;
    double x;
    double y;
};

std::vector<Element> elements(const QPainterPath& path)
{
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        out.push_back({element.type, element.x, element.y});
    }
    return out;
}

void expect_same_path(std::string_view data, std::string_view absolute)
{
    const auto parsed = parse_svg_path(data);
    const auto expected = parse_svg_path(absolute);
    ASSERT_TRUE(parsed.has_value()) << data;
    ASSERT_TRUE(expected.has_value()) << absolute;
    const auto got = elements(*parsed);
    const auto want = elements(*expected);
    ASSERT_EQ(got.size(), want.size()) << data;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << data << " element " << i;
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << data << " element " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << data << " element " << i;
    }
}

TEST(SvgPath, AbsoluteCommandsGiveTheirPointsInOrder)
{
    const auto path = parse_svg_path("M1 2L3 4C5 6 7 8 9 10Z");
    ASSERT_TRUE(path.has_value());
    const auto got = elements(*path);
    const std::vector<Element> want = {
        {QPainterPath::MoveToElement, 1, 2},       {QPainterPath::LineToElement, 3, 4},
        {QPainterPath::CurveToElement, 5, 6},      {QPainterPath::CurveToDataElement, 7, 8},
        {QPainterPath::CurveToDataElement, 9, 10}, {QPainterPath::LineToElement, 1, 2}};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << i;
        EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << i;
        EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << i;
    }
}

TEST(SvgPath, RelativeRepeatedAndRunTogetherFormsMatchTheirAbsoluteForm)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"m1 2", "M1 2"},
        {"M1 2 3 4 5 6", "M1 2L3 4L5 6"},
        {"m1 2 2 2 1 0", "M1 2L3 4L4 4"},
        {"m1 1 2 2m1 1 3 3", "M1 1L3 3M4 4L7 7"},
        {"M0 0l.4-4", "M0 0L0.4 -4"},
        {"M0 0l1.7-4", "M0 0L1.7 -4"},
        {"M0 0L.5.5", "M0 0L0.5 0.5"},
        {"M1e1-2E-1 +3 4", "M10 -0.2L3 4"},
        {" M 1 , 2\tL3,4\n", "M1 2L3 4"},
        {"M1 1H4V6h-1v-2", "M1 1L4 1L4 6L3 6L3 4"},
        {"M1 1c1 1 2 2 3 3 1 1 2 2 3 3", "M1 1C2 2 3 3 4 4C5 5 6 6 7 7"},
        // A smooth curve mirrors the previous curve's second control point,
        // and after anything but a curve starts at the current point.
        {"M3.5 19c.4-4 2.4-6 5.5-6s5.1 2 5.5 6", "M3.5 19C3.9 15 5.9 13 9 13C12.1 13 14.1 15 14.5 19"},
        {"M0 0C1 0 2 1 3 3S5 5 6 6s1 1 2 0", "M0 0C1 0 2 1 3 3C4 5 5 5 6 6C7 7 7 7 8 6"},
        {"M1 1L2 2S4 4 5 5", "M1 1L2 2C2 2 4 4 5 5"},
        // After a closepath the current point is the subpath's start, and
        // drawing on starts a new subpath there.
        {"M2 2h3v3zl1 1", "M2 2L5 2L5 5ZM2 2L3 3"},
        {"M2 2h3v3zm1 1h1", "M2 2L5 2L5 5ZM3 3L4 3"},
        // Arc flags are single characters and may run into the next number.
        {"M0 0a5 5 0 0110 0", "M0 0A5 5 0 0 1 10 0"},
        // An arc with a zero radius is a line; one that ends where it starts
        // is left out.
        {"M0 0A0 5 0 0 1 10 0", "M0 0L10 0"},
        {"M3 3A5 5 0 0 1 3 3L4 4", "M3 3L4 4"},
    };
    for (const auto& [data, absolute] : cases) {
        expect_same_path(data, absolute);
    }
}

TEST(SvgPath, ArcsFollowTheirCentreForm)
{
    struct Case {
        std::string_view data;
        QRectF bounds;
    };
    const double root3 = std::sqrt(3.0);
    const Case cases[] = {
        // Sweep 1 turns the positive way, which on a y-down grid is clockwise.
        {"M0 0A5 5 0 0 1 10 0", QRectF(0, -5, 10, 5)},
        {"M0 0A5 5 0 0 0 10 0", QRectF(0, 0, 10, 5)},
        // Radii too small to span the ends grow just enough.
        {"M0 0A1 1 0 0 1 10 0", QRectF(0, -5, 10, 5)},
        // The large arc of radius 10 over a chord of 10 turns 300 degrees round (5, 5 root 3).
        {"M0 0a10 10 0 1 0 10 0", QRectF(-5, 0, 20, 10 + 5 * root3)},
        {"M0 0A10 10 0 0 0 10 0", QRectF(0, 0, 10, 10 - 5 * root3)},
        // A rotated ellipse, scaled up to reach: its half width is 2.5 across the chord.
        {"M0 0A4 2 90 0 1 0 10", QRectF(0, 0, 2.5, 10)},
        // The wallet's rounded corner.
        {"M18 6.5a2 2 0 0 1 2 2", QRectF(18, 6.5, 2, 2)},
    };
    for (const auto& [data, bounds] : cases) {
        const auto path = parse_svg_path(data);
        ASSERT_TRUE(path.has_value()) << data;
        const QRectF got = path->boundingRect();
        EXPECT_NEAR(got.left(), bounds.left(), 0.01) << data;
        EXPECT_NEAR(got.top(), bounds.top(), 0.01) << data;
        EXPECT_NEAR(got.right(), bounds.right(), 0.01) << data;
        EXPECT_NEAR(got.bottom(), bounds.bottom(), 0.01) << data;
    }
    const auto corner = parse_svg_path("M18 6.5a2 2 0 0 1 2 2");
    const QPointF middle = corner->pointAtPercent(0.5);
    EXPECT_NEAR(middle.x(), 18 + std::sqrt(2.0), 0.01);
    EXPECT_NEAR(middle.y(), 8.5 - std::sqrt(2.0), 0.01);
}

TEST(SvgPath, MalformedDataIsRefused)
{
    for (const std::string_view data : {
             "L1 1",               // no moveto first
             "z",                  // likewise
             "M1",                 // half a coordinate pair
             "M1 2 3",             // a repeated pair cut short
             "M1 2X3 4",           // no such command
             "M1 2Q3 4 5 6",       // quadratic curves are not read
             "M1 2z3 4",           // closepath takes no numbers
             "M1 2h",              // a command without its number
             "M. 1",               // a point without digits
             "M+-1 0",             // two signs
             "M1e999 0",           // out of range
             "M1 2a1 1 0 2 1 3 3", // a flag other than 0 or 1
             "M1 2a1 1 0 0 1 3",   // an arc without its end
             "M1,,2",              // two commas
             "M,1 2",              // a comma before the first number
             "M1 2L3 4,",          // a comma that promises a number
             "M1 2,L3 4",          // likewise before a command
         }) {
        EXPECT_FALSE(parse_svg_path(data).has_value()) << data;
    }
}

} // namespace
} // namespace orvane::ui
