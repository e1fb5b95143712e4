#pragma once

#include "platform/pdf/PageLabels.h"
#include "quillo/pdf/objects/PDFSource.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillo::pdf {

// Pages of plain PDF files (a classic cross-reference table, no encryption)
// copied into new files without either file being parsed whole: a page's
// objects, and every object they refer to, are written again byte for byte
// under new numbers, stream data included, the page given what it inherits
// from its page tree. References to other pages and to page-tree nodes become
// null, as a page copied on its own has no such pages. Files of any other
// kind, and pages whose annotations include form fields (the fields belong to
// the document's form, which a copied page would lose), are left to the
// document layer.
class PageCopySource {
public:
    // Absent when the file's pages cannot be copied this way: it cannot be
    // read, does not begin like a PDF, is not a plain classic file, has no
    // pages, has a page tree that is not a plain tree, or has form fields on
    // its pages. Never throws.
    static std::shared_ptr<const PageCopySource> open(const std::filesystem::path& file);

    std::size_t pageCount() const { return m_pages.size(); }

    // A page's media box as stored (or inherited), its corners in order
    // (lower left x and y, upper right x and y), 612 by 792 points when it
    // has none; absent when it cannot be read. Its /Rotate as stored, 0 when
    // it has none.
    std::optional<std::array<double, 4>> mediaBox(std::size_t index) const;
    int rotation(std::size_t index) const;
    // The file's page labels; none when it has none or they cannot be read.
    const pdfdoc::PageLabels& pageLabels() const { return m_labels; }

private:
    friend class PageCopyWriter;
    // What a page takes from the nodes above it when it does not say
    // itself: /Resources, /MediaBox, /CropBox and /Rotate, each the value
    // text of the nearest node that has it (empty when none has).
    using Inherited = std::array<std::string_view, 4>;
    struct Page {
        ObjectRef ref;
        Inherited inherited;
    };

    explicit PageCopySource(PDFSource source) : m_source(std::move(source)) { }
    bool readPageTree();
    void readPageLabels();

    PDFSource m_source;
    std::vector<Page> m_pages;
    std::unordered_set<std::int64_t> m_treeNodes;  // the pages and the nodes above them
    std::unordered_set<std::int64_t> m_pageNumbers;  // the pages alone
    std::string m_version;  // from the header, "1.4" say
    pdfdoc::PageLabels m_labels;
};

// Writes one new PDF made of copied pages, in order, to a sink (the file's
// bytes from the first to the last). Not shared between threads; sources
// are, since nothing changes them.
class PageCopyWriter {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit PageCopyWriter(Sink sink);

    // Appends a copy of page `index` (0-based) of `source`. Throws
    // PDFFormWriter::Failure::unsupportedLayout when an object the page needs
    // cannot be copied as it stands (a stream whose length does not match its
    // data, say); what went to the sink then is no file, and the writer is
    // not to be used again.
    void addPage(const std::shared_ptr<const PageCopySource>& source, std::size_t index);
    std::size_t pageCount() const { return m_kids.size(); }

    // Appends a new page that shows page `index` of `source` as a form,
    // drawn through `matrix` (a b c d e f: the page turned upright, say),
    // and over it page `drawingIndex` of `drawing` (a drawing of the new
    // page's size, which its media box gives): in the new page's own
    // content, or `drawingAsForm` as a form of its own, which pages whose
    // drawings are alike share (a watermark). The new page has no
    // annotations and no turn. A drawing that an earlier page drew the same
    // is written once either way. Throws as
    // addPage does, and also when the page's content is not one stream or
    // the drawing uses forms or pictures of its own.
    void addStampedPage(const std::shared_ptr<const PageCopySource>& source, std::size_t index,
                        const std::array<double, 6>& matrix, const std::shared_ptr<const PageCopySource>& drawing,
                        std::size_t drawingIndex, bool drawingAsForm = false);

    // Gives the file `source`'s document information (title, author, dates…)
    // and its catalogue's XMP metadata stream, copied with what they refer
    // to; without it the file has no information but its producer. What the
    // source does not have, or cannot be read, is left out. Throws as
    // addPage does.
    void keepInformationOf(const std::shared_ptr<const PageCopySource>& source);
    // Gives the file these page labels (none: it has none).
    void setPageLabels(const pdfdoc::PageLabels& labels);

    // Ends the file: its page tree, its catalogue, its document information
    // (the kept one, else none) with `producer` as its producer, its
    // cross-reference table and trailer.
    void finish(std::string_view producer);

private:
    void emit(std::string_view bytes);
    // The number the copy of `page` of `source` takes: the one that
    // references to it were given before it came, else a new one.
    std::int64_t pageNumber(const PageCopySource& source, std::int64_t page);
    void remember(const std::shared_ptr<const PageCopySource>& source);
    // Copies the objects `queue` names (source number, new number), and
    // those they name in turn.
    void copyQueued(const PageCopySource& source, std::int64_t page, std::int64_t pageCopy,
                    std::vector<std::pair<std::int64_t, std::int64_t>>& queue);
    // The number of an object written as `text` (in this file's numbers),
    // written now unless it was before.
    std::int64_t sharedObject(const std::string& text);
    // Writes a stream object: `dictionary` (renumbered already) and the data.
    void writeStream(std::int64_t number, std::string_view dictionary, std::string_view data);
    void beginObject(std::int64_t number);
    std::int64_t newNumber();
    std::string renumbered(const PageCopySource& source, std::string_view text, std::int64_t page,
                           std::int64_t pageCopy, std::vector<std::pair<std::int64_t, std::int64_t>>& queue);

    Sink m_sink;
    std::uint64_t m_position = 0;
    std::vector<std::uint64_t> m_offsets;  // by new number - 1
    std::vector<std::int64_t> m_kids;
    std::string m_headerVersion;  // the version the header gives
    std::string m_version;        // the newest of the pages' files
    // The numbers given to each source's objects, so that what its pages
    // share is written once.
    std::vector<std::shared_ptr<const PageCopySource>> m_sources;
    std::unordered_map<const PageCopySource*, std::unordered_map<std::int64_t, std::int64_t>> m_numbers;
    // Drawings' content streams by what they hold, and the two pieces of
    // content around every stamped page's drawing.
    std::unordered_map<std::string, std::int64_t> m_drawingContents;
    std::unordered_map<std::string, std::int64_t> m_sharedObjects;
    // Each source's small objects by their text, the number each was copied to.
    std::unordered_map<const PageCopySource*, std::unordered_map<std::string_view, std::int64_t>> m_alikeObjects;
    std::int64_t m_beforeDrawing = 0;
    std::int64_t m_afterDrawing = 0;
    std::int64_t m_drawingForms = 0;  // the content that draws both forms
    // The kept document information, renumbered, and the metadata stream's number (0: none).
    std::string m_information;
    std::int64_t m_metadata = 0;
    pdfdoc::PageLabels m_labels;
};

}  // namespace quillo::pdf
