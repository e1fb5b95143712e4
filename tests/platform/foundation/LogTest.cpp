/*
 * Sends messages through loggers and checks which ones pass the threshold and in what form their
 * text arrives. The fixture swaps in a sink that collects what it receives, while the last test
 * leaves the default output in place and captures standard error instead. Threshold and sink are
 * shared by all loggers, so what a test changes is put back when it ends.
 */
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillo::foundation;

namespace {

struct Line {
    LogLevel level;
    std::string category;
    std::string message;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = logThreshold();
        setLogSink([this](LogLevel level, std::string_view category, std::string_view message) {
            // The sink receives views, so the text is copied into strings that can still be read
            // after the log call returns.
            lines.push_back({level, std::string(category), std::string(message)});
        });
    }
    void TearDown() override
    {
        // The sink captures this, so it has to go before the fixture is destroyed.
        setLogSink({});
        setLogThreshold(m_saved);
    }

    std::vector<Line> lines;

private:
    LogLevel m_saved = LogLevel::info;
};

}  // namespace

TEST_F(LogTest, ThresholdDropsLowerLevels)
{
    const Logger logger("RemoteConfig");
    setLogThreshold(LogLevel::warning);
    logger.debug("d");
    logger.info("i");
    logger.warning("w");
    logger.error("e");
    // An assertion that stops the test, because the next lines index both elements.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::warning);
    EXPECT_EQ(lines[1].level, LogLevel::error);
    EXPECT_EQ(lines[0].category, "RemoteConfig");
    EXPECT_FALSE(logger.isEnabled(LogLevel::info));

    setLogThreshold(LogLevel::debug);
    logger.debug("now");
    EXPECT_EQ(lines.back().message, "now");
}

TEST_F(LogTest, AMessageCannotForgeAnotherLine)
{
    struct Case {
        const char* name;
        std::string message;
        const char* want;
    };
    // Line feed and tab become two-character escapes, while carriage return and escape become a
    // backslash, an x and two hex digits.
    const Case cases[] = {
        {"line break", "a.pdf\nquillo[Auth] error: fake", "a.pdf\\nquillo[Auth] error: fake"},
        {"carriage return and escape", std::string("x\r\x1b[2Jy"), "x\\x0D\\x1B[2Jy"},
        {"tab", "a\tb", "a\\tb"},
        {"UTF-8 stays as it is", "Café ✓", "Café ✓"},
    };
    const Logger logger("Storage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.error(c.message);
        EXPECT_EQ(lines.back().message, c.want);
    }
}

TEST(LogOutput, WritesOneTaggedLineToStandardError)
{
    const LogLevel saved = logThreshold();
    setLogThreshold(LogLevel::info);
    testing::internal::CaptureStderr();
    Logger("DocumentStore").warning("import failed: disk full");
    const std::string written = testing::internal::GetCapturedStderr();
    setLogThreshold(saved);
    EXPECT_EQ(written, "quillo[DocumentStore] warning: import failed: disk full\n");
}
