#include "quillo/flows/ToolFlowHost.h"

#include "quillo/navigation/QtStrings.h"
#include "quillo/flows/CompressFlow.h"

#include <QQmlEngine>

namespace quillo::flows {

ToolFlowHost::ToolFlowHost(navigation::ToolFlowKind kind, ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_kind(kind)
{
    if (kind == navigation::ToolFlowKind::compress) {
        m_compress = new CompressFlow(std::move(services), this);
        QQmlEngine::setObjectOwnership(m_compress, QQmlEngine::CppOwnership);
    }
}

ToolFlowHost::~ToolFlowHost() = default;

QString ToolFlowHost::kindName() const { return navigation::toQString(navigation::rawValue(m_kind)); }
QString ToolFlowHost::title() const { return QString::fromStdString(navigation::title(m_kind)); }
QString ToolFlowHost::screen() const { return m_compress ? QStringLiteral("compress") : QStringLiteral("placeholder"); }
QObject* ToolFlowHost::compressObject() const { return m_compress; }

}  // namespace quillo::flows
