// Writes the Windows installer's page images for scripts/package-windows:
//   installer_images <brand-robot.png> <folder>

#include "installer_images.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

bool save_bitmap(const QImage& image, const QString& path)
{
    // QSaveFile writes to a temporary file that commit() renames to `path`, so a failed save
    // leaves an existing bitmap as it was. The format is named because the image is saved to a
    // device.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "BMP") && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: installer_images <brand-robot.png> <folder>\n");
        return 2;
    }
    const QImage brand(QString::fromLocal8Bit(argv[1]));
    // An unreadable file must stop here: draw_installer_images accepts a null image and would
    // return bare backgrounds.
    if (brand.isNull()) {
        std::fprintf(stderr, "installer_images: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const orvane::tools::InstallerImages images = orvane::tools::draw_installer_images(brand);
    for (const auto& [image, name] :
         {std::pair{&images.sidebar, "installer-sidebar.bmp"}, std::pair{&images.header, "installer-header.bmp"}}) {
        // The folder must already exist, as QSaveFile does not create it. If the header fails, the
        // sidebar bitmap is already written and stays.
        if (!save_bitmap(*image, folder.filePath(QString::fromLatin1(name)))) {
            std::fprintf(stderr, "installer_images: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
