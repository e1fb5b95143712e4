#pragma once

#include "quillo/editor/EditorSession.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include <filesystem>

namespace quillo::bench {

// A library of its own with every service a session needs, and one document in it.
struct EditorLibrary {
    explicit EditorLibrary(const std::filesystem::path& root, const std::filesystem::path& pdf)
        : files({root / "Documents", root / "workspace", root / "Caches", root / "Support", root / "Group"}),
          edits(files), documents(files, counter, edits),
          engine([this](const std::string& name, const std::string& extension) {
              return files.temporaryURL(name, extension);
          }),
          finder(engine, nullptr), detector(finder)
    {
        std::filesystem::create_directories(files.documentsURL());
        std::filesystem::copy_file(pdf, files.documentsURL() / "Bench.pdf", std::filesystem::copy_options::overwrite_existing);
        document.relativePath = "Bench.pdf";
        document.name = "Bench";
    }

    editor::EditorServices services()
    {
        return {files, documents, edits, engine, finder, detector, {}, {}, {}};
    }

    storage::FileStore files;
    storage::QpdfPageCounter counter;
    pdf::EditStore edits;
    storage::DocumentStore documents;
    pdf::PDFEngine engine;
    pdf::PageTextFinder finder;
    pdf::FormFieldDetector detector;
    storage::StoredDocument document;
};

}  // namespace quillo::bench
