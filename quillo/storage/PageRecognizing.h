#pragma once

#include "platform/concurrency/Task.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::storage {

// The text read off one page's picture.
struct RecognizedPageText {
    std::int64_t pageIndex = 0;  // from 0
    std::string text;            // the lines joined with line feeds
};

// Reads the text of scanned pages, for the search index. The PDF engine
// implements it, recognising on its own executor behind its other work.
class PageRecognizing {
public:
    virtual ~PageRecognizing() = default;
    // Every page of the file rendered upright at `dpi` and read in the
    // languages (tags such as "en-US"), ascending. Throws when the file does
    // not open without a password or recognition fails.
    virtual concurrency::Task<std::vector<RecognizedPageText>> recognizePageTexts(std::filesystem::path file,
                                                                                std::vector<std::string> languages,
                                                                                double dpi) = 0;
};

}  // namespace quillo::storage
