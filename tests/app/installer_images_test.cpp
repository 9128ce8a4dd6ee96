/*
 * Checks the two pictures drawn for the installer, sidebar and header, against the size,
 * background colour and opacity expected of each. The pair is drawn once from the real symbol and
 * once from a null image, so that the background can be judged apart from the symbol. Each picture
 * is then written as a BMP and read back to show that nothing is lost.
 */
#include "installer_images.h"

#include "support/source_tree.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace orvane::tools {
namespace {

// How many pixels of `image` differ from its top-left corner's colour.
int pixels_unlike_the_corner(const QImage& image)
{
    // The corner stands for the background, which works only while the symbol stays clear of it.
    const QRgb corner = image.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) != corner ? 1 : 0;
        }
    }
    return count;
}

TEST(InstallerImages, TheBrandSymbolOnOpaqueBitmapsOfThePagesSizes)
{
    const QImage brand(QString::fromStdString(orvane::testing::source_file("resources/brand-robot.png").string()));
    ASSERT_FALSE(brand.isNull());
    const InstallerImages images = draw_installer_images(brand);
    const InstallerImages empty = draw_installer_images(QImage());

    struct Case {
        const char* name;
        // References, so both sets of images must outlive the table of cases.
        const QImage& image;
        const QImage& background_only;
        QSize size;
        const char* background;
    };
    const Case cases[] = {
        {"sidebar", images.sidebar, empty.sidebar, INSTALLER_SIDEBAR_SIZE, ui::INK_NAVY},
        {"header", images.header, empty.header, INSTALLER_HEADER_SIZE, ui::SURFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image.size(), c.size);
        EXPECT_FALSE(c.image.hasAlphaChannel()) << "the installer reads bitmaps without alpha";
        EXPECT_EQ(QColor(c.image.pixel(0, 0)), QColor(QString::fromLatin1(c.background)));
        EXPECT_EQ(pixels_unlike_the_corner(c.background_only), 0);
        // More than a twentieth of the area has to differ: for 100 by 100 pixels, at least 501.
        EXPECT_GT(pixels_unlike_the_corner(c.image), c.size.width() * c.size.height() / 20) << "the symbol shows";

        QBuffer bitmap;
        ASSERT_TRUE(bitmap.open(QIODevice::ReadWrite));
        ASSERT_TRUE(c.image.save(&bitmap, "BMP"));
        EXPECT_TRUE(bitmap.data().startsWith("BM"));
        // QImage equality takes in the format, so the decoded picture is brought to RGB32 before
        // comparing.
        EXPECT_EQ(QImage::fromData(bitmap.data(), "BMP").convertToFormat(QImage::Format_RGB32), c.image);
    }
}

} // namespace
} // namespace orvane::tools
