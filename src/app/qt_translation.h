#pragma once

#include <QTranslator>

#include <memory>

namespace orvane::app {

inline constexpr const char* QT_TRANSLATION_FILE = "qtbase_ko.qm";

// Installs Qt's Korean translation, shipped among the resources, on the
// running application, so that Qt's own texts (standard buttons, the file
// dialogs Qt draws, editor context menus) read Korean. The translator stays
// installed for as long as the returned object lives; null when the file
// cannot be loaded, and Qt keeps its English texts.
std::unique_ptr<QTranslator> install_qt_translation();

} // namespace orvane::app
