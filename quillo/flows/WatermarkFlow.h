/*
 * Holds the text, opacity, size, angle, colour and page scope of a watermark and offers them to
 * QML as properties that share one change signal, so a single emission makes bindings on the
 * values and on their label texts read again. config() hands the settings to the PDF engine as one
 * value. The two coroutines take the stored document and give back the preview's bytes or the
 * paths of the written files.
 */
#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/Stamps.h"

#include <QObject>
#include <QString>

namespace quillo::flows {

// The watermark tool on the generic flow: one line of text across the
// pages of a copy. The preview is page 1 with the text laid over it, drawn in
// memory; only the run marks the whole document. Main thread only.
class WatermarkFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    Q_PROPERTY(QString text READ textValue WRITE setTextValue NOTIFY settingsChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY settingsChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY settingsChanged)
    Q_PROPERTY(double rotation READ rotation WRITE setRotation NOTIFY settingsChanged)
    Q_PROPERTY(QString color READ colorValue WRITE setColorValue NOTIFY settingsChanged)
    Q_PROPERTY(bool appliesToAllPages READ appliesToAllPages WRITE setAppliesToAllPages NOTIFY settingsChanged)
    Q_PROPERTY(QString opacityText READ opacityText NOTIFY settingsChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY settingsChanged)
    Q_PROPERTY(QString rotationText READ rotationText NOTIFY settingsChanged)

public:
    static constexpr double kPreviewDPI = 110;

    explicit WatermarkFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~WatermarkFlow() override;

    // Dereferences m_flow, which is null until the constructor sets it, so nothing may call this
    // earlier. The flow property is CONSTANT too: QML reads the pointer once and is not told of a
    // later change.
    ToolFlow& flow() const { return *m_flow; }
    // The engine's configuration of the current settings.
    pdf::WatermarkConfig config() const;
    std::string previewKey() const;

    // Both coroutines take their arguments by value, so these live in the coroutine frame and stay
    // valid across suspensions after the caller's own are gone.
    concurrency::Task<std::optional<QByteArray>> makePreview(storage::StoredDocument document);
    concurrency::Task<std::vector<std::filesystem::path>> apply(storage::StoredDocument document, std::string name);

    QObject* flowObject() const { return m_flow; }
    QString textValue() const { return QString::fromStdString(m_text); }
    void setTextValue(const QString& text);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);  // held to 0.05 … 1
    double size() const { return m_size; }
    void setSize(double size);  // 18 … 120
    double rotation() const { return m_rotation; }
    void setRotation(double rotation);  // -90 … 90
    QString colorValue() const;
    void setColorValue(const QString& color);
    bool appliesToAllPages() const { return m_allPages; }
    void setAppliesToAllPages(bool all);
    QString opacityText() const;
    QString sizeText() const;
    QString rotationText() const;

signals:
    void settingsChanged();

private:
    void changed();

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    std::string m_text = "CONFIDENTIAL";
    double m_opacity = 0.28;
    double m_size = 52;
    double m_rotation = -32;
    graphics::Color m_color{0.5, 0.5, 0.5, 1};
    bool m_allPages = true;
};

}  // namespace quillo::flows
