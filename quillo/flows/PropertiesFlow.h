#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/PDFDocumentInfo.h"

#include <QObject>
#include <QVariantList>

#include <optional>

namespace quillo::flows {

// One row of the properties card.
struct PropertyRow {
    std::string label;
    std::string value;
    friend bool operator==(const PropertyRow&, const PropertyRow&) = default;
};

// The twelve rows for a document and what the engine read of it ("—" for
// anything absent); the library's page count while nothing is read.
std::vector<PropertyRow> propertyRows(const storage::StoredDocument& document,
                                      const std::optional<pdf::PDFDocumentInfo>& info);

// The properties tool on the generic flow: what the chosen document says
// about itself, read-only. Its action does nothing; nothing is written.
// Main thread only.
class PropertiesFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    // label, value
    Q_PROPERTY(QVariantList rows READ rowList NOTIFY rowsChanged)

public:
    explicit PropertiesFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~PropertiesFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    const std::optional<pdf::PDFDocumentInfo>& info() const { return m_info; }
    std::vector<PropertyRow> rows() const;

    // The engine's reading of the document; a failure leaves nothing read.
    concurrency::Task<void> loadInfo(storage::StoredDocument document);

    QObject* flowObject() const { return m_flow; }
    QVariantList rowList() const;

signals:
    void rowsChanged();

private:
    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    std::optional<pdf::PDFDocumentInfo> m_info;
    concurrency::TaskHandle m_loading;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
