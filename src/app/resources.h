#pragma once

// Where the program finds the files it ships with, in the package, an
// installed layout or the build tree.

#include <QString>

namespace orvane::app {

// The path of the resource file `name`: the first existing one of the
// resources folder beside the program (the Windows package), the
// share/orvane/resources folder next to the program's folder (an installed
// Linux layout) and the source tree's resources folder (the build tree).
// When none exists, the first candidate, so that a missing file reads as
// missing rather than as another file.
QString resource_path(const QString& name);

} // namespace orvane::app
