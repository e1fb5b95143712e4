#pragma once

#include "platform/concurrency/Task.h"
#include "platform/imaging/Image.h"
#include "quillo/editor/EditorTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace quillo::pdf {
class KeptDocument;
class PDFEngine;
}

namespace quillo::editor {

// The pictures of one document's pages that the editor keeps ready around
// the visible page: sharp ones (150 dpi) within 2 of it and quick ones
// (40 dpi) within 8, each dropped once the page is more than one (sharp) or
// four (quick) pages beyond that, so the pictures held stay the same few
// however long the document is. Drawn on the engine's executor from one
// document kept open there. Free of Qt; confined to the main thread, where
// its renders also resume. It tells its observer which of its properties
// changed (renders, quickRenders, sharpPages, pendingPages).
class PagePictures {
public:
    using Image = std::shared_ptr<const imaging::Image>;
    using Observer = std::function<void(EditorProperty)>;

    static constexpr double sharpDPI = 150;
    static constexpr double quickDPI = 40;

    // `file` names the document to draw at the moment of each render.
    PagePictures(pdf::PDFEngine& engine, std::function<std::filesystem::path()> file, Observer observer);
    ~PagePictures();
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    // Keeps the pictures around `page` of a document of `pageCount` pages:
    // drops those out of reach, then draws the missing quick ones (forwards
    // from the page, then backwards) and then the sharp ones.
    concurrency::Task<void> render(std::int64_t page, std::int64_t pageCount);
    // One page's quick picture, told as pending while it is drawn.
    concurrency::Task<void> renderQuick(std::int64_t page);
    // Forgets every picture: the document was replaced.
    void clear();

    // The sharp picture, else the quick one, else none.
    Image pageImage(std::int64_t page) const;
    const std::map<std::int64_t, Image>& renders() const { return m_renders; }
    const std::map<std::int64_t, Image>& quickRenders() const { return m_quickRenders; }
    const std::set<std::int64_t>& sharpPages() const { return m_sharpPages; }
    const std::set<std::int64_t>& pendingPages() const { return m_pendingPages; }
    // The document the pictures are drawn from, kept open on the engine's
    // executor; only work on that executor may use it.
    const std::shared_ptr<pdf::KeptDocument>& source() const { return m_source; }

    // Page `index` of `file` at `dpi`, decoded, made on the engine's
    // executor; none when the file does not open, is locked, lacks the page
    // or the page has no area.
    static concurrency::Task<Image> renderPage(pdf::PDFEngine& engine, std::filesystem::path file, std::int64_t index,
                                               double dpi);
    // The same from the document `source` keeps open between renders.
    static concurrency::Task<Image> renderPage(pdf::PDFEngine& engine, std::shared_ptr<pdf::KeptDocument> source,
                                               std::filesystem::path file, std::int64_t index, double dpi);

private:
    void notify(EditorProperty property) const;

    pdf::PDFEngine& m_engine;
    std::function<std::filesystem::path()> m_file;
    Observer m_observer;
    std::shared_ptr<pdf::KeptDocument> m_source;
    std::map<std::int64_t, Image> m_renders;
    std::map<std::int64_t, Image> m_quickRenders;
    std::set<std::int64_t> m_sharpPages;
    std::set<std::int64_t> m_pendingPages;
};

}  // namespace quillo::editor
