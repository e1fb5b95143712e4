#include "quillo/flows/ToolFlowHost.h"

#include "quillo/design/QtStrings.h"
#include "quillo/flows/BlankDocumentFlow.h"
#include "quillo/flows/CompressFlow.h"
#include "quillo/flows/ExportImagesFlow.h"
#include "quillo/flows/ExtractPagesFlow.h"
#include "quillo/flows/LongImageFlow.h"
#include "quillo/flows/PageNumbersFlow.h"
#include "quillo/flows/PasswordFlow.h"
#include "quillo/flows/PrintFlow.h"
#include "quillo/flows/PropertiesFlow.h"
#include "quillo/flows/RedactFlow.h"
#include "quillo/flows/ReorderFlow.h"
#include "quillo/flows/SignaturesFlow.h"
#include "quillo/flows/WatermarkFlow.h"

#include <QQmlEngine>

#include <map>

namespace quillo::flows {

namespace {

struct Registered {
    std::string screen;
    ToolFlowHost::FlowFactory factory;
    QUrl view;
};

std::map<navigation::ToolFlowKind, Registered>& registry()
{
    static std::map<navigation::ToolFlowKind, Registered> flows;
    return flows;
}

template <class Flow>
Registered own(const char* screen)
{
    return {screen, [](const ToolFlow::Services& services, QObject* parent) -> QObject* {
                return new Flow(services, parent);
            },
            {}};
}

// The flows of this area; each screen name is its view's file without "View.qml".
const std::map<navigation::ToolFlowKind, Registered>& ownFlows()
{
    using navigation::ToolFlowKind;
    static const std::map<ToolFlowKind, Registered> flows{
        {ToolFlowKind::watermark, own<WatermarkFlow>("WatermarkFlow")},
        {ToolFlowKind::pageNumbers, own<PageNumbersFlow>("PageNumbersFlow")},
        {ToolFlowKind::properties, own<PropertiesFlow>("PropertiesFlow")},
        {ToolFlowKind::exportImages, own<ExportImagesFlow>("ExportImagesFlow")},
        {ToolFlowKind::longImage, own<LongImageFlow>("LongImageFlow")},
        {ToolFlowKind::redact, own<RedactFlow>("RedactFlow")},
        {ToolFlowKind::print, own<PrintFlow>("PrintFlow")},
        {ToolFlowKind::reorder, own<ReorderFlow>("ReorderFlow")},
        {ToolFlowKind::signatures, own<SignaturesFlow>("SignaturesFlow")},
        {ToolFlowKind::blankDocument, own<BlankDocumentFlow>("BlankDocumentFlow")},
        {ToolFlowKind::split, own<ExtractPagesFlow>("ExtractPagesFlow")},
        {ToolFlowKind::password, own<PasswordFlow>("PasswordFlow")},
    };
    return flows;
}

}  // namespace

void ToolFlowHost::registerFlow(navigation::ToolFlowKind kind, std::string screen, QUrl view, FlowFactory factory)
{
    registry()[kind] = {std::move(screen), std::move(factory), std::move(view)};
}

ToolFlowHost::ToolFlowHost(navigation::ToolFlowKind kind, ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_kind(kind)
{
    if (kind == navigation::ToolFlowKind::compress) {
        m_compress = new CompressFlow(std::move(services), this);
        QQmlEngine::setObjectOwnership(m_compress, QQmlEngine::CppOwnership);
    } else if (const auto own = ownFlows().find(kind); own != ownFlows().end()) {
        m_flow = own->second.factory(services, this);
        m_screen = QString::fromStdString(own->second.screen);
        QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    } else if (const auto found = registry().find(kind); found != registry().end()) {
        m_flow = found->second.factory(services, this);
        m_screen = QString::fromStdString(found->second.screen);
        m_view = found->second.view;
        QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    }
}

ToolFlowHost::~ToolFlowHost() = default;

QString ToolFlowHost::kindName() const { return design::toQString(navigation::rawValue(m_kind)); }
QString ToolFlowHost::title() const { return QString::fromStdString(navigation::title(m_kind)); }
QString ToolFlowHost::screen() const
{
    if (m_compress)
        return QStringLiteral("compress");
    return m_flow ? m_screen : QStringLiteral("placeholder");
}
QObject* ToolFlowHost::compressObject() const { return m_compress; }

}  // namespace quillo::flows
