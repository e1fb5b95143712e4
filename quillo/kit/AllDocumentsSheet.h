#pragma once

#include "quillo/storage/StoredDocument.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace quillo::kit {

// The whole list a picker holds, narrowed by name as the user types, in one
// card. A tap hands the row's document to the caller; the sheet never
// closes itself. Main thread only.
class AllDocumentsSheet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    using OnChoose = std::function<void(const storage::StoredDocument&)>;

    explicit AllDocumentsSheet(OnChoose onChoose, QObject* parent = nullptr);

    void setDocuments(std::vector<storage::StoredDocument> documents);
    const std::vector<storage::StoredDocument>& matching() const { return m_matching; }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QVariantList rows() const;

    Q_INVOKABLE void choose(int row);

signals:
    void queryChanged();
    void rowsChanged();

private:
    void refilter();

    OnChoose m_onChoose;
    std::vector<storage::StoredDocument> m_documents;
    std::vector<storage::StoredDocument> m_matching;
    QString m_query;
};

}  // namespace quillo::kit
