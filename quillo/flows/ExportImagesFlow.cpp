/*
 * Exports each page of the chosen document as an image and moves the images into the pictures
 * folder, on top of a ToolFlow. Choosing a document spawns loadPageInfo(), whose page size and
 * count feed the resolution rows and the destination text. A run goes through exportPages(), where
 * the engine writes the files and moveToPictures() takes them over on the thread pool.
 * m_savedCount marks a finished export and is cleared when page info is loaded again.
 */
#include "quillo/flows/ExportImagesFlow.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/kit/FlowFiles.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Localized.h"
#include "platform/photos/PhotoLibrary.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <cmath>

namespace quillo::flows {

namespace {

// QByteArray copies the bytes here, so the result does not depend on the vector's lifetime.
QByteArray exportBytesOf(const std::vector<std::uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// Only 1 takes the singular: "1 page", but "0 pages" and "2 pages".
std::string plural(long long n, const char* word, const char* words)
{
    return std::to_string(n) + " " + (n == 1 ? word : words);
}

}  // namespace

std::string pixelSizeText(graphics::Size pageSize, ImageResolution resolution)
{
    const double d = dpi(resolution);
    return std::to_string(std::llround(pageSize.width * d / 72)) + " \u00d7 "
           + std::to_string(std::llround(pageSize.height * d / 72));
}

// The caller supplies the measure text through a callback, called once per resolution, so the rows
// need not know where a page size comes from.
QVariantList resolutionRows(ImageResolution selected,
                            const std::function<std::optional<std::string>(ImageResolution)>& measure)
{
    QVariantList rows;
    for (const auto resolution : kAllImageResolutions) {
        QVariantMap row;
        row.insert(QStringLiteral("resolution"), QString::fromLatin1(rawValue(resolution).data()));
        row.insert(QStringLiteral("title"), QString::fromStdString(title(resolution)));
        row.insert(QStringLiteral("detail"), QString::fromStdString(detail(resolution)));
        const auto text = measure(resolution);
        row.insert(QStringLiteral("measure"), text ? QString::fromStdString(*text) : QString());
        row.insert(QStringLiteral("dpiLabel"), QString::fromStdString(dpiLabel(resolution)));
        row.insert(QStringLiteral("selected"), resolution == selected);
        rows.append(row);
    }
    return rows;
}

// The library is held by reference across the thread switch, so it must outlive the task; the
// files are the coroutine's own.
concurrency::Task<std::vector<std::filesystem::path>> moveToPictures(const photos::PhotoLibrary& library,
                                                                     std::vector<std::filesystem::path> files)
{
    co_await concurrency::on(concurrency::ThreadPool::shared());
    try {
        // The list is passed without a move, because the handler below still needs it to find what
        // to remove.
        co_return library.add(files);
    } catch (...) {
        // Scratch that nobody will see again.
        for (const auto& file : files)
            try {
                // Each removal has its own try, so one failure neither stops the rest nor replaces
                // the error that is rethrown below.
                foundation::files::removeIfPresent(file);
            } catch (const std::exception&) {
            }
        throw;
    }
}

ExportImagesFlow::ExportImagesFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::exportImages;
    configuration.actionTitle = foundation::localized("flow.exportImages.actionTitle", "Export Pages");
    configuration.makePreview = [this](storage::StoredDocument document) { return makePreview(std::move(document)); };
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return exportPages(std::move(document), std::move(name));
    };
    // exportPages() returns no paths, as the images have already left for the pictures folder. The
    // name is still asked for, because the engine receives it for the image files.
    configuration.savesResult = false;
    configuration.namesResult = true;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    m_flow->setPreviewKey(std::string(rawValue(m_resolution)));
    // The earlier load is cancelled first, so that the previous document's page size does not
    // arrive late and overwrite the new one's.
    connect(&m_flow->document(), &kit::ChosenDocument::chosenChanged, this, [this] {
        m_loading.cancel();
        if (const auto& chosen = m_flow->document().chosen())
            m_loading = m_tasks.spawn(loadPageInfo(*chosen));
    });
}

ExportImagesFlow::~ExportImagesFlow() = default;

// A library given in the services takes precedence; the shared one is the fallback when the
// pointer is null.
const photos::PhotoLibrary& ExportImagesFlow::photoLibrary() const
{
    return m_services.photos ? *m_services.photos : photos::PhotoLibrary::shared();
}

void ExportImagesFlow::setResolution(ImageResolution resolution)
{
    if (m_resolution == resolution)
        return;
    m_resolution = resolution;
    emit resolutionChanged();
    emit displayChanged();
    // The key follows the resolution here just as the constructor sets it for the initial one;
    // both must use the same raw value.
    m_flow->setPreviewKey(std::string(rawValue(m_resolution)));
}

concurrency::Task<std::optional<QByteArray>> ExportImagesFlow::makePreview(storage::StoredDocument document)
{
    // The path is worked out before the switch to the engine's executor, so nothing after the
    // switch reads this object's fields. Page index 0 is drawn at the fixed kPreviewDPI, whatever
    // resolution is selected.
    const auto file = kit::documentFile(m_services.store, document);
    co_await concurrency::on(m_services.engine.executor());
    co_return exportBytesOf(pdf::PDFEngine::pagePNGData(file, 0, std::nullopt, kPreviewDPI));
}

concurrency::Task<void> ExportImagesFlow::loadPageInfo(storage::StoredDocument document)
{
    // Cleared before the first wait, so the text stops reporting the last export while the new
    // pages are being read.
    if (m_savedCount) {
        m_savedCount.reset();
        emit displayChanged();
    }
    const auto file = kit::documentFile(m_services.store, document);
    std::vector<graphics::Size> sizes;
    try {
        sizes = co_await kit::pageSizes(m_services.engine, file);
    } catch (const concurrency::CancellationError&) {
        // Cancellation is passed on to the task; the handler below would otherwise treat it as an
        // unreadable file. This handler has to stay first, since handlers are tried in order.
        throw;
    } catch (const std::exception&) {
        co_return;  // the rows keep what they showed
    }
    // The first page stands for the whole document in the rows. The empty check keeps front() off
    // an empty vector.
    m_pageSize = sizes.empty() ? std::nullopt : std::optional<graphics::Size>(sizes.front());
    m_pageCount = static_cast<int>(sizes.size());
    emit displayChanged();
}

concurrency::Task<std::vector<std::filesystem::path>> ExportImagesFlow::exportPages(storage::StoredDocument document,
                                                                                    std::string name)
{
    auto pages = co_await m_services.engine.exportImages(kit::documentFile(m_services.store, document),
                                                         pdf::PageScope::allPages(), dpi(m_resolution), name,
                                                         std::nullopt);
    // The saved count is set only after the move succeeds, so an error in either step does not
    // report a new export as saved.
    m_savedFiles = co_await moveToPictures(photoLibrary(), std::move(pages));
    m_savedCount = static_cast<int>(m_savedFiles.size());
    emit displayChanged();
    co_return std::vector<std::filesystem::path>{};
}

QString ExportImagesFlow::resolutionName() const
{
    const auto raw = rawValue(m_resolution);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

// A name that matches no resolution changes nothing and sends no signal.
void ExportImagesFlow::setResolutionName(const QString& name)
{
    if (const auto resolution = imageResolutionFromRawValue(name.toStdString()))
        setResolution(*resolution);
}

QVariantList ExportImagesFlow::resolutionRows() const
{
    // The flows:: prefix is needed, since this member hides the free function of the same name.
    return flows::resolutionRows(m_resolution, [this](ImageResolution resolution) -> std::optional<std::string> {
        if (!m_pageSize)
            return std::nullopt;
        return pixelSizeText(*m_pageSize, resolution);
    });
}

// The order of the checks matters: a finished export wins over the page count. One saved image
// reads "Saved 1 image to" the folder; before the export, 12 pages read "12 pages → 12 PNGs in"
// it, and an unknown count gets the general sentence.
QString ExportImagesFlow::destinationText() const
{
    const std::string folder = photoLibrary().displayName();
    if (m_savedCount)
        return QString::fromStdString("Saved " + plural(*m_savedCount, "image", "images") + " to " + folder + ".");
    if (m_pageCount < 1)
        return QString::fromStdString(foundation::localizedFormat(
            "flow.exportImages.destination.empty", "One PNG per page, straight into %@.", folder));
    return QString::fromStdString(plural(m_pageCount, "page", "pages") + " \u2192 " +
                                  plural(m_pageCount, "PNG", "PNGs") + " in " + folder + ".");
}

}  // namespace quillo::flows
