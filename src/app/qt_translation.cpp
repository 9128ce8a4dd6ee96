/*
 * The translator is installed only after its file has loaded, and the caller owns it.
 */
#include "app/qt_translation.h"

#include "app/resources.h"

#include <QCoreApplication>

namespace orvane::app {

std::unique_ptr<QTranslator> install_qt_translation()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(resource_path(QString::fromLatin1(QT_TRANSLATION_FILE))) ||
        !QCoreApplication::installTranslator(translator.get())) {
        // Destroys the translator here, so none stays installed when null is returned.
        return nullptr;
    }
    return translator;
}

} // namespace orvane::app
