#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"
#include "quillo/pdf/text/FoundTextLine.h"
#include "quillo/pdf/text/PageTextLines.h"
#include "quillo/pdf/text/TextRecognizer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdfdoc {
class Document;
class Page;
}

namespace quillo::pdf {

class ColourSampler;
class PDFEngine;

// Finds the lines of text on one page: from the PDF's text layer when it
// yields any, else by recognising a rendering of the page. One rendering at
// 144 dpi serves both the colour sampling and the recognition; it is made on
// the engine's executor, so it queues behind the engine's other work, and the
// finder's own executor stays free meanwhile. Line boxes are fractions of the
// page as displayed (its rotation applied), and sizes fractions of its
// shorter side, like every other page-relative value.
// The engine's text recognition (PDFEngine::recognizeText) behind the
// finder's interface: what pages without a text layer are read with, in
// `languages` (BCP-47 tags) or, without any, every installed language. Only
// lines the recogniser trusts are given.
std::shared_ptr<TextRecognizer> makeEngineTextRecognizer(std::vector<std::string> languages = {});

class PageTextFinder final : public PageTextLines {
public:
    // Without a recogniser, a page without a text layer has no lines.
    PageTextFinder(PDFEngine& engine, std::shared_ptr<TextRecognizer> recognizer);
    ~PageTextFinder() override;
    PageTextFinder(const PageTextFinder&) = delete;
    PageTextFinder& operator=(const PageTextFinder&) = delete;

    // The app-wide finder over PDFEngine::shared(), with the recogniser given
    // to setSharedRecognizer() before first use (the engine's own otherwise).
    static PageTextFinder& shared();
    static void setSharedRecognizer(std::shared_ptr<TextRecognizer> recognizer);

    static constexpr double renderingDPI = 144;
    static constexpr double vectorSizeFactor = 0.82;
    static constexpr double recognisedSizeFactor = 0.92;

    // The page's lines; empty when there is no such page, the page has no
    // area, or nothing is found. Throws PDFEngineFailure cannotOpenDocument or
    // documentIsLocked (a wrong or missing password) with the file.
    concurrency::Task<std::vector<FoundTextLine>> lines(std::filesystem::path file, std::int64_t pageIndex,
                                                        std::optional<std::string> password) override;

    // The text layer's lines bigger than one point each way, with colours
    // from the sampler when there is one.
    static std::vector<FoundTextLine> vectorLines(const pdfdoc::Page& page, const ColourSampler* sampler);
    // A recognised line of a picture of `imageSize` pixels; nothing for a
    // blank string.
    static std::optional<FoundTextLine> line(const RecognizedLine& recognized, graphics::Size imageSize,
                                             const ColourSampler* sampler);

    concurrency::SerialExecutor& executor() { return m_executor; }

private:
    PDFEngine& m_engine;
    std::shared_ptr<TextRecognizer> m_recognizer;
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::pdf
