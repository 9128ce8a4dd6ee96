#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Widget tests need one QApplication for the whole test program; it lives
// for as long as GoogleTest runs the tests.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "orvane-ui-test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override { application_.reset(); }

  private:
    std::unique_ptr<QApplication> application_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
