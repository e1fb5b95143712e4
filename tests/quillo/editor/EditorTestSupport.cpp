/*
 * Builds the temporary library and the services that the editor tests run on, along with small
 * factories for overlay items. A test writes a PDF with makeDocument or makePages and passes the
 * returned record to open, which creates a session on the fixture's own stores, engine and
 * finders. What the session reports through its callbacks lands in the fixture's usage and haptics
 * lists, and record collects its property changes. The fixture must outlive its sessions, because
 * those callbacks point back to it.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/foundation/Files.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "quillo/record/RecordEvent.h"

#include <algorithm>

namespace quillo::editor::test {

// The null pointer selects the private constructor, which then takes the test's home as root.
EditorTest::EditorTest() : EditorTest(nullptr) { }

// The path is copied into m_root, so the caller's object is needed only during construction.
EditorTest::EditorTest(const std::filesystem::path& root) : EditorTest(&root) { }

// The home is read once the test's base is made, never in a delegating
// constructor's arguments (before it exists).
EditorTest::EditorTest(const std::filesystem::path* root)
    : m_root(root ? *root : home()), fileStore(storage::FileStore::under(m_root)), editStore(fileStore), documentStore(fileStore, pageCounter, editStore),
      engine([this](const std::string& name, const std::string& extension) {
          // Runs whenever the engine asks for a temporary file. fileStore is declared before
          // engine, so it is built earlier and destroyed later; changing the order of the members
          // would break that.
          return fileStore.temporaryURL(name, extension);
      }),
      textFinder(engine, nullptr), fieldDetector(textFinder)
{
    // The fixture writers put their files straight into this folder, so it has to exist first.
    foundation::files::createFolder(documents());
}

EditorTest::~EditorTest() = default;

// Only fills in the record and neither creates nor checks the file. "Locked.pdf" gets the name
// "Locked".
storage::StoredDocument EditorTest::documentAt(const std::string& relativePath)
{
    storage::StoredDocument document;
    document.relativePath = relativePath;
    document.name = std::filesystem::path(relativePath).stem().string();
    return document;
}

storage::StoredDocument EditorTest::makeDocument(const std::string& name, const std::vector<std::string>& texts)
{
    quillo::test::pdf::writeTextPDF(documents() / (name + ".pdf"), texts);
    return documentAt(name + ".pdf");
}

storage::StoredDocument EditorTest::makePages(const std::string& name,
                                              const std::vector<quillo::test::pdf::FixturePage>& pages)
{
    quillo::test::pdf::writeTextPDF(documents() / (name + ".pdf"), pages);
    return documentAt(name + ".pdf");
}

EditorServices EditorTest::services()
{
    // The values are matched by position, so they must keep the order of the fields in
    // EditorServices. hapticsOn is read at each call, so a test can switch it after opening a
    // session.
    return {fileStore,
            documentStore,
            editStore,
            engine,
            textFinder,
            fieldDetector,
            [this](const record::RecordEvent& event) { usage.push_back(event); },
            [this] { return hapticsOn; },
            [this](EditorHaptic haptic) { haptics.push_back(haptic); }};
}

std::unique_ptr<EditorSession> EditorTest::open(const storage::StoredDocument& document, bool load)
{
    // With load false the session is returned untouched, which lets a test set its observer before
    // loading.
    auto session = std::make_unique<EditorSession>(document, services());
    if (load)
        syncWait(session->load());
    return session;
}

std::size_t EditorTest::Recorder::count(EditorProperty property) const
{
    return static_cast<std::size_t>(std::count(changes.begin(), changes.end(), property));
}

std::shared_ptr<EditorTest::Recorder> EditorTest::record(EditorSession& session)
{
    // Shared between the test and the observer, so the list stays valid whichever lets go first.
    // It starts empty: changes made before this call are not in it.
    auto recorder = std::make_shared<Recorder>();
    session.setObserver([recorder](EditorProperty property) { recorder->changes.push_back(property); });
    return recorder;
}

OverlayItem textItem(const std::string& text, graphics::Point center, graphics::Size size)
{
    // A fresh random id per call keeps two items apart even when text, place and size are equal.
    return {foundation::Uuid::random(), OverlayItem::Text{{text, 0.03, 0x112233, 1, false}}, center, size, 0, false,
            false, std::nullopt};
}

OverlayItem shapeItem(graphics::Point center, graphics::Size size)
{
    return {foundation::Uuid::random(),
            OverlayItem::Shape{{OverlayItem::ShapeStyle::Form::rectangle, 0x000000, 1, 0.004, true}},
            center, size, 0, false, false, std::nullopt};
}

OverlayItem blurItem(graphics::Point center, graphics::Size size)
{
    return {foundation::Uuid::random(), OverlayItem::Blur{0.08}, center, size, 0, false, false, std::nullopt};
}

OverlayItem fieldItem(pdf::FormFieldStyle style, graphics::Point center, graphics::Size size)
{
    return {foundation::Uuid::random(), OverlayItem::Field{std::move(style)}, center, size, 0, false, false,
            std::nullopt};
}

std::vector<std::string> labels(const std::vector<UndoStep>& steps)
{
    std::vector<std::string> out;
    for (const auto& step : steps)
        out.push_back(step.label);
    return out;
}

}  // namespace quillo::editor::test
