#include "quillo/kit/DocumentRows.h"

#include "quillo/kit/FlowControls.h"

namespace quillo::kit {

QVariantMap documentRow(const storage::StoredDocument& document)
{
    QVariantMap row;
    row.insert(QStringLiteral("name"), QString::fromStdString(document.name));
    row.insert(QStringLiteral("relativePath"), QString::fromStdString(document.relativePath));
    row.insert(QStringLiteral("metaLine"), QString::fromStdString(documentMetaLine(document)));
    return row;
}

QVariantList documentRows(const std::vector<storage::StoredDocument>& documents)
{
    QVariantList rows;
    for (const auto& document : documents)
        rows.append(documentRow(document));
    return rows;
}

}  // namespace quillo::kit
