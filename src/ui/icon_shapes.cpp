/*
 * Holds the icon drawings as compile-time tables and looks them up by name. Each drawing is an
 * array of elements, and SHAPES ties a name to one of those arrays through a span, which copies
 * nothing. icon_shapes() hands out the table and find_icon_shape() a pointer into it, so both
 * results stay valid for the whole run.
 */
#include "ui/icon_shapes.h"

#include <algorithm>

namespace orvane::ui {

namespace {

constexpr IconElement LEDGER[] = {
    IconRect{.x = 4, .y = 3.5, .width = 16, .height = 17, .rx = 2},
    IconPath{"M8 8h8M8 12h3M14 12h2M8 16h3M14 16h2"},
};
constexpr IconElement AUDIT[] = {
    IconPath{"M7 3.5h8l3 3v14H7z"},
    IconPath{"M15 3.5v4h4M9.5 12l1.7 1.7 3.8-4M9.5 17H16"},
};
constexpr IconElement PEOPLE[] = {
    IconCircle{.cx = 9, .cy = 8, .r = 3},
    IconCircle{.cx = 16.5, .cy = 9.5, .r = 2.2},
    IconPath{"M3.5 19c.4-4 2.4-6 5.5-6s5.1 2 5.5 6M14 14.2c3.7-.5 5.7 1.1 6.2 4.8"},
};
constexpr IconElement WALLET[] = {
    IconPath{"M4 6.5h14a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H4z"},
    IconPath{"M4 6.5V5a1.5 1.5 0 0 1 1.5-1.5H17M15 11h5v4h-5a2 2 0 0 1 0-4Z"},
};
constexpr IconElement CALCULATOR[] = {
    IconRect{.x = 5, .y = 3, .width = 14, .height = 18, .rx = 2},
    IconPath{"M8 6h8v4H8zM8 14h1M12 14h1M16 14h1M8 18h1M12 18h1M16 18h1"},
};
constexpr IconElement SHEET[] = {
    IconPath{"M6 3.5h9l3 3v14H6z"},
    IconPath{"M15 3.5v4h4M9 11h6M9 14h6M9 17h6M12 10v8"},
};
constexpr IconElement CHECK[] = {
    IconCircle{.cx = 12, .cy = 12, .r = 8.5},
    IconPath{"m8 12.2 2.6 2.6 5.6-6"},
};
constexpr IconElement INFO[] = {
    IconCircle{.cx = 12, .cy = 12, .r = 8.5},
    IconPath{"M12 8.2h.01M12 11.4V16"},
};

constexpr IconShape SHAPES[] = {
    {"ledger", LEDGER},         {"audit", AUDIT}, {"people", PEOPLE}, {"wallet", WALLET},
    {"calculator", CALCULATOR}, {"sheet", SHEET}, {"check", CHECK},   {"info", INFO},
};

} // namespace

std::span<const IconShape> icon_shapes()
{
    return SHAPES;
}

const IconShape* find_icon_shape(std::string_view name)
{
    // Scans the table in order and compares names exactly, so "Ledger" finds nothing while
    // "ledger" gives the first entry. The end position is turned into null because there is no
    // entry to read there.
    const auto* found =
        std::find_if(std::begin(SHAPES), std::end(SHAPES), [&](const IconShape& shape) { return shape.name == name; });
    return found == std::end(SHAPES) ? nullptr : found;
}

} // namespace orvane::ui
