#include "quillo/app/AppWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

namespace {

// One application object for the whole test program, on the offscreen
// platform, created before the first test and destroyed after the last.
class QtTestEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        quillo::app::chooseRendererForPlatform();
    }
    void TearDown() override { m_app.reset(); }

private:
    char m_name[10] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
