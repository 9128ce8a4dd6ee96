#pragma once

// The images the Windows installer shows on its pages, drawn from the brand
// symbol: the side picture of its finish page and the picture at the right
// of its other pages' headers, in the sizes the installer's pages take.

#include <QImage>
#include <QSize>

namespace orvane::tools {

inline constexpr QSize INSTALLER_SIDEBAR_SIZE{164, 314};
inline constexpr QSize INSTALLER_HEADER_SIZE{150, 57};

struct InstallerImages {
    QImage sidebar;
    QImage header;
};

// Both images, opaque: the symbol on the navigation panel's navy for the
// side picture, on white (the header's own colour) for the header. `brand`
// is the square brand symbol; a null image draws the backgrounds alone.
InstallerImages draw_installer_images(const QImage& brand);

} // namespace orvane::tools
