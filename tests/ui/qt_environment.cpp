#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Widget tests need one QApplication for the whole test program; it lives
// for as long as GoogleTest runs the tests.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        use_desktop_screen();
        static int argc = 1;
        static char name[] = "orvane-ui-test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override
    {
        application_.reset();
        screen_.reset();
    }

  private:
    // The offscreen platform's own screen is 800 pixels square, less than
    // the sizes the tests give their windows, which a window fits itself to:
    // the tests' windows open on a desktop's screen instead.
    void use_desktop_screen()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen") {
            return;
        }
        // In the current folder: Qt reads a colon as the end of the platform's
        // argument, and a path into another folder may hold a drive's.
        screen_ = std::make_unique<QTemporaryFile>(QStringLiteral("orvane-screen-XXXXXX.json"));
        const QByteArray json = R"({"screens":[{"name":"screen","x":0,"y":0,"width":1920,"height":1080}]})";
        ASSERT_TRUE(screen_->open());
        ASSERT_EQ(screen_->write(json), json.size());
        screen_->flush();
        const QString path = QDir::current().relativeFilePath(screen_->fileName());
        ASSERT_FALSE(path.contains(QLatin1Char(':'))) << path.toStdString();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    }

    std::unique_ptr<QTemporaryFile> screen_;
    std::unique_ptr<QApplication> application_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
