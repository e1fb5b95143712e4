#pragma once

#include "quillo/storage/StoredDocument.h"

#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace quillo::kit {

// A document as the flows' views read it: name, relativePath, metaLine.
QVariantMap documentRow(const storage::StoredDocument& document);
QVariantList documentRows(const std::vector<storage::StoredDocument>& documents);

}  // namespace quillo::kit
