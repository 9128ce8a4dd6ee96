#pragma once

// Path data in the notation of SVG's "d" attribute, read into a QPainterPath
// so the program's line icons need no SVG renderer.

#include <QPainterPath>

#include <optional>
#include <string_view>

namespace orvane::ui {

// The path the data describes. Understood: moveto (M m), lineto (L l H h V v),
// cubic curves (C c, and S s whose first control point mirrors the previous
// curve's last), elliptical arcs (A a) and closepath (Z z), absolute and
// relative; coordinates repeated after a command continue it (after a moveto
// as lineto), numbers may run together where a sign or a second point starts
// the next one (".4-4", "1.7-4", ".5.5"). Arcs become cubic curves through
// their centre form. nullopt when the data breaks that grammar: no moveto
// first, another command letter, a missing, extra or malformed number, an arc
// flag other than 0 or 1.
std::optional<QPainterPath> parse_svg_path(std::string_view data);

} // namespace orvane::ui
