/*
 * Builds the flow for one tool kind and records which screen and view show it. The constructor
 * looks in three places in turn: the compress case, the fixed table of this area's flows, and the
 * registry that registerFlow() fills. The lookup happens once and the QML properties are constant,
 * so a flow registered later does not reach an existing host.
 */
#include "quillo/flows/ToolFlowHost.h"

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
    ToolFlowHost::FlowFactory factory;
    QUrl view;
};

// Built on first use, so start-up code may register flows in any order.
std::map<navigation::ToolFlowKind, Registered>& registry()
{
    static std::map<navigation::ToolFlowKind, Registered> flows;
    return flows;
}

// Makes a table row for a flow class that can be constructed from the services and a parent. No
// flow is created until the factory is called, and each call makes a new one.
template <class Flow>
Registered own(const char* view)
{
    return {[](const ToolFlow::Services& services, QObject* parent) -> QObject* { return new Flow(services, parent); },
            QUrl(QString::fromLatin1(view))};
}

// The flows of this area, each with its view in this module.
const std::map<navigation::ToolFlowKind, Registered>& ownFlows()
{
    using navigation::ToolFlowKind;
    // Compress has no row because the constructor handles it separately and keeps a typed pointer
    // to it. A new flow of this area needs one row here.
    static const std::map<ToolFlowKind, Registered> flows{
        {ToolFlowKind::watermark, own<WatermarkFlow>("WatermarkFlowView.qml")},
        {ToolFlowKind::pageNumbers, own<PageNumbersFlow>("PageNumbersFlowView.qml")},
        {ToolFlowKind::properties, own<PropertiesFlow>("PropertiesFlowView.qml")},
        {ToolFlowKind::exportImages, own<ExportImagesFlow>("ExportImagesFlowView.qml")},
        {ToolFlowKind::longImage, own<LongImageFlow>("LongImageFlowView.qml")},
        {ToolFlowKind::redact, own<RedactFlow>("RedactFlowView.qml")},
        {ToolFlowKind::print, own<PrintFlow>("PrintFlowView.qml")},
        {ToolFlowKind::reorder, own<ReorderFlow>("ReorderFlowView.qml")},
        {ToolFlowKind::signatures, own<SignaturesFlow>("SignaturesFlowView.qml")},
        {ToolFlowKind::blankDocument, own<BlankDocumentFlow>("BlankDocumentFlowView.qml")},
        {ToolFlowKind::split, own<ExtractPagesFlow>("ExtractPagesFlowView.qml")},
        {ToolFlowKind::password, own<PasswordFlow>("PasswordFlowView.qml")},
    };
    return flows;
}

}  // namespace

// Registering a kind again replaces its earlier entry. An entry for compress or for a kind in
// ownFlows() is never used, since the constructor finds those first.
void ToolFlowHost::registerFlow(navigation::ToolFlowKind kind, QUrl view, FlowFactory factory)
{
    registry()[kind] = {std::move(factory), std::move(view)};
}

ToolFlowHost::ToolFlowHost(navigation::ToolFlowKind kind, ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_kind(kind)
{
    if (kind == navigation::ToolFlowKind::compress) {
        // Moving the services is fine here because the branches exclude one another; the other two
        // still pass the untouched parameter to their factory.
        m_compress = new CompressFlow(std::move(services), this);
        m_screen = Screen::Compress;
        QQmlEngine::setObjectOwnership(m_compress, QQmlEngine::CppOwnership);
    } else if (const auto own = ownFlows().find(kind); own != ownFlows().end()) {
        m_flow = own->second.factory(services, this);
        m_screen = Screen::OwnFlow;
        m_view = own->second.view;
        // QML reads this object through the flow property, so ownership is pinned to C++ and the
        // host, as parent, deletes it. If no branch matches, the flow stays null, the view empty
        // and the screen Placeholder.
        QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    } else if (const auto found = registry().find(kind); found != registry().end()) {
        m_flow = found->second.factory(services, this);
        m_screen = Screen::RegisteredFlow;
        m_view = found->second.view;
        QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    }
}

ToolFlowHost::~ToolFlowHost() = default;

QString ToolFlowHost::title() const { return QString::fromStdString(navigation::title(m_kind)); }
// Needs the full CompressFlow class for the conversion to QObject*; the header only declares it.
QObject* ToolFlowHost::compressObject() const { return m_compress; }

}  // namespace quillo::flows
