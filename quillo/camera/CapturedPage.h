#pragma once

#include "quillo/camera/SessionImages.h"
#include "quillo/capture/ScanFilter.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace quillo::camera {

// One page of a capture session: the photo as shot (upright), the straightened
// or cropped document found in it, its filter, its turn and its preview. The
// screens showing it share this object; each property notifies only when its
// value changed (byte buffers are compared by content). Main thread only.
class CapturedPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CaptureSessionModel")
    Q_PROPERTY(QString pageId READ pageIdText CONSTANT)
    Q_PROPERTY(bool usesFlattened READ usesFlattened WRITE setUsesFlattened NOTIFY usesFlattenedChanged)
    Q_PROPERTY(bool hasFlattened READ hasFlattened NOTIFY flattenedDataChanged)
    Q_PROPERTY(QString filter READ filterName NOTIFY filterChanged)
    Q_PROPERTY(int rotationQuarters READ rotationQuarters NOTIFY rotationQuartersChanged)
    // Changes with every new thumbnail, so that an image URL made from it reloads.
    Q_PROPERTY(int thumbnailRevision READ thumbnailRevision NOTIFY thumbnailChanged)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY thumbnailChanged)

public:
    CapturedPage(Bytes originalData, capture::ScanFilter filter, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    QString pageIdText() const { return m_id.toString(QUuid::WithoutBraces); }
    const Bytes& originalData() const { return m_originalData; }
    const std::optional<Bytes>& flattenedData() const { return m_flattenedData; }
    bool hasFlattened() const { return m_flattenedData.has_value(); }
    bool usesFlattened() const { return m_usesFlattened; }
    capture::ScanFilter filter() const { return m_filter; }
    QString filterName() const;
    int rotationQuarters() const { return m_rotationQuarters; }
    const std::optional<Bytes>& thumbnail() const { return m_thumbnail; }
    bool hasThumbnail() const { return m_thumbnail.has_value(); }
    int thumbnailRevision() const { return m_thumbnailRevision; }

    // The bytes every step reads: the flattened document when it is used and
    // present, else the photo.
    const Bytes& sourceData() const;
    // What the page view shows: the thumbnail, else the photo; while
    // comparing, the unfiltered source.
    const Bytes& shownData(bool comparing) const;

    void setFlattenedData(std::optional<Bytes> data);
    void setUsesFlattened(bool uses);
    void setFilter(capture::ScanFilter filter);
    // 0 … 3; CaptureSessionModel::rotate keeps it there.
    void setRotationQuarters(int quarters);
    void setThumbnail(std::optional<Bytes> data);

signals:
    void flattenedDataChanged();
    void usesFlattenedChanged();
    void filterChanged();
    void rotationQuartersChanged();
    void thumbnailChanged();

private:
    QUuid m_id;
    Bytes m_originalData;
    std::optional<Bytes> m_flattenedData;
    bool m_usesFlattened = true;
    capture::ScanFilter m_filter;
    int m_rotationQuarters = 0;
    std::optional<Bytes> m_thumbnail;
    int m_thumbnailRevision = 0;
};

}  // namespace quillo::camera
