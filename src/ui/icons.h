#pragma once

// The program's closed set of line icons (icon_shapes.h) drawn with QPainter
// in any colour and rendered sharp at the common display scalings.

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <array>

namespace orvane::ui {

// The scales each icon is rendered at, so Qt can pick a sharp pixmap at the
// common display scalings.
inline constexpr std::array<double, 4> ICON_SCALES = {1.0, 1.25, 1.5, 2.0};

// Rounds to the nearest integer with an exact half going to the even
// neighbour (22.5 -> 22), the rule every icon and pixmap edge follows.
int round_half_even(double value);

// True for the names of the closed icon set ("ledger", "audit", "people",
// "wallet", "calculator", "sheet", "check", "info").
bool is_icon_name(const QString& name);

// One antialiased pixmap of the named icon stroked in `color` at `edge`
// device pixels on a transparent ground; null when the name is unknown, the
// colour is not one or the edge is not positive.
QPixmap icon_pixmap(const QString& name, const QString& color, int edge);

// The named icon in `color` with one pixmap per entry of ICON_SCALES.
QIcon app_icon(const QString& name, const QString& color, int size = 18);

} // namespace orvane::ui
