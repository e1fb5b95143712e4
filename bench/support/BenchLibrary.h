#pragma once

#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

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

// Seconds for Poppler to draw page `index` of an open `document` upright
// at `dpi`, in this process: the tool beside work the running app does with
// its document open, where pdftoppm started for each page would add its own
// start-up and file opening to the tool's side.
inline double secondsToDrawPage(const pdfdoc::Document& document, int index, double dpi)
{
    const auto start = std::chrono::steady_clock::now();
    const auto page = document.page(index);
    if (!page)
        throw std::runtime_error("no page " + std::to_string(index + 1));
    const auto media = page->bounds(pdfdoc::Box::media);
    const bool turned = page->rotation() % 180 != 0;
    const int w = static_cast<int>(std::lround((turned ? media.height : media.width) * dpi / 72));
    const int h = static_cast<int>(std::lround((turned ? media.width : media.height) * dpi / 72));
    if (!page->thumbnail(pdfdoc::Box::media, w, h))
        throw std::runtime_error("page " + std::to_string(index + 1) + " did not draw");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quillo::bench
