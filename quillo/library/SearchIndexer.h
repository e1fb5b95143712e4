#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <vector>

namespace quillo::storage {

class DocumentIndex;

// Keeps the full-text index in step with the documents a screen lists: drops
// entries of documents that are gone, reads the text of new and changed ones
// at once, then recognises scans in a slower pass whose progress screens
// show. One run at a time; starting again cancels the run before, which stops
// before its next document. Main thread only.
class SearchIndexer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one SearchIndexer")
    // True while scans are being recognised.
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    // Documents handled and to handle in the recognition pass; kept after it ends.
    Q_PROPERTY(qint64 done READ done NOTIFY doneChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged)
    // Grows by one with every entry stored: screens search again when it changes.
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)

public:
    // `index` must outlive the indexer.
    explicit SearchIndexer(DocumentIndex& index, QObject* parent = nullptr);
    ~SearchIndexer() override;

    // The app's indexer over DocumentIndex::shared(), made on first use.
    static SearchIndexer& shared();

    bool isWorking() const { return m_isWorking; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    qint64 revision() const { return m_revision; }
    // The running, or last, run.
    const std::optional<concurrency::TaskHandle>& task() const { return m_task; }

    // Cancels the run under way and starts one over `documents`; returns at once.
    void start(std::vector<StoredDocument> documents);
    // Cancels the run under way; the progress counts keep their values.
    Q_INVOKABLE void cancel();

    // The body of a run (see start()).
    concurrency::Task<void> run(std::vector<StoredDocument> documents);

signals:
    void isWorkingChanged();
    void doneChanged();
    void totalChanged();
    void revisionChanged();

private:
    void setWorking(bool working);
    void setDone(qint64 done);
    void setTotal(qint64 total);
    void noteStored();

    DocumentIndex& m_index;
    bool m_isWorking = false;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_revision = 0;
    std::optional<concurrency::TaskHandle> m_task;
    // Last: dropping it ends the runs before the state they touch goes.
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::storage
