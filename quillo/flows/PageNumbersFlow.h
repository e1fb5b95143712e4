#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/Stamps.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace quillo::flows {

// The page-numbers tool on the generic flow: a number on every page of a
// copy, 40 points in from the side and 30 from the edge, the first page
// numbered 1. The preview is page 1 with its number, drawn in memory. Main
// thread only.
class PageNumbersFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    Q_PROPERTY(QString format READ formatValue WRITE setFormatValue NOTIFY settingsChanged)
    Q_PROPERTY(QString position READ positionName WRITE setPositionName NOTIFY settingsChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY settingsChanged)
    Q_PROPERTY(bool isBold READ isBold WRITE setBold NOTIFY settingsChanged)
    Q_PROPERTY(QString color READ colorValue WRITE setColorValue NOTIFY settingsChanged)
    Q_PROPERTY(bool hasBackground READ hasBackground WRITE setHasBackground NOTIFY settingsChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY settingsChanged)
    // One chip per format: format, label ("3 of 12"), selected.
    Q_PROPERTY(QVariantList formats READ formatRows NOTIFY settingsChanged)
    // The six cells in two rows of three: position, selected.
    Q_PROPERTY(QVariantList positions READ positionRows NOTIFY settingsChanged)

public:
    static constexpr double kPreviewDPI = 110;
    static constexpr double kHorizontalMargin = 40;
    static constexpr double kVerticalMargin = 30;

    explicit PageNumbersFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~PageNumbersFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    pdf::PageNumberConfig config() const;
    std::string previewKey() const;
    // The four formats in the current language, in chip order.
    const std::vector<std::string>& formats() const { return m_formats; }
    // The chip's label: "{n}" as 3, "{total}" as 12.
    static std::string sampleText(const std::string& format);

    concurrency::Task<std::optional<QByteArray>> makePreview(storage::StoredDocument document);
    concurrency::Task<std::vector<std::filesystem::path>> addNumbers(storage::StoredDocument document,
                                                                     std::string name);

    QObject* flowObject() const { return m_flow; }
    QString formatValue() const { return QString::fromStdString(m_format); }
    void setFormatValue(const QString& format);
    pdf::PageNumberPosition position() const { return m_position; }
    void setPosition(pdf::PageNumberPosition position);
    QString positionName() const;
    void setPositionName(const QString& name);
    double size() const { return m_size; }
    void setSize(double size);  // 8 … 28
    bool isBold() const { return m_bold; }
    void setBold(bool bold);
    QString colorValue() const;
    void setColorValue(const QString& color);
    bool hasBackground() const { return m_background; }
    void setHasBackground(bool background);
    QString sizeText() const;
    QVariantList formatRows() const;
    QVariantList positionRows() const;

signals:
    void settingsChanged();

private:
    void changed();

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    std::vector<std::string> m_formats;
    std::string m_format = "{n}";  // this literal, whatever the language's first chip says
    pdf::PageNumberPosition m_position = pdf::PageNumberPosition::bottomCenter;
    double m_size = 12;
    bool m_bold = false;
    graphics::Color m_color = graphics::Color::black();
    bool m_background = false;
};

}  // namespace quillo::flows
