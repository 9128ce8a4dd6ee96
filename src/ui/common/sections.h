#pragma once

// The white titled sections and numbered help cards that pages are laid out
// from, and the icons drawn sharp for the screen's pixel ratio.

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvane::ui {

// The device pixel ratio of the primary screen, 1.0 without a screen.
double screen_pixel_ratio();

// The named icon drawn at size x ratio device pixels and marked with that
// ratio, so that it covers `size` logical pixels sharply.
QPixmap icon_pixmap_at(const QString& name, const QString& color, int size, double ratio);

// A label of fixed size x size showing the named icon at the screen's ratio.
QLabel* icon_label(const QString& name, const QString& color, int size = 18);

// A white titled section. `hint` sits at the right end of the title row and
// `icon` before the title; `body` takes the remaining height. The frame takes
// ownership of `body`. `parent` is the widget whose layout will hold the
// frame: a frame made there is not moved into it later, and a widget moved
// under the application style sheet is polished again with everything in it.
QFrame* surface(QWidget* parent, const QString& title, QWidget* body, const QString& hint = {},
                const QString& icon = {});
// The same with the body built by `build_body`, given the frame to build it
// in: a body made in its frame is not moved into it, so nothing in it is told
// of a new style or polished again.
QFrame* surface(QWidget* parent, const QString& title, const std::function<QWidget*(QWidget* frame)>& build_body,
                const QString& hint = {}, const QString& icon = {});

// Numbered instructions, one step per row, inside a surface with the "info"
// icon. The steps and the hint wrap on a narrow page.
QFrame* help_card(QWidget* parent, const QString& title, const QString& hint, const QStringList& steps);

} // namespace orvane::ui
