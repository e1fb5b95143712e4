#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillo::pdfdoc {
class Document;
class Page;
}
namespace quillo::pdfcontent {
class ContentFile;
}

namespace quillo::convert {

// The failures of extraction: the file does not open as a PDF document, or
// it opens locked by a user password, so that none of its pages can be read.
class ExtractionError : public std::exception {
public:
    enum class Code { cannotOpen, locked };

    ExtractionError(Code code, std::filesystem::path url);
    Code code() const { return m_code; }
    const std::filesystem::path& url() const { return m_url; }
    // "Could not open notes.txt — it may be encrypted or damaged.";
    // locked: "Could not open notes.pdf — it is protected by a password. Remove the password first, then convert."
    const std::string& errorDescription() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    Code m_code;
    std::filesystem::path m_url;
    std::string m_description;
};

// Reads a PDF into an ExtractedDocument: each page's characters from the
// text layer, and everything else from its content stream. Synchronous; every
// call opens the file afresh (once more for each job of the shared pool that
// reads pages beside the caller) and keeps nothing.
namespace PDFExtractor {

ExtractedDocument extract(const std::filesystem::path& url);
// The same, reporting each page read.
ExtractedDocument extract(const std::filesystem::path& url, const PageProgress& onPage);

// A file opened for reading its pages one at a time, as extract reads them
// (a turned or cropped page from an upright copy), by the workers of a
// parallel loop, each with the file opened for itself when it first asks.
// A page is made when asked for and kept nowhere, so a conversion that lays
// each page out as it is read holds only the pages on the way.
class PageSource {
public:
    // Throws ExtractionError as extract does. Workers 0 to
    // pageHelpers(pageCount()) each get a reader of their own.
    explicit PageSource(const std::filesystem::path& url);
    ~PageSource();
    PageSource(const PageSource&) = delete;
    PageSource& operator=(const PageSource&) = delete;

    int pageCount() const;
    // The file the pages are read from: the source or its upright copy.
    const std::filesystem::path& file() const;
    // The upright copy, if one was made; it goes with its last holder.
    const std::shared_ptr<const std::filesystem::path>& uprightCopy() const;
    // The page of the PDF and what was read of it, while the reader has it.
    using Alongside = std::function<void(const pdfdoc::Page&, const ExtractedPage&)>;
    // Page `index` read by worker `worker`, `alongside` called with it once
    // read; absent for a page that cannot be obtained. Worker 0 may be the
    // caller of the loop.
    std::optional<ExtractedPage> page(int index, unsigned worker, const Alongside& alongside = {});
    // Every page read side by side and handed to `take` in page order (a
    // page that cannot be obtained is left out), `onRead` reporting the
    // pages read as extract's progress does.
    void readInOrder(const std::function<void(int index, ExtractedPage page)>& take, const PageProgress& onRead = {});
    // Runs `use` with the open file worker `worker` reads its pages from, so
    // that other work on its pages needs no copy of its own.
    void withDocument(unsigned worker, const std::function<void(const pdfdoc::Document&)>& use);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One page as the text layer gives it: its media box, its text and one box
// per user-perceived character that is not a line break.
struct PageText {
    Rect mediaBox;
    std::string text;
    std::vector<Rect> boxes;
};
// The text layer of page i; absent for a page that cannot be obtained.
using TextLayer = std::function<std::optional<PageText>(int index)>;

// Reads the drawing of a file's pages from the file itself and makes each
// page of it and its text layer: the file opened once and the fonts read so
// far kept from page to page. For one thread.
class DrawingReader {
public:
    explicit DrawingReader(const std::filesystem::path& url);
    // Through a file's objects opened elsewhere (a document's, which has the
    // file open already: pdfdoc::Document::contentFile); null reads no drawing.
    explicit DrawingReader(std::unique_ptr<pdfcontent::ContentFile> content);
    ~DrawingReader();
    DrawingReader(const DrawingReader&) = delete;
    DrawingReader& operator=(const DrawingReader&) = delete;

    ExtractedPage page(int index, const PageText& text);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The page loop of `extract` over `pageCount` pages of a file whose text
// layer is read by `layer`, page after page; the drawing comes from the file
// itself. (extract reads its pages side by side, with the same result.)
ExtractedDocument extractPages(const std::filesystem::path& url, int pageCount, const TextLayer& layer);

// The text layer's characters of one page, line breaks left out, boxes in
// page space; an empty box takes the previous character's size at its right edge.
std::vector<ExtractedChar> pageCharacters(const pdfdoc::Page& page);
// The same from a text and its character boxes, as the text layer gives them.
std::vector<ExtractedChar> pageCharacters(std::string_view text, std::span<const Rect> boxes);

// The text layer can give a right-to-left word's letters in the order the
// page shows them, the two letters of a lam-alef either way round, and pair
// letters and boxes in opposite orders. Where the glyphs the content stream
// draws inside the word hold the same characters (in compatibility form),
// the word takes the order they are drawn in from the right, and its boxes
// fall from the right. A word the drawing does not spell stays as it is.
std::vector<ExtractedChar> fixRightToLeftWords(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs);

// Puts lam-alef pairs given in visual order back into logical order on pages
// that are mostly right-to-left.
std::vector<ExtractedChar> fixLamAlefOrder(std::vector<ExtractedChar> chars);

// The text layer can drop the space between two words where the size
// changes (a word set larger after a space set at the text's size). Between
// two characters read left to right on one line with a gap and no white
// space between them, a visible space glyph the content stream draws in the
// gap, on their line, comes back as a space filling the gap.
std::vector<ExtractedChar> restoreDroppedSpaces(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs);

// The text layer can leave out a whole line (a short right-to-left line
// below a full one, say). Rows of at least three visible glyphs the content
// stream draws where the layer has no character come back as characters in
// reading order: a row with more right-to-left letters than others reads from
// the right, its numbers and Latin words from the left, a space where the
// row draws one or leaves a gap of a quarter of its size.
std::vector<ExtractedChar> addUnreadRows(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs);

// Gives every number the digits it draws, read from the left: a number is
// written from the left in every script, and the text layer may turn one
// around in a right-to-left row. Boxes stay; a number whose drawing shows
// other digits stays as it is.
std::vector<ExtractedChar> numbersFromTheLeft(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs);

// Puts the numbers, signs and Latin words of right-to-left rows in the order
// they read. The text layer keeps such a run in the order it is drawn ("%12"
// for 12% after Arabic words); the row's stretch between wide gaps, read in
// drawing order by the inverse bidirectional algorithm, gives each run's
// logical order. Right-to-left letters keep their places.
std::vector<ExtractedChar> orderMixedRuns(std::vector<ExtractedChar> chars);

// The characters of a scan's recognised text layer, read from its glyphs in
// the order they are drawn (a recogniser draws each word in reading order,
// mirrored for right-to-left words, so their boxes alone can mislead), a
// space between two words drawn apart. Each glyph's box runs from its origin
// to its end, from 0.25 below the baseline to 0.85 of its size above.
std::vector<ExtractedChar> drawnLayerCharacters(std::span<const ExtractedGlyph> glyphs);

// Drops characters whose centre lies in hidden text and on no dark panel.
std::vector<ExtractedChar> removeHiddenText(std::vector<ExtractedChar> chars, std::span<const Rect> hidden,
                                            std::span<const ColourPanel> panels);

TextSource textSource(std::span<const ExtractedChar> chars, std::span<const Rect> images, double pageArea);

}  // namespace PDFExtractor

}  // namespace quillo::convert
