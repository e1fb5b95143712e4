// One editor save in the library of QUILLO_HOME, as the app makes it: opens
// the document named on the command line, adds the text item "Approved" to
// its first page and saves. What the save crash test starts and stops at a
// fault point.

#include "tests/quillo/editor/EditorTestSupport.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace quillo;
    if (argc != 2)
        return 2;
    const storage::FileStore files = storage::FileStore::fromEnvironment();
    storage::QpdfPageCounter pages;
    pdf::EditStore edits(files);
    storage::DocumentStore documents(files, pages, edits);
    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    });
    pdf::PageTextFinder textFinder(engine, nullptr);
    pdf::FormFieldDetector fieldDetector(textFinder);
    storage::StoredDocument document;
    document.relativePath = argv[1];
    document.name = std::filesystem::path(argv[1]).stem().string();
    editor::EditorSession session(document, {files, documents, edits, engine, textFinder, fieldDetector, {}, {}, {}});
    concurrency::syncWait(session.load());
    auto items = session.items(0);
    items.push_back(editor::test::textItem("Approved", {0.5, 0.6}));
    session.commit(items, 0);
    concurrency::syncWait(session.document().save());
    if (session.errorMessage()) {
        std::fprintf(stderr, "%s\n", session.errorMessage()->c_str());
        return 1;
    }
    return 0;
}
