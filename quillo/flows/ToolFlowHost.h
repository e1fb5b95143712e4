#pragma once

#include "quillo/flows/ToolFlow.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillo::flows {

class CompressFlow;

// Turns one kind into its flow, built fresh with its initial state, so
// nothing of an earlier presentation survives. Kinds whose screens are not
// built yet show the host's placeholder. Main thread only.
class ToolFlowHost final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app shell makes the flow host.")
    Q_PROPERTY(QString title READ title CONSTANT)
    // Which of the host view's screens shows the flow.
    Q_PROPERTY(Screen screen READ screen CONSTANT)
    Q_PROPERTY(QObject* compress READ compressObject CONSTANT)
    // The flow of any other kind: this area's own, or one that an area
    // above the flows registered.
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    // The view that shows `flow`: for this area's own flows a file of this
    // module, named relative to the host's view ("WatermarkFlowView.qml"),
    // which takes the flow as its `model`; for a registered flow the view
    // its area registered, which takes it as its `flow`. Empty otherwise.
    Q_PROPERTY(QUrl view READ view CONSTANT)

public:
    // The compress flow's own screen, a flow of this area, a flow an area
    // above registered, or the placeholder of a kind without its screen yet.
    enum class Screen { Placeholder, Compress, OwnFlow, RegisteredFlow };
    Q_ENUM(Screen)

    // Makes the flow of one kind, owned by `parent`.
    using FlowFactory = std::function<QObject*(const ToolFlow::Services& services, QObject* parent)>;
    // Set once at start-up, before any host is made, by the area above that
    // holds the flow: `view` is the QML file that shows it (given the flow as
    // its `flow`), so this area names no area above it.
    static void registerFlow(navigation::ToolFlowKind kind, QUrl view, FlowFactory factory);

    ToolFlowHost(navigation::ToolFlowKind kind, ToolFlow::Services services, QObject* parent = nullptr);
    ~ToolFlowHost() override;

    navigation::ToolFlowKind kind() const { return m_kind; }
    CompressFlow* compress() const { return m_compress; }

    QString title() const;
    Screen screen() const { return m_screen; }
    QObject* compressObject() const;
    QObject* flowObject() const { return m_flow; }
    QUrl view() const { return m_view; }

private:
    navigation::ToolFlowKind m_kind;
    CompressFlow* m_compress = nullptr;
    QObject* m_flow = nullptr;
    Screen m_screen = Screen::Placeholder;
    QUrl m_view;
};

}  // namespace quillo::flows
