#pragma once

#include "quillo/flows/ImageResolution.h"
#include "quillo/flows/ToolFlow.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

namespace quillo::flows {

// The colour behind and between the pages; the same in both appearances.
enum class LongImageBacking { white, slate, black };
inline constexpr std::array<LongImageBacking, 3> kAllLongImageBackings{LongImageBacking::white,
                                                                       LongImageBacking::slate, LongImageBacking::black};
std::string_view rawValue(LongImageBacking backing);
std::optional<LongImageBacking> longImageBackingFromRawValue(std::string_view raw);
std::string title(LongImageBacking backing);
graphics::Color color(LongImageBacking backing);

// The stack's height at the resolution before the long image's pixel bounds
// apply, "16,500 px tall" in the user's locale; nothing without pages.
std::optional<std::string> longImageHeightText(const std::vector<graphics::Size>& pageSizes, double gap,
                                               ImageResolution resolution);
// "None" below one point, else "%d pt".
std::string longImageGapText(double gap);

// The long-image tool on the generic flow: every page stacked into one tall
// JPEG (the engine's bounds: about 80 million pixels, 65,500 a side), moved
// into the pictures folder; the screen then says where it went. The preview
// is the same stack at half a pixel a point, drawn in memory. Main thread
// only.
class LongImageFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    Q_PROPERTY(QString resolution READ resolutionName WRITE setResolutionName NOTIFY settingsChanged)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY settingsChanged)
    Q_PROPERTY(QString gapText READ gapText NOTIFY settingsChanged)
    Q_PROPERTY(QString backing READ backingName WRITE setBackingName NOTIFY settingsChanged)
    // resolution, title, detail, measure, dpiLabel, selected
    Q_PROPERTY(QVariantList resolutions READ resolutionRows NOTIFY displayChanged)
    // backing, title, color, selected
    Q_PROPERTY(QVariantList backings READ backingRows NOTIFY settingsChanged)
    // Where the last image went: "Saved to ~/Pictures/Quillo as <file>."; empty before.
    Q_PROPERTY(QString savedText READ savedText NOTIFY displayChanged)

public:
    explicit LongImageFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~LongImageFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    ImageResolution resolution() const { return m_resolution; }
    void setResolution(ImageResolution resolution);
    LongImageBacking backingValue() const { return m_backing; }
    void setBacking(LongImageBacking backing);
    const std::vector<graphics::Size>& pageSizes() const { return m_pageSizes; }
    const std::optional<std::filesystem::path>& savedImage() const { return m_saved; }
    std::string previewKey() const;

    concurrency::Task<std::optional<QByteArray>> makePreview(storage::StoredDocument document);
    // Empty when they cannot be read.
    concurrency::Task<void> loadPageSizes(storage::StoredDocument document);
    concurrency::Task<std::vector<std::filesystem::path>> createImage(storage::StoredDocument document,
                                                                      std::string name);

    QObject* flowObject() const { return m_flow; }
    QString resolutionName() const;
    void setResolutionName(const QString& name);
    double gap() const { return m_gap; }
    void setGap(double gap);  // 0 … 48 points
    QString gapText() const;
    QString backingName() const;
    void setBackingName(const QString& name);
    QVariantList resolutionRows() const;
    QVariantList backingRows() const;
    QString savedText() const;

signals:
    void settingsChanged();
    void displayChanged();

private:
    void changed();
    const photos::PhotoLibrary& photoLibrary() const;

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    ImageResolution m_resolution = ImageResolution::good;
    double m_gap = 0;
    LongImageBacking m_backing = LongImageBacking::white;
    std::vector<graphics::Size> m_pageSizes;
    std::optional<std::filesystem::path> m_saved;
    concurrency::TaskHandle m_loading;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
