#pragma once

#include "quillo/flows/ToolFlow.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

namespace quillo::flows {

class CompressFlow;

// Turns one kind into its flow, built fresh with its initial state, so
// nothing of an earlier presentation survives. Kinds whose screens are not
// built yet show the host's placeholder. Main thread only.
class ToolFlowHost final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // "compress", the name of a flow view of this module ("WatermarkFlow"),
    // a registered flow's screen, or "placeholder" for a kind without its
    // screen yet.
    Q_PROPERTY(QString screen READ screen CONSTANT)
    Q_PROPERTY(QObject* compress READ compressObject CONSTANT)
    // The flow of any other kind: this area's own, or one that an area
    // above the flows registered.
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    // The view of a registered flow, as its area registered it; empty for
    // this area's own flows, whose views the host's view knows by screen.
    Q_PROPERTY(QUrl view READ view CONSTANT)

public:
    // Makes the flow of one kind, owned by `parent`.
    using FlowFactory = std::function<QObject*(const ToolFlow::Services& services, QObject* parent)>;
    // Set once at start-up, before any host is made, by the area above that
    // holds the flow: `view` is the QML file that shows it (given the flow as
    // its `flow`), so this area names no area above it.
    static void registerFlow(navigation::ToolFlowKind kind, std::string screen, QUrl view, FlowFactory factory);

    ToolFlowHost(navigation::ToolFlowKind kind, ToolFlow::Services services, QObject* parent = nullptr);
    ~ToolFlowHost() override;

    navigation::ToolFlowKind kind() const { return m_kind; }
    CompressFlow* compress() const { return m_compress; }

    QString kindName() const;
    QString title() const;
    QString screen() const;
    QObject* compressObject() const;
    QObject* flowObject() const { return m_flow; }
    QUrl view() const { return m_view; }

private:
    navigation::ToolFlowKind m_kind;
    CompressFlow* m_compress = nullptr;
    QObject* m_flow = nullptr;
    QString m_screen;
    QUrl m_view;
};

}  // namespace quillo::flows
