#pragma once

// How many threads Qt paints the window's widgets on.

namespace orvane::ui {

// Qt's raster engine hands every fill taller than 96 lines (a frame, a
// scroll bar, an anti-aliased border, a row of text) to its global thread
// pool, split into as many pieces as the machine has cores, and waits for
// them all. A widget's fills are a few hundred lines at most: waking a dozen
// threads costs more than the fill, and on a busy PC the window waits for
// threads the system has not run yet. One pool thread does the pieces one
// after another at once. Nothing of ours runs on that pool.
void keep_painting_on_one_pool_thread();

} // namespace orvane::ui
