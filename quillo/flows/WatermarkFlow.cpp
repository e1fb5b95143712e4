/*
 * Holds the watermark settings and lends a ToolFlow the two functions that preview and apply them.
 * Both functions build their settings through config(), so the preview and the run read the same
 * fields. A setter brings its input into range or parses it where needed, returns if nothing
 * changed, and otherwise stores the value and calls changed(). That signals QML and hands ToolFlow
 * a new preview key, which leads back to makePreview() after the delay.
 */
#include "quillo/flows/WatermarkFlow.h"

#include "quillo/kit/FlowControls.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/flows/Previews.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"
#include "platform/graphics/Canvas.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace quillo::flows {

// m_services takes its copy in the initializer list, before the parameter is moved into the
// ToolFlow below. Moving it any earlier would leave this copy without its callbacks.
WatermarkFlow::WatermarkFlow(ToolFlow::Services services, QObject* parent) : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::watermark;
    configuration.actionTitle = foundation::localized("flow.watermark.actionTitle", "Apply Watermark");
    configuration.makePreview = [this](storage::StoredDocument document) { return makePreview(std::move(document)); };
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return apply(std::move(document), std::move(name));
    };
    configuration.savesResult = true;
    configuration.namesResult = true;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    // Gives the frame the starting key, so that later only settings that differ from the initial
    // ones count as a change.
    m_flow->setPreviewKey(previewKey());
}

WatermarkFlow::~WatermarkFlow() = default;

pdf::WatermarkConfig WatermarkFlow::config() const
{
    pdf::WatermarkConfig config;
    config.text = m_text;  // as typed: the engine refuses blank text itself
    config.opacity = m_opacity;
    config.fontSize = m_size;
    config.rotation = m_rotation;
    config.color = m_color;
    // Page indexes start at 0, so the narrower scope marks the first page alone.
    config.scope = m_allPages ? pdf::PageScope::allPages() : pdf::PageScope::pages({0});
    return config;
}

// Each setting that config() reads must also appear here. One left out could change without the
// preview being remade.
std::string WatermarkFlow::previewKey() const
{
    return m_text + "|" + kit::previewNumber(m_opacity) + "|" + kit::previewNumber(m_size) + "|" + kit::previewNumber(m_rotation) + "|"
           + kit::colorText(m_color) + "|" + (m_allPages ? "true" : "false");
}

concurrency::Task<std::optional<QByteArray>> WatermarkFlow::makePreview(storage::StoredDocument document)
{
    // Read once and then copied into the drawing function, so a setting changed while the page
    // renders cannot mix with the old ones. Blank text returns nullopt, which makes ToolFlow clear
    // the image it was showing.
    const pdf::WatermarkConfig watermark = config();
    // What the run would refuse shows no preview.
    if (foundation::unicode::trimmingWhitespaceAndNewlines(watermark.text).empty())
        co_return std::nullopt;
    // Page 1 is marked under either scope.
    pdf::PageDrawing draw = [watermark](graphics::Canvas& canvas, int, int, graphics::Size size) {
        watermark.draw(canvas, size);
    };
    auto file = kit::documentFile(m_services.store, document);
    co_return co_await stampedFirstPage(m_services.engine, std::move(file), kPreviewDPI, std::move(draw));
}

concurrency::Task<std::vector<std::filesystem::path>> WatermarkFlow::apply(storage::StoredDocument document,
                                                                           std::string name)
{
    // The settings are those in force when the run starts. An exception from the engine passes
    // through to ToolFlow::runTool(), which turns it into the error message.
    const auto file = co_await m_services.engine.addWatermark(kit::documentFile(m_services.store, document), config(),
                                                              std::nullopt, name);
    // ToolFlow expects a list and imports its first entry, so the single file is wrapped in one.
    co_return std::vector<std::filesystem::path>{file};
}

// Setters must store the new value before calling this, because both the signal's readers and
// previewKey() look at the members.
void WatermarkFlow::changed()
{
    emit settingsChanged();
    m_flow->setPreviewKey(previewKey());
}

void WatermarkFlow::setTextValue(const QString& text)
{
    std::string value = text.toStdString();
    if (m_text == value)
        return;
    m_text = std::move(value);
    changed();
}

void WatermarkFlow::setOpacity(double opacity)
{
    // Clamped before the comparison, so input beyond a limit that is already reached signals
    // nothing: 0.01 becomes 0.05, and if the opacity is 0.05 the setter returns.
    opacity = std::clamp(opacity, 0.05, 1.0);
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    changed();
}

void WatermarkFlow::setSize(double size)
{
    // The same order as for opacity: 200 is stored as 120, and a further 150 changes nothing.
    size = std::clamp(size, 18.0, 120.0);
    if (m_size == size)
        return;
    m_size = size;
    changed();
}

void WatermarkFlow::setRotation(double rotation)
{
    rotation = std::clamp(rotation, -90.0, 90.0);
    if (m_rotation == rotation)
        return;
    m_rotation = rotation;
    changed();
}

QString WatermarkFlow::colorValue() const { return QString::fromStdString(kit::colorText(m_color)); }

void WatermarkFlow::setColorValue(const QString& color)
{
    // Text that does not parse as a colour is ignored; the present colour stays and no signal is
    // sent.
    const auto parsed = kit::colorFromText(color.toStdString());
    if (!parsed || *parsed == m_color)
        return;
    m_color = *parsed;
    changed();
}

void WatermarkFlow::setAppliesToAllPages(bool all)
{
    if (m_allPages == all)
        return;
    m_allPages = all;
    changed();
}

QString WatermarkFlow::opacityText() const
{
    // Cuts off the fraction instead of rounding: an opacity of 0.456 gives 45.6 and shows as 45%.
    return QString::number(static_cast<long long>(std::trunc(m_opacity * 100))) + QLatin1Char('%');
}

QString WatermarkFlow::sizeText() const { return QString::fromStdString(kit::pointValueText(m_size)); }

QString WatermarkFlow::rotationText() const
{
    // Truncates toward zero, so -45.7 shows as -45° and not -46°. The integer cast also turns a
    // result of -0.0 into a plain 0.
    return QString::number(static_cast<long long>(std::trunc(m_rotation))) + QStringLiteral("\u00b0");
}

}  // namespace quillo::flows
