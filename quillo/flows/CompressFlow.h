#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/Compression.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillo::flows {

// What the savings card says for a source size and the selected level's
// measured size.
struct CompressionSavings {
    double barFraction = 1;  // the fill of the size bar, held between 0.02 and 1
    // "Already as small as it gets." or "<size> smaller · <n>% off"; none
    // before the estimate or for a source of 0 bytes.
    std::optional<std::string> line;
    bool saves = false;  // the line names a real saving
};
CompressionSavings compressionSavings(std::int64_t sourceBytes, std::optional<std::int64_t> estimateBytes);

// The flow's own titles and notes of a level ("Light", "Balanced", "Aggressive").
std::string levelTitle(pdf::CompressionLevel level);
std::string levelQualityNote(pdf::CompressionLevel level);

// The compress tool on the generic flow: every level is compressed for real
// on the chosen file before anything is saved, so each size shown is
// measured; the run compresses at the chosen level. A measurement starts
// when the controls appear and again for another document, never for
// another level. Main thread only.
class CompressFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    Q_PROPERTY(QString level READ levelName WRITE setLevelName NOTIFY levelChanged)
    Q_PROPERTY(bool isEstimating READ isEstimating NOTIFY isEstimatingChanged)
    Q_PROPERTY(QString sourceSize READ sourceSize NOTIFY displayChanged)
    Q_PROPERTY(bool hasEstimate READ hasEstimate NOTIFY displayChanged)
    Q_PROPERTY(QString estimateSize READ estimateSize NOTIFY displayChanged)
    Q_PROPERTY(double barFraction READ barFraction NOTIFY displayChanged)
    Q_PROPERTY(QString savingsLine READ savingsLine NOTIFY displayChanged)
    Q_PROPERTY(bool saves READ saves NOTIFY displayChanged)
    // One row per level: level, title, estimate ("—" when none), selected.
    Q_PROPERTY(QVariantList levels READ levelRows NOTIFY displayChanged)
    Q_PROPERTY(QString noteTitle READ noteTitle NOTIFY displayChanged)
    Q_PROPERTY(QString noteDetail READ noteDetail NOTIFY displayChanged)
    Q_PROPERTY(QString noteSymbol READ noteSymbol NOTIFY displayChanged)

public:
    explicit CompressFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~CompressFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    pdf::CompressionLevel level() const { return m_level; }
    void setLevel(pdf::CompressionLevel level);
    const std::map<pdf::CompressionLevel, std::int64_t>& estimates() const { return m_estimates; }

    // Measures every level on the document's file; a failure leaves no
    // estimates and shows nothing.
    concurrency::Task<void> measure(storage::StoredDocument document);
    // Compresses at the chosen level; a result no smaller than the source is
    // refused with CompressError::noSaving and never imported.
    concurrency::Task<std::vector<std::filesystem::path>> compress(storage::StoredDocument document,
                                                                   std::string name);

    QObject* flowObject() const { return m_flow; }
    QString levelName() const;
    void setLevelName(const QString& name);
    bool isEstimating() const { return m_estimating; }
    QString sourceSize() const;
    bool hasEstimate() const { return estimate().has_value(); }
    QString estimateSize() const;
    double barFraction() const;
    QString savingsLine() const;
    bool saves() const;
    QVariantList levelRows() const;
    QString noteTitle() const;
    QString noteDetail() const;
    QString noteSymbol() const;

    // The controls came on screen (or went away).
    Q_INVOKABLE void controlsAppeared();
    Q_INVOKABLE void controlsDisappeared();

signals:
    void levelChanged();
    void isEstimatingChanged();
    void displayChanged();

private:
    std::optional<std::int64_t> estimate() const;
    std::int64_t sourceBytes() const;
    void setEstimating(bool estimating);
    void setEstimates(std::map<pdf::CompressionLevel, std::int64_t> estimates);
    void restartMeasurement();

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    pdf::CompressionLevel m_level = pdf::CompressionLevel::balanced;
    std::map<pdf::CompressionLevel, std::int64_t> m_estimates;
    std::string m_estimatesPath;  // the document the estimates were measured on
    bool m_estimating = false;
    bool m_controlsShown = false;
    concurrency::TaskHandle m_measurement;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
