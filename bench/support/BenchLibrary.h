#pragma once

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include <filesystem>

namespace quillo::bench {

// A library of its own below `root`, with the store, engine and text finder
// that the app's screens work through, and `pdf` copied into it as
// "Bench.pdf" (`document`).
struct BenchLibrary {
    BenchLibrary(const std::filesystem::path& root, const std::filesystem::path& pdf)
        : files({root / "Documents", root / "workspace", root / "Caches", root / "Support", root / "Group"}),
          edits(files), documents(files, counter, edits),
          engine([this](const std::string& name, const std::string& extension) {
              return files.temporaryURL(name, extension);
          }),
          finder(engine, nullptr)
    {
        std::filesystem::create_directories(files.documentsURL());
        std::filesystem::copy_file(pdf, files.documentsURL() / "Bench.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
        document.relativePath = "Bench.pdf";
        document.name = "Bench";
    }

    storage::FileStore files;
    storage::QpdfPageCounter counter;
    pdf::EditStore edits;
    storage::DocumentStore documents;
    pdf::PDFEngine engine;
    pdf::PageTextFinder finder;
    storage::StoredDocument document;
};

}  // namespace quillo::bench
