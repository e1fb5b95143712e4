#pragma once

#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/camera/SessionImages.h"
#include "quillo/capture/ScanFilter.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace quillo::camera {

// One page of a capture session: the photo as shot (upright), the straightened
// or cropped document found in it, its filter, its turn and its preview. The
// screens showing it share this object; each property notifies only when its
// value changed (byte buffers are compared by content). Its pictures are
// posted on the capture image board for the views while it lives. Main
// thread only.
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
    // Image provider paths: the thumbnail (else the photo), and the unfiltered source.
    Q_PROPERTY(QString shownImage READ shownImage NOTIFY thumbnailChanged)
    Q_PROPERTY(QString sourceImage READ sourceImage NOTIFY sourceChanged)

public:
    using Data = CaptureImageBoard::Data;

    CapturedPage(Bytes originalData, capture::ScanFilter filter, QObject* parent = nullptr);
    ~CapturedPage() override;

    const QUuid& id() const { return m_id; }
    QString pageIdText() const { return m_id.toString(QUuid::WithoutBraces); }
    const Bytes& originalData() const { return *m_originalData; }
    // Null when there is none.
    const Bytes* flattenedData() const { return m_flattenedData.get(); }
    bool hasFlattened() const { return m_flattenedData != nullptr; }
    bool usesFlattened() const { return m_usesFlattened; }
    capture::ScanFilter filter() const { return m_filter; }
    QString filterName() const;
    int rotationQuarters() const { return m_rotationQuarters; }
    const Bytes* thumbnail() const { return m_thumbnail.get(); }
    bool hasThumbnail() const { return m_thumbnail != nullptr; }
    int thumbnailRevision() const { return m_thumbnailRevision; }

    // The bytes every step reads: the flattened document when it is used and
    // present, else the photo.
    const Bytes& sourceData() const;
    // The same bytes as shared with the image board.
    const Data& sourceHandle() const;
    // The thumbnail when it is the filtered rendering of the page as it is now
    // (its source and filter unchanged since it was made), which the page's
    // preparation takes over instead of filtering again; else null.
    const Bytes* currentRendering() const;
    // What the page view shows: the thumbnail, else the photo; while
    // comparing, the unfiltered source.
    const Bytes& shownData(bool comparing) const;
    QString shownImage() const;
    QString sourceImage() const;
    // The board key prefix of this page's pictures.
    std::string boardKey() const;

    void setFlattenedData(std::optional<Bytes> data);
    void setUsesFlattened(bool uses);
    void setFilter(capture::ScanFilter filter);
    // 0 … 3; CaptureSessionModel::rotate keeps it there.
    void setRotationQuarters(int quarters);
    void setThumbnail(std::optional<Bytes> data);
    // A thumbnail rendered from `source` with `filter`, kept as the page's
    // rendering while both stay; `data` may be `source` itself.
    void setRendering(Data data, capture::ScanFilter filter, const Data& source);

signals:
    void flattenedDataChanged();
    void usesFlattenedChanged();
    void filterChanged();
    void rotationQuartersChanged();
    void thumbnailChanged();
    void sourceChanged();

private:
    void post(const char* name, const Data& data) const;
    void replaceThumbnail(Data data);

    QUuid m_id;
    Data m_originalData;
    Data m_flattenedData;
    bool m_usesFlattened = true;
    capture::ScanFilter m_filter;
    int m_rotationQuarters = 0;
    Data m_thumbnail;
    int m_thumbnailRevision = 0;
    // What the thumbnail was rendered from, when it is a rendering.
    std::weak_ptr<const Bytes> m_renderedFrom;
    capture::ScanFilter m_renderedFilter = capture::ScanFilter::original;
};

}  // namespace quillo::camera
