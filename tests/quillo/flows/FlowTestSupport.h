#pragma once

#include "quillo/library/DocumentLibrary.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/kit/AppLock.h"
#include "quillo/record/RecordEvent.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/concurrency/Clock.h"

#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::flows::test {

inline constexpr graphics::Size kLetter{612, 792};

// One page per text, each text large in the middle of its page.
std::filesystem::path textPdf(const std::filesystem::path& file, const std::vector<std::string>& texts,
                              graphics::Size size = kLetter);
// pdftotext of one page (1-based), in the mode given.
std::string pageText(const std::filesystem::path& file, int page, const char* mode = "-layout");
void expectQpdfCheckPasses(const std::filesystem::path& file);

// A photo-like page: one PNG picture kept as it is, which every
// compression level shrinks.
std::filesystem::path writePhotoPdf(pdf::PDFEngine& engine, const std::filesystem::path& destination);

// A library of its own with the real store, listing and engine, a lock whose
// owner answers as told and a router over a virtual clock.
class FlowTest : public storage::test::LibraryTest {
protected:
    FlowTest();

    // A photo PDF at the relative path, listed as the store lists it.
    storage::StoredDocument addPhotoPdf(const std::string& relativePath);
    storage::StoredDocument recordOf(const std::string& relativePath);
    ToolFlow::Services services();
    void settle();

    pdf::PDFEngine engine;
    app::test::FakeOwner owner;
    kit::AppLock lock{owner};
    library::DocumentLibrary listing{store};
    concurrency::VirtualClock clock;
    std::vector<record::RecordEvent> routerUsage;
    navigation::ToolRouter router{[this](const record::RecordEvent& event) { routerUsage.push_back(event); }, &clock};
    int dismissals = 0;
};

}  // namespace quillo::flows::test
