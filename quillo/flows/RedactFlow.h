#pragma once

#include "platform/graphics/Canvas.h"
#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/Redaction.h"

#include <QObject>

namespace quillo::flows {

// The redact tool on the generic flow: the top-right band of page 1 hidden
// by replacing that page with a picture of it; every other page is copied
// with its text. Main thread only.
class RedactFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    // 0 solid, 1 pixelate, 2 blur
    Q_PROPERTY(int style READ style WRITE setStyle NOTIFY styleChanged)

public:
    // From 50 % to 94 % of the width, 6 % to 22 % of the height, from the top.
    static constexpr pdf::NormalizedRect kRegion{0.5, 0.06, 0.44, 0.16};
    static constexpr double kRenderDPI = 200;

    explicit RedactFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~RedactFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    // Black, blocks of 24 pixels, a blur of radius 18; black for any other value.
    static pdf::RedactionStyle redactionStyle(int style);

    concurrency::Task<std::vector<std::filesystem::path>> redact(storage::StoredDocument document, std::string name);

    QObject* flowObject() const { return m_flow; }
    int style() const { return m_style; }
    void setStyle(int style);

signals:
    void styleChanged();

private:
    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    int m_style = 0;
};

}  // namespace quillo::flows
