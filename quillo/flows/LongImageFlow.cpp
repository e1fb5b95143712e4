/*
 * Joins all pages of a document into one tall image with a chosen resolution, gap and backing
 * color. A ToolFlow runs the steps and calls back into makePreview and createImage, while this
 * class holds the settings. A changed setting goes through changed, which signals the interface
 * and then hands the flow a new preview key. Page sizes are loaded separately for each chosen
 * document and serve only the height shown beside each resolution.
 */
#include "quillo/flows/LongImageFlow.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/flows/ExportImagesFlow.h"
#include "quillo/kit/FlowControls.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/flows/Previews.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "platform/graphics/Canvas.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/Localized.h"
#include "platform/photos/PhotoLibrary.h"

#include <QLocale>
#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace quillo::flows {

std::string_view rawValue(LongImageBacking backing)
{
    switch (backing) {
    case LongImageBacking::white: return "white";
    case LongImageBacking::slate: return "slate";
    case LongImageBacking::black: return "black";
    }
    return {};
}

std::optional<LongImageBacking> longImageBackingFromRawValue(std::string_view raw)
{
    for (const auto backing : kAllLongImageBackings)
        if (rawValue(backing) == raw)
            return backing;
    return std::nullopt;
}

std::string title(LongImageBacking backing)
{
    switch (backing) {
    case LongImageBacking::white: return foundation::localized("flow.longImage.backing.white", "White");
    case LongImageBacking::slate: return foundation::localized("flow.longImage.backing.slate", "Slate");
    case LongImageBacking::black: return foundation::localized("flow.longImage.backing.black", "Black");
    }
    return {};
}

graphics::Color color(LongImageBacking backing)
{
    switch (backing) {
    case LongImageBacking::white: return graphics::Color::white();
    case LongImageBacking::slate: return {0.9, 0.91, 0.93, 1};
    case LongImageBacking::black: return graphics::Color::black();
    }
    return graphics::Color::white();
}

// Page sizes are in points, 72 to the inch. Two pages of 792 points with a gap of 12 at 150 dpi
// give a scale of 2.0833, so 3300 pixels of pages plus 25 of gap: 3325.
std::optional<std::string> longImageHeightText(const std::vector<graphics::Size>& pageSizes, double gap,
                                               ImageResolution resolution)
{
    // Besides having nothing to measure, an empty list would make size() - 1 below wrap round to a
    // huge unsigned number.
    if (pageSizes.empty())
        return std::nullopt;
    double heights = 0;
    for (const auto& size : pageSizes)
        heights += size.height;
    const double scale = dpi(resolution) / 72.0;
    const auto pixels = std::llround(scale * heights + scale * (gap * double(pageSizes.size() - 1)));
    // Formatted for the user's locale first and passed on as text, so digit grouping follows the
    // locale.
    const QString number = QLocale(QString::fromStdString(foundation::userLocale())).toString(qlonglong(pixels));
    return foundation::localizedFormat("flow.longImage.heightMeasure", "%@ px tall", number.toStdString());
}

std::string longImageGapText(double gap)
{
    // Written as a negation so that NaN also reads as "None", along with every gap under one
    // point.
    if (!(gap >= 1))
        return foundation::localized("flow.longImage.gap.none", "None");
    return kit::pointValueText(gap);
}

// The services are copied into the member before the parameter is moved into the ToolFlow, because
// both need them. The two callbacks capture this, which holds because the flow is this object's
// child.
LongImageFlow::LongImageFlow(ToolFlow::Services services, QObject* parent) : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::longImage;
    configuration.actionTitle = foundation::localized("flow.longImage.actionTitle", "Create Long Image");
    configuration.makePreview = [this](storage::StoredDocument document) { return makePreview(std::move(document)); };
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return createImage(std::move(document), std::move(name));
    };
    // createImage moves the finished image to the photo library itself.
    configuration.savesResult = false;
    configuration.namesResult = true;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    m_flow->setPreviewKey(previewKey());
    connect(&m_flow->document(), &kit::ChosenDocument::chosenChanged, this, [this] {
        // The load for the previous document is cancelled first, so its sizes do not arrive late
        // and replace those of the new one. With no document chosen, nothing new is started.
        m_loading.cancel();
        if (const auto& chosen = m_flow->document().chosen())
            m_loading = m_tasks.spawn(loadPageSizes(*chosen));
    });
}

LongImageFlow::~LongImageFlow() = default;

// Used both for moving the image and for the name in savedText, so the message speaks of the
// library that received it.
const photos::PhotoLibrary& LongImageFlow::photoLibrary() const
{
    return m_services.photos ? *m_services.photos : photos::PhotoLibrary::shared();
}

// Holds every setting, with a separator so that neighboring numbers cannot run together; two
// different combinations should not share a key.
std::string LongImageFlow::previewKey() const
{
    return std::to_string(dpi(m_resolution)) + "|" + kit::previewNumber(m_gap) + "|" + std::string(rawValue(m_backing));
}

void LongImageFlow::changed()
{
    emit settingsChanged();
    emit displayChanged();
    m_flow->setPreviewKey(previewKey());
}

void LongImageFlow::setResolution(ImageResolution resolution)
{
    if (m_resolution == resolution)
        return;
    m_resolution = resolution;
    changed();
}

void LongImageFlow::setBacking(LongImageBacking backing)
{
    if (m_backing == backing)
        return;
    m_backing = backing;
    changed();
}

void LongImageFlow::setGap(double gap)
{
    // Clamped before the comparison: asking for 60 when the gap is already 48 counts as no change
    // and emits nothing.
    gap = std::clamp(gap, 0.0, 48.0);
    if (m_gap == gap)
        return;
    m_gap = gap;
    changed();
}

concurrency::Task<std::optional<QByteArray>> LongImageFlow::makePreview(storage::StoredDocument document)
{
    co_return co_await longImagePreview(m_services.engine, kit::documentFile(m_services.store, document), m_gap,
                                        color(m_backing));
}

concurrency::Task<void> LongImageFlow::loadPageSizes(storage::StoredDocument document)
{
    std::vector<graphics::Size> sizes;
    try {
        sizes = co_await kit::pageSizes(m_services.engine, kit::documentFile(m_services.store, document));
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // Without sizes longImageHeightText returns nothing, so a document that cannot be read
        // shows no height instead of an error here.
        sizes.clear();
    }
    if (sizes == m_pageSizes)
        co_return;
    m_pageSizes = std::move(sizes);
    emit displayChanged();
}

concurrency::Task<std::vector<std::filesystem::path>> LongImageFlow::createImage(storage::StoredDocument document,
                                                                                 std::string name)
{
    // The settings are read at this point, when the run reaches the engine, and not when the flow
    // was configured.
    const auto image = co_await m_services.engine.makeLongImage(kit::documentFile(m_services.store, document),
                                                                pdf::PageScope::allPages(), dpi(m_resolution), m_gap,
                                                                color(m_backing), name, std::nullopt);
    std::vector<std::filesystem::path> made{image};
    const auto moved = co_await moveToPictures(photoLibrary(), std::move(made));
    // One image went in, so the first path is the whole result. It is the path after the move,
    // whose file name savedText shows.
    m_saved = moved.front();
    emit displayChanged();
    co_return moved;
}

// Passing data() without a length works because rawValue returns views of whole string literals,
// which end in a null character.
QString LongImageFlow::resolutionName() const { return QString::fromLatin1(rawValue(m_resolution).data()); }

void LongImageFlow::setResolutionName(const QString& name)
{
    if (const auto resolution = imageResolutionFromRawValue(name.toStdString()))
        setResolution(*resolution);
}

QString LongImageFlow::gapText() const { return QString::fromStdString(longImageGapText(m_gap)); }

QString LongImageFlow::backingName() const { return QString::fromLatin1(rawValue(m_backing).data()); }

void LongImageFlow::setBackingName(const QString& name)
{
    if (const auto backing = longImageBackingFromRawValue(name.toStdString()))
        setBacking(*backing);
}

QVariantList LongImageFlow::resolutionRows() const
{
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function. The callback measures each row at that row's own resolution, not the selected
    // one.
    return flows::resolutionRows(m_resolution, [this](ImageResolution resolution) {
        return longImageHeightText(m_pageSizes, m_gap, resolution);
    });
}

QVariantList LongImageFlow::backingRows() const
{
    QVariantList rows;
    for (const auto backing : kAllLongImageBackings) {
        QVariantMap row;
        row.insert(QStringLiteral("backing"), QString::fromLatin1(rawValue(backing).data()));
        row.insert(QStringLiteral("title"), QString::fromStdString(title(backing)));
        row.insert(QStringLiteral("color"), QString::fromStdString(kit::colorText(color(backing))));
        row.insert(QStringLiteral("selected"), backing == m_backing);
        rows.append(row);
    }
    return rows;
}

QString LongImageFlow::savedText() const
{
    // Empty until createImage has stored an image; displayChanged is emitted there once the path
    // is set.
    if (!m_saved)
        return {};
    return QString::fromStdString(foundation::localizedFormat("flow.longImage.saved", "Saved to %@ as \u201c%@\u201d.",
                                                              photoLibrary().displayName(),
                                                              m_saved->filename().string()));
}

}  // namespace quillo::flows
