#pragma once

#include "quillo/pdf/engine/PDFEngine.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <mutex>

namespace quillo::pdf::test {

// An engine writing into the test's own workspace, recording the metadata
// stamps it asks for.
class EngineTest : public quillo::test::HomeTest {
protected:
    EngineTest();
    ~EngineTest() override;

    std::filesystem::path file(const std::string& name) const { return home() / name; }
    std::filesystem::path workspace() const { return home() / "workspace"; }
    std::filesystem::path textPDF(const std::string& name, const std::vector<quillo::test::pdf::FixturePage>& pages);

    // Runs `operation` and returns the engine failure it throws (fails the
    // test when it throws none).
    template <class F>
    static std::optional<PDFEngineFailure> failureOf(F operation)
    {
        try {
            operation();
        } catch (const PDFEngineFailure& failure) {
            return failure;
        }
        ADD_FAILURE() << "no engine failure";
        return std::nullopt;
    }

    struct Stamp {
        std::filesystem::path file;
        std::optional<std::string> creator;
        std::optional<std::string> password;
    };
    std::vector<Stamp> stamps() const;

    PDFEngine engine;

private:
    mutable std::mutex m_mutex;
    std::vector<Stamp> m_stamps;
};

void expectQpdfCheck(const std::filesystem::path& file);

}  // namespace quillo::pdf::test
