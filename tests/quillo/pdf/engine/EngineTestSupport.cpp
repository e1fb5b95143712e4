/*
 * Gives a test an engine whose output paths are chosen inside the test's workspace and whose
 * metadata stamps are kept in memory. The stamp hook is static on PDFEngine, so the constructor
 * installs it and the destructor has to clear it.
 */
#include "tests/quillo/pdf/engine/EngineTestSupport.h"

#include "tests/support/Tools.h"

namespace quillo::pdf::test {

EngineTest::EngineTest()
    : engine([this](const std::string& name, const std::string& extension) {
          std::filesystem::create_directories(workspace());
          // A taken name gets a number from 2 upwards: with "Flat.pdf" present, the next candidate
          // is "Flat 2.pdf".
          for (int n = 1;; ++n) {
              auto candidate = workspace() / ((n == 1 ? name : name + " " + std::to_string(n)) + "." + extension);
              if (!std::filesystem::exists(candidate))
                  return candidate;
          }
      })
{
    PDFEngine::setMetadataStamp([this](const std::filesystem::path& f, const std::optional<std::string>& creator,
                                       const std::optional<std::string>& password, bool) {
        std::lock_guard lock(m_mutex);
        m_stamps.push_back({f, creator, password});
    });
}

// The hook captures this fixture, so it must go before the mutex and the list are destroyed.
EngineTest::~EngineTest() { PDFEngine::setMetadataStamp({}); }

std::filesystem::path EngineTest::textPDF(const std::string& name,
                                          const std::vector<quillo::test::pdf::FixturePage>& pages)
{
    const auto path = file(name);
    quillo::test::pdf::writeTextPDF(path, pages);
    return path;
}

std::vector<EngineTest::Stamp> EngineTest::stamps() const
{
    std::lock_guard lock(m_mutex);
    return m_stamps;
}

void expectQpdfCheck(const std::filesystem::path& file)
{
    const auto result = quillo::test::runTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace quillo::pdf::test
