#pragma once

#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace quillo::library {

// A document as the QML rows and cards read it: "relativePath", "name",
// "subtitle", "pageCountText" (the card's count) and "continueMeta" (the
// Home list's meta line), and the record's own fields "pageCount",
// "byteCount" and "modified" (milliseconds since 1970) for the screens that
// hand the document on.
QVariantMap row(const storage::StoredDocument& document);
// The record a row was made of; the fields a row lacks stay at their
// defaults.
storage::StoredDocument documentFromRow(const QVariantMap& row);
QVariantList rows(const std::vector<storage::StoredDocument>& documents);
// A search hit as a row shows it: "snippet" (plain text), "highlightStart"
// and "highlightLength" (in UTF-16 units of the snippet; a length of 0 when
// nothing is highlighted) and "pageLine".
QVariantMap hitRow(const storage::SearchHit& hit);

// A folder as the folder tabs and rows read it: "relativePath", "name",
// "displayName", "isLocked", "isVault", "documentCount", "tabSubtitle",
// "rowCount".
QVariantMap folderRow(const storage::Folder& folder);
QVariantList folderRows(const std::vector<storage::Folder>& folders);

}  // namespace quillo::library
