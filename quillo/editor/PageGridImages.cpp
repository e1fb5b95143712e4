#include "quillo/editor/PageGridImages.h"

#include "quillo/design/AsyncImageResponse.h"
#include "quillo/design/QtImages.h"
#include "quillo/pdf/engine/KeptDocument.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageThumbnail.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"

#include <QImage>
#include <QQmlEngine>

#include <atomic>

namespace quillo::editor {

namespace {

using design::AsyncImageResponse;

std::atomic<std::uint64_t> g_drawn{0};
std::atomic<std::uint64_t> g_skipped{0};

// Runs on the engine's executor from its start.
concurrency::Task<void> drawThumbnail(PageGridSource source, int page, std::shared_ptr<AsyncImageResponse::Link> link)
{
    if (link->cancelled) {
        ++g_skipped;
        AsyncImageResponse::deliver(link, {});
        co_return;
    }
    QImage image;
    try {
        if (const auto found = source.document->of(source.file).page(page))
            if (auto picture = pdf::pageThumbnailImage(*found, PageGridImageProvider::kLongerSide)) {
                image = design::toQImage(std::move(*picture));
                ++g_drawn;
            }
    } catch (const std::exception&) {
        // Unreadable, locked or gone: the cell keeps its spinner.
    }
    AsyncImageResponse::deliver(link, std::move(image));
}

}  // namespace

QQuickImageResponse* PageGridImageProvider::requestImageResponse(const QString& id, const QSize&)
{
    auto* response = new AsyncImageResponse(QStringLiteral("The page has no thumbnail."));
    const auto parts = id.split(QLatin1Char('/'));
    bool pageOK = false;
    const int page = parts.size() == 3 ? parts[1].toInt(&pageOK) : -1;
    bool started = false;
    if (pageOK && page >= 0) {
        // Queued on the engine's own executor at once, and only while the
        // editor still publishes the source: the engine waits for its queue
        // when it goes, so the draw never reads an engine that is gone (a
        // hop through the pool would wait where nothing counts it).
        PageGridSources::withSource(parts[0].toStdString(), [&](const PageGridSource& source) {
            if (!source.engine || !source.document)
                return;
            concurrency::detach(drawThumbnail(source, page, response->link()), &source.engine->executor());
            started = true;
        });
    }
    if (!started)
        AsyncImageResponse::deliver(response->link(), {});
    return response;
}

void PageGridImageProvider::install(QQmlEngine& engine)
{
    design::addImageProviderOnce(&engine, QStringLiteral("quillogrid"), [] { return new PageGridImageProvider; });
}

std::uint64_t PageGridImageProvider::drawnCount() { return g_drawn; }
std::uint64_t PageGridImageProvider::skippedCount() { return g_skipped; }

}  // namespace quillo::editor
