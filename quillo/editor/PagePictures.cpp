/*
 * Draws the pages around a visible one at two resolutions and keeps them in two maps, with
 * m_sharpPages naming the pages whose sharp picture is in m_renders. A call to render first evicts
 * what is out of reach, then awaits one page at a time, so other main-thread work can run between
 * pages. The drawing happens on the engine's executor, and a page that can't be drawn comes back
 * as null. Changes to the kept sets are told to the observer after they are made.
 */
#include "quillo/editor/PagePictures.h"

#include "platform/concurrency/Executor.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/RenderLimits.h"
#include "quillo/pdf/engine/KeptDocument.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include <algorithm>

namespace quillo::editor {

PagePictures::PagePictures(pdf::PDFEngine& engine, std::function<std::filesystem::path()> file, Observer observer)
    : m_engine(engine), m_file(std::move(file)), m_observer(std::move(observer)),
      m_source(std::make_shared<pdf::KeptDocument>())
{
}

PagePictures::~PagePictures() = default;

void PagePictures::notify(EditorProperty property) const
{
    if (m_observer)
        m_observer(property);
}

// m_pendingPages stays as it is: the renderQuick that put a page there takes it out again.
void PagePictures::clear()
{
    m_renders.clear();
    m_quickRenders.clear();
    m_sharpPages.clear();
    notify(EditorProperty::renders);
    notify(EditorProperty::quickRenders);
    notify(EditorProperty::sharpPages);
}

concurrency::Task<void> PagePictures::render(std::int64_t v, std::int64_t pageCount)
{
    if (pageCount < 1)
        co_return;
    const std::int64_t last = pageCount - 1;
    // Page 10 of 100 gives 8 to 12 for sharp and 2 to 18 for quick pictures; with the margins
    // below, sharp ones survive from 7 to 13 and quick ones up to 22.
    const std::int64_t lo2 = std::max<std::int64_t>(v - 2, 0), hi2 = std::min(v + 2, last);
    const std::int64_t lo8 = std::max<std::int64_t>(v - 8, 0), hi8 = std::min(v + 8, last);

    bool droppedSharp = false;
    for (auto it = m_sharpPages.begin(); it != m_sharpPages.end();) {
        if (*it < lo2 - 1 || *it > hi2 + 1) {
            // The picture and its page number go together, so that m_sharpPages never names a page
            // without a sharp picture.
            m_renders.erase(*it);
            it = m_sharpPages.erase(it);
            droppedSharp = true;
        } else {
            ++it;
        }
    }
    if (droppedSharp) {
        notify(EditorProperty::renders);
        notify(EditorProperty::sharpPages);
    }
    const auto before = m_quickRenders.size();
    std::erase_if(m_quickRenders, [&](const auto& entry) { return entry.first < lo8 - 4 || entry.first > hi8 + 4; });
    if (m_quickRenders.size() != before)
        notify(EditorProperty::quickRenders);

    // The visible page comes first, so the reader waits least for it. The map is asked again for
    // each page because it may have changed during the previous await.
    for (std::int64_t p = v; p <= hi8; ++p)
        if (!m_quickRenders.contains(p))
            co_await renderQuick(p);
    for (std::int64_t p = v - 1; p >= lo8; --p)
        if (!m_quickRenders.contains(p))
            co_await renderQuick(p);

    for (std::int64_t p = lo2; p <= hi2; ++p) {
        if (m_sharpPages.contains(p))
            continue;
        auto picture = co_await renderPage(m_engine, m_source, m_file(), p, sharpDPI);
        // A failed page stays out of m_sharpPages, so the next call to render tries it again.
        if (!picture)
            continue;
        m_renders[p] = std::move(picture);
        m_sharpPages.insert(p);
        notify(EditorProperty::renders);
        notify(EditorProperty::sharpPages);
    }
}

concurrency::Task<void> PagePictures::renderQuick(std::int64_t p)
{
    // Insert tells whether the page was new, so two overlapping draws of one page announce it as
    // pending once.
    if (m_pendingPages.insert(p).second)
        notify(EditorProperty::pendingPages);
    auto picture = co_await renderPage(m_engine, m_source, m_file(), p, quickDPI);
    if (picture) {
        m_quickRenders[p] = std::move(picture);
        notify(EditorProperty::quickRenders);
    }
    // Erase returns 0 when another draw of the page has already ended the pending state, and then
    // nothing is announced.
    if (m_pendingPages.erase(p))
        notify(EditorProperty::pendingPages);
}

concurrency::Task<PagePictures::Image> PagePictures::renderPage(pdf::PDFEngine& engine, std::filesystem::path file,
                                                                 std::int64_t index, double dpi)
{
    co_return co_await renderPage(engine, std::make_shared<pdf::KeptDocument>(), std::move(file), index, dpi);
}

concurrency::Task<PagePictures::Image> PagePictures::renderPage(pdf::PDFEngine& engine,
                                                                 std::shared_ptr<pdf::KeptDocument> source,
                                                                 std::filesystem::path file, std::int64_t index,
                                                                 double dpi)
{
    // The hop has to come before the kept document is touched, since only work on this executor
    // may use it.
    co_await concurrency::on(engine.executor());
    // The editor going away stops the render, wherever the page has it.
    const auto token = co_await concurrency::currentCancellation();
    // A named object, so that it lives through both the page lookup and the drawing.
    const pdfdoc::RenderCancellation stoppable(token);
    try {
        const auto page = source->of(file).page(static_cast<int>(index));
        if (!page)
            co_return nullptr;
        auto picture = pdf::PDFEngine::pageImage(*page, dpi);
        if (!picture || picture->isEmpty())
            co_return nullptr;
        co_return std::make_shared<const imaging::Image>(std::move(*picture));
    } catch (const std::exception&) {
        co_return nullptr;
    }
}

PagePictures::Image PagePictures::pageImage(std::int64_t page) const
{
    if (const auto found = m_renders.find(page); found != m_renders.end())
        return found->second;
    if (const auto found = m_quickRenders.find(page); found != m_quickRenders.end())
        return found->second;
    return nullptr;
}

}  // namespace quillo::editor
