#pragma once

// The closed set of line icons as shapes on a 24 x 24 grid: rectangles,
// circles and SVG path data, all stroked and never filled.

#include <span>
#include <string_view>
#include <variant>

namespace orvane::ui {

inline constexpr double ICON_GRID = 24.0;
inline constexpr double ICON_STROKE_WIDTH = 1.7;

// A rectangle with corners rounded by `rx` both ways (0 for square corners).
struct IconRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rx = 0;
};

struct IconCircle {
    double cx = 0;
    double cy = 0;
    double r = 0;
};

// Path data in SVG notation (svg_path.h).
struct IconPath {
    std::string_view data;
};

using IconElement = std::variant<IconRect, IconCircle, IconPath>;

struct IconShape {
    std::string_view name;
    std::span<const IconElement> elements;
};

// Every shape of the set, in a fixed order.
std::span<const IconShape> icon_shapes();

// The shape of that name; null for a name outside the set.
const IconShape* find_icon_shape(std::string_view name);

} // namespace orvane::ui
