/*
 * Gathers photographed pages and ends in one of three outcomes. addPhoto starts addPage as a task
 * on the main executor; that task reserves a slot in m_pages, waits for the detector and fills the
 * slot. save, cancel and fail share m_finished, so the first of them to run is the one that emits.
 */
#include "quillo/capture/ui/DocumentScanner.h"

#include "quillo/capture/DocumentDetector.h"

#include "platform/imageproc/ImageProcessor.h"

namespace quillo::capture {

DocumentScanner::DocumentScanner(QObject* parent) : DocumentScanner(DocumentDetector::shared(), parent) { }

DocumentScanner::DocumentScanner(DocumentDetector& detector, QObject* parent) : QObject(parent), m_detector(detector) { }

void DocumentScanner::addPhoto(const QByteArray& jpeg)
{
    std::vector<std::uint8_t> photo(jpeg.begin(), jpeg.end());
    m_tasks.spawn(addPage(std::move(photo)), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> DocumentScanner::addPage(std::vector<std::uint8_t> photo)
{
    if (m_finished)
        co_return;
    // Reserve the page's place now, so pages keep the order they were taken in.
    const std::size_t index = m_pages.size();
    m_pages.emplace_back();
    // Signals go out just on the way from 0 to 1 and back: two overlapping photos count 1, 2, 1, 0
    // and emit twice.
    if (m_pending++ == 0)
        emit isBusyChanged();
    auto page = co_await m_detector.detectAndFlatten(std::move(photo));
    // Every page leaves as JPEG of quality 0.9, upright.
    if (auto jpeg = imageproc::downscaledJPEG(page, 1e9, 0.9))
        page = std::move(*jpeg);
    // Found again by index, because m_pages may have grown and moved its elements during the
    // await.
    m_pages[index] = std::move(page);
    emit pageCountChanged();
    if (--m_pending == 0)
        emit isBusyChanged();
}

void DocumentScanner::save()
{
    if (m_finished)
        return;
    // Set before emitting, so a slot that calls back into the scanner finds it finished.
    m_finished = true;
    QVariantList pages;
    for (const auto& page : m_pages)
        if (!page.empty())  // a page that could not be encoded is left out
            pages.append(QByteArray(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size())));
    emit completed(pages);
}

void DocumentScanner::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    emit cancelled();
}

void DocumentScanner::fail(const QString& message)
{
    if (m_finished)
        return;
    m_finished = true;
    emit failed(message);
}

}  // namespace quillo::capture
