/*
 * Checks the resource files as the application finds them through resource_path(), then the font
 * it sets up from them. The font test changes the font of the shared QApplication, which stays
 * changed for later tests.
 */
#include "app/application.h"
#include "app/resources.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(Resources, EveryResourceIsFoundAndReadable)
{
    for (const char* name : {"PretendardVariable.ttf", "app-icon.ico", "brand-robot.png", "qtbase_ko.qm"}) {
        EXPECT_TRUE(QFileInfo(resource_path(QString::fromLatin1(name))).isFile()) << name;
    }
    // Shows that the check above can fail: an unknown name must not resolve to an existing file.
    EXPECT_FALSE(QFileInfo(resource_path(QStringLiteral("no-such-resource.bin"))).exists());
}

TEST(Resources, AppIconHoldsSixteenToTwoHundredFiftySixPixels)
{
    QImageReader reader(resource_path(QStringLiteral("app-icon.ico")));
    std::vector<int> edges;
    // An icon file holds several images. The first is read before any jump, and the loop ends when
    // no next one exists.
    do {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), image.height());
        edges.push_back(image.width());
    } while (reader.jumpToNextImage());
    ASSERT_FALSE(edges.empty());
    EXPECT_EQ(*std::min_element(edges.begin(), edges.end()), 16);
    EXPECT_EQ(*std::max_element(edges.begin(), edges.end()), 256);
}

TEST(Resources, BundledFontBecomesTheApplicationFont)
{
    const QString family = configure_application_font();
    EXPECT_EQ(family, QStringLiteral("Pretendard Variable"));
    const QFont font = QApplication::font();
    // Order matters: the bundled family comes first and the others are fallbacks.
    EXPECT_EQ(font.families(), (QStringList{family, QStringLiteral("맑은 고딕"), QStringLiteral("Malgun Gothic")}));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.5);
    EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
}

} // namespace
} // namespace orvane::app
