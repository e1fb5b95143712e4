#pragma once

#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace quillo::kit {

// A document as every view reads it, the library's rows and cards and the
// flows' pickers alike: "relativePath", "name", "subtitle", "pageCountText"
// (the card's count), "continueMeta" (the Home list's meta line) and
// "metaLine" (the picker's line, documentMetaLine()), and the record's own
// fields "pageCount", "byteCount" and "modified" (milliseconds since 1970)
// for the screens that hand the document on.
QVariantMap documentRow(const storage::StoredDocument& document);
// The record a row was made of; the fields a row lacks stay at their
// defaults.
storage::StoredDocument documentFromRow(const QVariantMap& row);
QVariantList documentRows(const std::vector<storage::StoredDocument>& documents);
// A search hit as a row shows it: "snippet" (plain text), "highlightStart"
// and "highlightLength" (in UTF-16 units of the snippet; a length of 0 when
// nothing is highlighted) and "pageLine".
QVariantMap hitRow(const storage::SearchHit& hit);

// A folder as the folder tabs and rows read it: "relativePath", "name",
// "displayName", "isLocked", "isVault", "documentCount", "tabSubtitle",
// "rowCount".
QVariantMap folderRow(const storage::Folder& folder);
QVariantList folderRows(const std::vector<storage::Folder>& folders);

}  // namespace quillo::kit
