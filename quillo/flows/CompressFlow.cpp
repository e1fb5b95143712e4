/*
 * Measures how small the chosen document would become at each compression level, shows the result
 * and compresses at the selected level on request. A new document or the controls appearing leads
 * to restartMeasurement(), which spawns measure(); that replaces m_estimates, and displayChanged
 * makes the bound properties read again. The display getters store no text of their own but derive
 * it from m_level, m_estimates, m_estimating and the chosen document. The ToolFlow receives
 * compress() as its run callback, which depends on m_level and not on a finished measurement.
 */
#include "quillo/flows/CompressFlow.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/design/QtStrings.h"

#include "quillo/flows/CompressError.h"
#include "quillo/kit/FlowFiles.h"

#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace quillo::flows {

// The bar, the line and the flag come out of one calculation, so they agree with each other. With
// a source of 1000 bytes and an estimate of 5, the fraction 0.005 is raised to 0.02, 995 bytes are
// saved and 99.5 % is cut to 99.
CompressionSavings compressionSavings(std::int64_t sourceBytes, std::optional<std::int64_t> estimateBytes)
{
    CompressionSavings savings;
    // Without this the division below could be by zero. The defaults stand: a full bar, no line
    // and no saving.
    if (!estimateBytes || sourceBytes <= 0)
        return savings;
    const double fraction = static_cast<double>(*estimateBytes) / static_cast<double>(sourceBytes);
    savings.barFraction = std::clamp(fraction, 0.02, 1.0);
    const std::int64_t saved = sourceBytes - *estimateBytes;
    // Covers an equal size as well as an estimate above the source, where the clamp has already
    // held the bar at 1.
    if (saved < 1) {
        savings.line = foundation::localized("flow.compress.alreadySmall", "Already as small as it gets.");
        return savings;
    }
    // Cut toward zero: 35.9999 % reads 35.
    const auto percent = static_cast<std::int64_t>(static_cast<double>(saved) / static_cast<double>(sourceBytes) * 100.0);
    savings.line = foundation::localizedFormat("flow.compress.savingsSummary", "%@ smaller \u00b7 %d%% off",
                                               foundation::formatByteCount(saved), percent);
    savings.saves = true;
    return savings;
}

// The switch has no default, so a compiler can warn when a new level has no title. The empty
// string at the end is for a value outside the enumerators.
std::string levelTitle(pdf::CompressionLevel level)
{
    switch (level) {
    case pdf::CompressionLevel::light: return foundation::localized("flow.compress.level.light", "Light");
    case pdf::CompressionLevel::balanced: return foundation::localized("flow.compress.level.balanced", "Balanced");
    case pdf::CompressionLevel::aggressive:
        return foundation::localized("flow.compress.level.aggressive", "Aggressive");
    }
    return {};
}

std::string levelQualityNote(pdf::CompressionLevel level)
{
    switch (level) {
    case pdf::CompressionLevel::light:
        return foundation::localized("flow.compress.quality.light",
                                     "Photos keep their detail. The smallest saving, and nothing to notice.");
    case pdf::CompressionLevel::balanced:
        return foundation::localized("flow.compress.quality.balanced",
                                     "Photos soften a little. Fine for reading and sending; fine to print.");
    case pdf::CompressionLevel::aggressive:
        return foundation::localized("flow.compress.quality.aggressive",
                                     "Photos soften visibly. Best when the file has to fit an upload limit.");
    }
    return {};
}

// The argument is not looked at because the enum has a single case; a second case would need a
// choice here.
design::ErrorTexts errorTexts(CompressError)
{
    return {foundation::localized("flow.compress.error.noSaving", "This file is already about as small as it gets."),
            foundation::localized("flow.compress.error.noSavingReason",
                                  "Compressing it produced a larger file, so nothing was changed."),
            std::nullopt};
}

// The initializer copies services into m_services before the body moves them into the ToolFlow.
// Swapping that order would leave measure() and compress() with moved-from services.
CompressFlow::CompressFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::compress;
    configuration.actionTitle = foundation::localized("flow.compress.reduceSize", "Reduce Size");
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return compress(std::move(document), std::move(name));
    };
    configuration.savesResult = true;
    configuration.namesResult = false;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    // The flow is a child of this object and is deleted with it, so the QML engine must not claim
    // it for garbage collection.
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    // displayChanged goes out even while the controls are hidden, because the source size follows
    // the document. Measuring waits for the controls, since it means compressing the file at every
    // level.
    connect(&m_flow->document(), &kit::ChosenDocument::chosenChanged, this, [this] {
        emit displayChanged();
        if (m_controlsShown)
            restartMeasurement();
    });
}

// Members are destroyed in reverse order of declaration, so m_tasks goes first, while the
// estimates and flags that measure() writes still exist. The ToolFlow goes last, as a child
// deleted by the QObject base.
CompressFlow::~CompressFlow() = default;

void CompressFlow::setLevel(pdf::CompressionLevel level)
{
    if (m_level == level)
        return;
    // Another level shows what was measured; it measures nothing new.
    m_level = level;
    // Both signals are needed: the bar, the savings line and the selected row depend on the level
    // but are bound to displayChanged.
    emit levelChanged();
    emit displayChanged();
}

void CompressFlow::setEstimating(bool estimating)
{
    if (m_estimating == estimating)
        return;
    // The note's title, detail and symbol are chosen by this flag and listen to displayChanged,
    // not to isEstimatingChanged.
    m_estimating = estimating;
    emit isEstimatingChanged();
    emit displayChanged();
}

void CompressFlow::setEstimates(std::map<pdf::CompressionLevel, std::int64_t> estimates)
{
    if (m_estimates == estimates)
        return;
    m_estimates = std::move(estimates);
    emit displayChanged();
}

// The document is taken by value, so the coroutine keeps its own copy when the choice changes
// while it waits.
concurrency::Task<void> CompressFlow::measure(storage::StoredDocument document)
{
    setEstimating(true);
    std::map<pdf::CompressionLevel, std::int64_t> measured;
    std::vector<pdf::CompressionLevel> levels(std::begin(pdf::kAllCompressionLevels),
                                              std::end(pdf::kAllCompressionLevels));
    try {
        measured = co_await m_services.engine.estimateCompression(kit::documentFile(m_services.store, document),
                                                                  std::move(levels), std::nullopt);
    } catch (const std::exception&) {
        // Unreadable, locked, a failed write or cancelled: no sizes, no alert.
        measured.clear();
    }
    // Set before setEstimates() emits, so a slot called directly finds the sizes and the path they
    // belong to in step. An empty path means that no document has estimates.
    m_estimatesPath = measured.empty() ? std::string() : document.relativePath;
    setEstimates(std::move(measured));
    // Comes after the sizes, so the note does not stop saying it is measuring while the rows are
    // still empty.
    setEstimating(false);
}

concurrency::Task<std::vector<std::filesystem::path>> CompressFlow::compress(storage::StoredDocument document,
                                                                             std::string name)
{
    const auto file = kit::documentFile(m_services.store, document);
    // Read once at the start: a level picked while the engine works does not affect this run.
    const pdf::CompressionLevel level = m_level;
    // The workspace file is named after the result; a result without a name
    // still needs a file name.
    const std::string outputName = name.empty() ? document.name : name;
    const pdf::CompressionResult result = co_await m_services.engine.compress(file, level, outputName, std::nullopt);
    if (result.keptOriginal) {
        // The unchanged copy is of no use to anyone.
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, so the run still ends
        // with noSaving.
        std::filesystem::remove(result.url, ignored);
        design::throwError(CompressError::noSaving);
    }
    co_return std::vector<std::filesystem::path>{result.url};
}

// Cancels first, so a choice that has been cleared also stops the running measurement. After that
// a chosen document is measured again even if its sizes are already known.
void CompressFlow::restartMeasurement()
{
    m_measurement.cancel();
    const auto& chosen = m_flow->document().chosen();
    if (!chosen)
        return;
    // Sizes of the previous document would read as this one's; a document's
    // own sizes stay up while they are measured again.
    if (chosen->relativePath != m_estimatesPath)
        setEstimates({});
    m_measurement = m_tasks.spawn(measure(*chosen));
}

void CompressFlow::controlsAppeared()
{
    m_controlsShown = true;
    restartMeasurement();
}

void CompressFlow::controlsDisappeared()
{
    m_controlsShown = false;
    m_measurement.cancel();
}

// Looks up the selected level on each call, which is why switching levels needs no new
// measurement. No value means the level has not been measured or the measurement failed.
std::optional<std::int64_t> CompressFlow::estimate() const
{
    const auto found = m_estimates.find(m_level);
    if (found == m_estimates.end())
        return std::nullopt;
    return found->second;
}

std::int64_t CompressFlow::sourceBytes() const
{
    const auto& chosen = m_flow->document().chosen();
    // With nothing chosen the 0 makes compressionSavings() return its defaults.
    return chosen ? chosen->byteCount : 0;
}

QString CompressFlow::levelName() const
{
    const auto raw = pdf::rawValue(m_level);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

// An unknown name is ignored: the level stays and no signal is sent.
void CompressFlow::setLevelName(const QString& name)
{
    if (const auto level = pdf::compressionLevelFromRawValue(name.toStdString()))
        setLevel(*level);
}

QString CompressFlow::sourceSize() const { return design::toQString(foundation::formatByteCount(sourceBytes())); }

QString CompressFlow::estimateSize() const
{
    const auto value = estimate();
    return value ? design::toQString(foundation::formatByteCount(*value))
                 : design::toQString(foundation::localized("measuring\u2026", "measuring\u2026"));
}

// This getter, savingsLine() and saves() each repeat the calculation from the same two inputs, so
// there is no cached result to keep up to date.
double CompressFlow::barFraction() const { return compressionSavings(sourceBytes(), estimate()).barFraction; }

QString CompressFlow::savingsLine() const
{
    const auto line = compressionSavings(sourceBytes(), estimate()).line;
    return line ? design::toQString(*line) : QString();
}

bool CompressFlow::saves() const { return compressionSavings(sourceBytes(), estimate()).saves; }

// Rows follow the order of kAllCompressionLevels, and each looks up its own size, so a level
// without an estimate shows a dash while the others keep theirs.
QVariantList CompressFlow::levelRows() const
{
    QVariantList rows;
    for (const pdf::CompressionLevel level : pdf::kAllCompressionLevels) {
        const auto found = m_estimates.find(level);
        const auto raw = pdf::rawValue(level);
        QVariantMap row;
        row.insert(QStringLiteral("level"), QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
        row.insert(QStringLiteral("title"), design::toQString(levelTitle(level)));
        row.insert(QStringLiteral("estimate"), found == m_estimates.end()
                                                   ? QStringLiteral("\u2014")
                                                   : design::toQString(foundation::formatByteCount(found->second)));
        row.insert(QStringLiteral("selected"), level == m_level);
        rows.append(row);
    }
    return rows;
}

// The title, detail and symbol all switch on m_estimating, so the three parts of the note change
// together. When idle, only the detail depends on the level.
QString CompressFlow::noteTitle() const
{
    return design::toQString(m_estimating ? foundation::localized("Measuring each setting on this file\u2026",
                                                   "Measuring each setting on this file\u2026")
                           : foundation::localized("Text stays sharp", "Text stays sharp"));
}

QString CompressFlow::noteDetail() const
{
    return design::toQString(m_estimating
                  ? foundation::localized(
                        "flow.compress.measuringDetail",
                        "Each one is actually compressed, so the sizes above are real rather than guessed.")
                  : levelQualityNote(m_level));
}

QString CompressFlow::noteSymbol() const
{
    return m_estimating ? QStringLiteral("hourglass") : QStringLiteral("textformat");
}

}  // namespace quillo::flows
