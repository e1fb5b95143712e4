/*
 * Turns library records into the string-keyed maps that views read, and a document's map back into
 * a record. documentRow() puts display texts beside the raw fields, so documentFromRow() can
 * rebuild the record without parsing any text. The list functions run one row function over a
 * whole vector through rowsOf(), and no state is kept between calls.
 */
#include "quillo/kit/DocumentRows.h"

#include "quillo/design/QtStrings.h"
#include "quillo/kit/FlowControls.h"
#include "quillo/kit/LibraryTexts.h"

#include <chrono>

namespace quillo::kit {

namespace {

// Each value as its row, in order.
template <class T>
QVariantList rowsOf(const std::vector<T>& values, QVariantMap (*row)(const T&))
{
    // T is deduced from both arguments, so the row function must take the record type the vector
    // holds. An empty vector gives an empty list.
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const auto& value : values)
        list.append(row(value));
    return list;
}

}  // namespace

QVariantMap documentRow(const storage::StoredDocument& document)
{
    // The raw fields' keys must match those documentFromRow() reads: one renamed on this side
    // alone would come back empty or zero. The time is cut to whole milliseconds, so 1.2345 s is
    // stored as 1234.
    return {
        {QStringLiteral("relativePath"), design::toQString(document.relativePath)},
        {QStringLiteral("name"), design::toQString(document.name)},
        {QStringLiteral("subtitle"), design::toQString(document.subtitle())},
        {QStringLiteral("pageCountText"), design::toQString(cardPageCount(document.pageCount))},
        {QStringLiteral("continueMeta"), design::toQString(continueMeta(document))},
        {QStringLiteral("metaLine"), design::toQString(documentMetaLine(document))},
        {QStringLiteral("pageCount"), static_cast<qint64>(document.pageCount)},
        {QStringLiteral("byteCount"), static_cast<qint64>(document.byteCount)},
        {QStringLiteral("modified"),
         static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(document.modified.time_since_epoch())
                                 .count())},
    };
}

storage::StoredDocument documentFromRow(const QVariantMap& row)
{
    // A key the row lacks reads as an invalid QVariant, which converts to an empty string or 0, so
    // a missing "modified" gives the clock's epoch. The display texts are ignored.
    storage::StoredDocument document;
    document.relativePath = row.value(QStringLiteral("relativePath")).toString().toStdString();
    document.name = row.value(QStringLiteral("name")).toString().toStdString();
    document.pageCount = row.value(QStringLiteral("pageCount")).toLongLong();
    document.byteCount = row.value(QStringLiteral("byteCount")).toLongLong();
    document.modified = foundation::Date(std::chrono::duration_cast<foundation::Date::duration>(
        std::chrono::milliseconds(row.value(QStringLiteral("modified")).toLongLong())));
    return document;
}

QVariantList documentRows(const std::vector<storage::StoredDocument>& documents)
{
    return rowsOf(documents, documentRow);
}

QVariantMap hitRow(const storage::SearchHit& hit)
{
    // The range counts UTF-8 bytes but the view counts UTF-16 units, so the text before the match
    // and the match itself are each converted and measured. In "café bar" with bytes 6 to 9
    // marked, the five characters in front take 6 bytes, giving start 5 and length 3. Without a
    // range both stay 0.
    qsizetype start = 0;
    qsizetype length = 0;
    if (const auto range = snippetHighlight(hit)) {
        const std::string_view snippet(hit.snippet);
        start = QString::fromUtf8(snippet.substr(0, range->begin)).size();
        length = QString::fromUtf8(snippet.substr(range->begin, range->end - range->begin)).size();
    }
    return {
        {QStringLiteral("snippet"), design::toQString(hit.snippet)},
        {QStringLiteral("highlightStart"), static_cast<int>(start)},
        {QStringLiteral("highlightLength"), static_cast<int>(length)},
        {QStringLiteral("pageLine"), design::toQString(pageLine(hit))},
    };
}

QVariantMap folderRow(const storage::Folder& folder)
{
    return {
        {QStringLiteral("relativePath"), design::toQString(folder.relativePath)},
        {QStringLiteral("name"), design::toQString(folder.name)},
        {QStringLiteral("displayName"), design::toQString(folder.displayName())},
        {QStringLiteral("isLocked"), folder.isLocked},
        {QStringLiteral("isVault"), folder.isVault()},
        {QStringLiteral("documentCount"), static_cast<qlonglong>(folder.documentCount)},
        {QStringLiteral("tabSubtitle"), design::toQString(folderTabSubtitle(folder))},
        {QStringLiteral("rowCount"), design::toQString(folderRowCount(folder.documentCount))},
    };
}

QVariantList folderRows(const std::vector<storage::Folder>& folders) { return rowsOf(folders, folderRow); }

}  // namespace quillo::kit
