#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillo::pdf {
class KeptDocument;
class PDFEngine;
}  // namespace quillo::pdf

namespace quillo::editor {

// Where the page grid of one editor draws its thumbnails from: the library
// file as last saved, through the document the editor keeps open on the
// engine's executor. Editors publish theirs under their image key.
struct PageGridSource {
    pdf::PDFEngine* engine = nullptr;
    std::shared_ptr<pdf::KeptDocument> document;
    std::filesystem::path file;
};

// The published sources by key; any thread.
class PageGridSources {
public:
    static void publish(const std::string& key, PageGridSource source);
    static void withdraw(const std::string& key);
    static std::optional<PageGridSource> find(const std::string& key);
};

}  // namespace quillo::editor
