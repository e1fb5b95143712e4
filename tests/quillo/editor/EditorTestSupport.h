#pragma once

#include "platform/concurrency/Spawn.h"
#include "quillo/editor/EditorSession.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillo::editor::test {

using concurrency::syncWait;

// A temporary library with the real edit store, document store, engine, text
// finder and field detector behind every session a test makes; usage events
// and feedback are recorded.
class EditorTest : public quillo::test::HomeTest {
public:
    using HomeTest::home;

    EditorTest();
    // Every folder of the library below `root` instead of the test's home.
    explicit EditorTest(const std::filesystem::path& root);
    ~EditorTest() override;

    std::filesystem::path root() const { return m_root; }
    std::filesystem::path documents() const { return m_root / "Documents"; }
    std::filesystem::path libraryFile(const storage::StoredDocument& document) const
    {
        return documents() / document.relativePath;
    }

    // A library document of text pages (612 × 792 points unless given).
    storage::StoredDocument makeDocument(const std::string& name, const std::vector<std::string>& texts);
    storage::StoredDocument makePages(const std::string& name, const std::vector<quillo::test::pdf::FixturePage>& pages);
    // A library document whose file the caller writes.
    storage::StoredDocument documentAt(const std::string& relativePath);

    EditorServices services();
    std::unique_ptr<EditorSession> open(const storage::StoredDocument& document, bool load = true);

    // Every property change a session reports, in order.
    struct Recorder {
        std::vector<EditorProperty> changes;
        std::size_t count(EditorProperty property) const;
    };
    std::shared_ptr<Recorder> record(EditorSession& session);

private:
    explicit EditorTest(const std::filesystem::path* root);  // the home when null

    std::filesystem::path m_root;

public:
    storage::FileStore fileStore;
    storage::QpdfPageCounter pageCounter;
    pdf::EditStore editStore;
    storage::DocumentStore documentStore;
    pdf::PDFEngine engine;
    pdf::PageTextFinder textFinder;
    pdf::FormFieldDetector fieldDetector;
    std::vector<record::RecordEvent> usage;
    std::vector<EditorHaptic> haptics;
    bool hapticsOn = true;
};

// The window's library list: counts the reloads the editor asks for.
class CountingLibrary final : public kit::LibraryListing {
public:
    concurrency::Task<void> reload() override
    {
        ++reloads;
        co_return;
    }
    const std::vector<storage::StoredDocument>& documents() const override { return m_documents; }
    concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() override
    {
        co_return std::vector<storage::StoredDocument>{};
    }

    int reloads = 0;

private:
    std::vector<storage::StoredDocument> m_documents;
};

// A text item at a centre and size, in page fractions.
OverlayItem textItem(const std::string& text, graphics::Point center, graphics::Size size = {0.3, 0.05});
OverlayItem shapeItem(graphics::Point center, graphics::Size size = {0.2, 0.1});
OverlayItem blurItem(graphics::Point center, graphics::Size size);
OverlayItem fieldItem(pdf::FormFieldStyle style, graphics::Point center, graphics::Size size = {0.3, 0.04});

// The labels of a stack of steps, oldest first.
std::vector<std::string> labels(const std::vector<UndoStep>& steps);

}  // namespace quillo::editor::test
