#pragma once

#include "quillo/storage/StoredDocument.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace quillo::kit {

class DocumentListModel;

// The whole list a picker holds, narrowed by name as the user types, in one
// card. A tap hands the row's document to the caller; the sheet never
// closes itself. Main thread only.
class AllDocumentsSheet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The matching documents (DocumentListModel).
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

public:
    using OnChoose = std::function<void(const storage::StoredDocument&)>;

    explicit AllDocumentsSheet(OnChoose onChoose, QObject* parent = nullptr);

    void setDocuments(std::vector<storage::StoredDocument> documents);
    std::vector<storage::StoredDocument> matching() const;
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    DocumentListModel& rows() const { return *m_rows; }
    QObject* rowsObject() const;

    Q_INVOKABLE void choose(int row);

signals:
    void queryChanged();

private:
    void refilter();

    OnChoose m_onChoose;
    std::vector<storage::StoredDocument> m_documents;
    DocumentListModel* m_rows = nullptr;  // a child
    QString m_query;
};

}  // namespace quillo::kit
