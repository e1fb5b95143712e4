#pragma once

#include <filesystem>
#include <functional>
#include <memory>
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
    // Once it returns, no `start` of the key runs or will run.
    static void withdraw(const std::string& key);
    // Calls `start` with the source published under `key`, while it is
    // published (a withdraw waits for it); false when none is. Work that
    // `start` queues on the source's engine is then waited for by the
    // engine, which outlives its editors: nothing reads the engine after.
    static bool withSource(const std::string& key, const std::function<void(const PageGridSource&)>& start);
};

}  // namespace quillo::editor
