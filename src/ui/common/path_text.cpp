/*
 * Converts through UTF-16 in both directions, so Korean file names survive whatever the system's
 * narrow encoding.
 */
#include "ui/common/path_text.h"

namespace orvane::ui {

std::filesystem::path path_from_text(const QString& text)
{
    return std::filesystem::path(text.toStdU16String());
}

QString text_from_path(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

} // namespace orvane::ui
