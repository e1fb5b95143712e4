/*
 * Hides a fixed region of the first page by having the PDF engine write a redacted file, which
 * goes back to the ToolFlow as the result to save. The view sets m_style through setStyle, and
 * redact turns that number into an engine style when the action runs, so the choice made last
 * before the run counts.
 */
#include "quillo/flows/RedactFlow.h"

#include "platform/graphics/Canvas.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/Redaction.h"

#include "platform/foundation/Localized.h"

#include <QQmlEngine>

namespace quillo::flows {

RedactFlow::RedactFlow(ToolFlow::Services services, QObject* parent) : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::redact;
    configuration.actionTitle = foundation::localized("flow.redact.actionTitle", "Redact Top Right");
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return redact(std::move(document), std::move(name));
    };
    configuration.savesResult = true;
    configuration.namesResult = true;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
}

RedactFlow::~RedactFlow() = default;

// setStyle stores any number unchecked, so the default branch is what gives a value such as 7 a
// meaning: solid black.
pdf::RedactionStyle RedactFlow::redactionStyle(int style)
{
    switch (style) {
    case 1: return pdf::RedactionStyle::pixelate(24);
    case 2: return pdf::RedactionStyle::blur(18);
    default: return pdf::RedactionStyle::solid(graphics::Color::black());
    }
}

concurrency::Task<std::vector<std::filesystem::path>> RedactFlow::redact(storage::StoredDocument document,
                                                                         std::string name)
{
    pdf::RedactionRegions regions;
    // The key is the page index counted from zero, so 0 is page 1.
    regions[0].push_back(kRegion);
    const auto file = co_await m_services.engine.redact(kit::documentFile(m_services.store, document), std::move(regions),
                                                        redactionStyle(m_style), kRenderDPI, name, std::nullopt);
    co_return std::vector<std::filesystem::path>{file};
}

void RedactFlow::setStyle(int style)
{
    // Setting the same value emits nothing, which keeps a two-way binding from looping.
    if (m_style == style)
        return;
    m_style = style;
    emit styleChanged();
}

}  // namespace quillo::flows
