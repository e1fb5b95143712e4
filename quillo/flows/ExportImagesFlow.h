#pragma once

#include "quillo/flows/ImageResolution.h"
#include "quillo/flows/ToolFlow.h"

#include "platform/graphics/Geometry.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace quillo::flows {

// A page of `pageSize` points at the resolution, "816 × 1056": each side
// rounded, halves away from zero.
std::string pixelSizeText(graphics::Size pageSize, ImageResolution resolution);

// The export-images tool on the generic flow: one PNG per page at the chosen
// resolution, moved into the pictures folder (nothing stays in the
// workspace); nothing enters the library. Main thread only.
class ExportImagesFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    Q_PROPERTY(QString resolution READ resolutionName WRITE setResolutionName NOTIFY resolutionChanged)
    // One row per resolution: resolution, title, detail, measure ("" while
    // the page size is unknown), dpiLabel, selected.
    Q_PROPERTY(QVariantList resolutions READ resolutionRows NOTIFY displayChanged)
    Q_PROPERTY(QString destinationText READ destinationText NOTIFY displayChanged)
    Q_PROPERTY(bool isSaved READ isSaved NOTIFY displayChanged)

public:
    static constexpr double kPreviewDPI = 110;

    explicit ExportImagesFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~ExportImagesFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    ImageResolution resolution() const { return m_resolution; }
    void setResolution(ImageResolution resolution);
    const std::optional<graphics::Size>& pageSize() const { return m_pageSize; }
    int pageCount() const { return m_pageCount; }
    std::optional<int> savedCount() const { return m_savedCount; }
    const std::vector<std::filesystem::path>& savedFiles() const { return m_savedFiles; }

    concurrency::Task<std::optional<QByteArray>> makePreview(storage::StoredDocument document);
    // The first page's size and the page count; a failure keeps what was read.
    concurrency::Task<void> loadPageInfo(storage::StoredDocument document);
    concurrency::Task<std::vector<std::filesystem::path>> exportPages(storage::StoredDocument document,
                                                                      std::string name);

    QObject* flowObject() const { return m_flow; }
    QString resolutionName() const;
    void setResolutionName(const QString& name);
    QVariantList resolutionRows() const;
    QString destinationText() const;
    bool isSaved() const { return m_savedCount.has_value(); }

signals:
    void resolutionChanged();
    void displayChanged();

private:
    const photos::PhotoLibrary& photoLibrary() const;

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    ImageResolution m_resolution = ImageResolution::good;
    std::optional<graphics::Size> m_pageSize;
    int m_pageCount = 0;
    std::optional<int> m_savedCount;
    std::vector<std::filesystem::path> m_savedFiles;
    concurrency::TaskHandle m_loading;
    concurrency::TaskScope m_tasks;
};

// The rows of the image tools' resolution choice: resolution, title, detail,
// measure ("" for none), dpiLabel, selected.
QVariantList resolutionRows(ImageResolution selected,
                            const std::function<std::optional<std::string>(ImageResolution)>& measure);

// Moves the files into the pictures folder off the main thread, on the
// thread pool; the files are removed from the workspace when that fails.
concurrency::Task<std::vector<std::filesystem::path>> moveToPictures(const photos::PhotoLibrary& library,
                                                                     std::vector<std::filesystem::path> files);

}  // namespace quillo::flows
