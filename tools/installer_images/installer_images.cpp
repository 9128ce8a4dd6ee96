/*
 * Draws the installer's two page pictures from one brand image. draw_installer_images works out
 * the symbol's rectangle for each picture, and picture fills the background and paints the symbol
 * into that rectangle.
 */
#include "installer_images.h"

#include "ui/theme.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace orvane::tools {

namespace {

constexpr int SIDEBAR_SYMBOL_EDGE = 96;
constexpr int SIDEBAR_SYMBOL_TOP = 40;
constexpr int HEADER_SYMBOL_EDGE = 48;
constexpr int HEADER_SYMBOL_MARGIN = 8;

// `brand` scaled smoothly into `place` on an opaque `background`.
QImage picture(QSize size, const char* background, const QImage& brand, const QRect& place)
{
    // The installer reads bitmaps without an alpha channel.
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing; with a
    // null brand it is the whole picture.
    image.fill(QColor(QString::fromLatin1(background)));
    if (!brand.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, brand.scaled(place.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return image;
}

} // namespace

InstallerImages draw_installer_images(const QImage& brand)
{
    const QSize sidebar = INSTALLER_SIDEBAR_SIZE;
    const QSize header = INSTALLER_HEADER_SIZE;
    // The sidebar symbol starts at x = (164 - 96) / 2 = 34. The header symbol starts at x = 150 -
    // 8 - 48 = 94 and y = (57 - 48) / 2 = 4, as integer division drops the half.
    return {
        picture(sidebar, ui::INK_NAVY, brand,
                QRect((sidebar.width() - SIDEBAR_SYMBOL_EDGE) / 2, SIDEBAR_SYMBOL_TOP, SIDEBAR_SYMBOL_EDGE,
                      SIDEBAR_SYMBOL_EDGE)),
        picture(header, ui::SURFACE, brand,
                QRect(header.width() - HEADER_SYMBOL_MARGIN - HEADER_SYMBOL_EDGE,
                      (header.height() - HEADER_SYMBOL_EDGE) / 2, HEADER_SYMBOL_EDGE, HEADER_SYMBOL_EDGE)),
    };
}

} // namespace orvane::tools
