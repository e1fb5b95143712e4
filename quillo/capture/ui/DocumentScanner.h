#pragma once

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QByteArray>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <vector>

namespace quillo::capture {

class DocumentDetector;

// The document camera: collects shots, each found and straightened on its
// own, and hands back one JPEG (quality 0.9) per page in the order taken when
// the user saves. Whoever shows it closes it in the three outcomes.
class DocumentScanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    explicit DocumentScanner(QObject* parent = nullptr);
    DocumentScanner(DocumentDetector& detector, QObject* parent = nullptr);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    bool isBusy() const { return m_pending > 0; }

    // A photo as taken; straightened when a document is found in it.
    Q_INVOKABLE void addPhoto(const QByteArray& jpeg);
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void fail(const QString& message);

    concurrency::Task<void> addPage(std::vector<std::uint8_t> photo);

signals:
    void pageCountChanged();
    void isBusyChanged();
    void completed(const QVariantList& pages);  // QByteArray JPEGs, in page order
    void cancelled();
    void failed(const QString& message);

private:
    DocumentDetector& m_detector;
    std::vector<std::vector<std::uint8_t>> m_pages;
    int m_pending = 0;
    bool m_finished = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::capture
