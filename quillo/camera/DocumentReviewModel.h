#pragma once

#include "quillo/camera/CaptureOutcome.h"
#include "quillo/camera/SavedScreenModel.h"
#include "quillo/capture/ScanFilter.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::navigation {
class ToolRouter;
}
namespace quillo::storage {
class DocumentStore;
}

namespace quillo::camera {

class CaptureSessionModel;
class CapturedPage;
class ManualCropModel;

// The filters the review offers, in strip order (No Handwriting fourth).
inline constexpr std::array<capture::ScanFilter, 8> kReviewFilters{
    capture::ScanFilter::original,          capture::ScanFilter::autoFilter, capture::ScanFilter::noShadow,
    capture::ScanFilter::removeHandwriting, capture::ScanFilter::lighten,    capture::ScanFilter::enhance,
    capture::ScanFilter::grayscale,         capture::ScanFilter::blackAndWhite};

// The symbol of each filter, for the review's strip and the camera's.
std::string_view symbol(capture::ScanFilter filter);

// The review of a capture's pages before they become a document: one page at
// a time, its filter chosen from previews of the page (for every page unless
// the user switches that off), compared with the unfiltered page, turned,
// re-cropped, removed; then saved: the session is finished under an automatic
// name, a PDF is imported into the library and the screen lands on the
// arrival screen; text and codes land on a result panel. A failed import
// keeps the review with the error's text, and Save runs again. Every edit is
// written into the session's pages. Main thread only.
class DocumentReviewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
    Q_PROPERTY(QString backTitle READ backTitle CONSTANT)
    Q_PROPERTY(QString retakeTitle READ retakeTitle CONSTANT)
    Q_PROPERTY(QString retakeSymbol READ retakeSymbol CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString title READ title NOTIFY pagesOrIndexChanged)
    Q_PROPERTY(QString stepperText READ stepperText NOTIFY pagesOrIndexChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY pagesOrIndexChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY pagesOrIndexChanged)
    Q_PROPERTY(bool showsPageStrip READ showsPageStrip NOTIFY pagesOrIndexChanged)
    Q_PROPERTY(bool appliesToAll READ appliesToAll NOTIFY appliesToAllChanged)
    Q_PROPERTY(bool isComparing READ isComparing WRITE setComparing NOTIFY isComparingChanged)
    // One entry per offered filter: filter, title, symbol, selected, preview (image path or "").
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY filterChipsChanged)
    Q_PROPERTY(QObject* crop READ cropObject NOTIFY cropChanged)
    Q_PROPERTY(bool hasTextSheet READ hasTextSheet NOTIFY textSheetChanged)
    Q_PROPERTY(QString textSheet READ textSheetText NOTIFY textSheetChanged)
    Q_PROPERTY(bool isReadingText READ isReadingText NOTIFY isReadingTextChanged)
    // "none" (the review), "document", "images", "text" or "code".
    Q_PROPERTY(Outcome outcome READ outcomeKind NOTIFY outcomeChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY outcomeChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY outcomeChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY outcomeChanged)
    // The saved screen of image results (and of a document with no arrival screen to land on).
    Q_PROPERTY(QObject* saved READ savedObject NOTIFY outcomeChanged)
    Q_PROPERTY(QString savedTitle READ savedTitle CONSTANT)
    Q_PROPERTY(QString savedSummary READ savedSummary NOTIFY outcomeChanged)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY outcomeChanged)
    Q_PROPERTY(QString previewURL READ previewURL NOTIFY previewURLChanged)

public:
    // What finishing made: the cases of `CaptureOutcome::Kind`, in its order.
    enum class Outcome { Document, Images, Text, Code, NoOutcome };
    Q_ENUM(Outcome)

    enum class PageSource { camera, photos };
    // The screen a saved library document lands on; `onClose` ends the capture.
    using MakeArrival = std::function<QObject*(storage::StoredDocument document, std::function<void()> onClose,
                                               QObject* parent)>;

    struct Environment {
        storage::DocumentStore& store;
        navigation::ToolRouter* router = nullptr;  // none: signing after saving does not happen
        concurrency::Clock* clock = nullptr;       // the system clock when none
        MakeArrival makeArrival;
        std::function<foundation::Date()> now;     // the system clock when none
        // Share: this desktop has no share sheet, so the file is shown in its
        // folder for the user to hand on; none: Share does nothing.
        std::function<void(const std::filesystem::path&)> showInFolder;
        // The app-review prompt of the saved screen, when one is due.
        std::function<void()> requestReviewIfDue;
    };

    DocumentReviewModel(CaptureSessionModel& session, PageSource source, std::function<void()> onComplete,
                        Environment environment, QObject* parent = nullptr);
    ~DocumentReviewModel() override;

    CaptureSessionModel& session() const { return m_session; }
    QObject* sessionObject() const;
    PageSource source() const { return m_source; }
    QString backTitle() const;
    QString retakeTitle() const;
    QString retakeSymbol() const;

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    CapturedPage* currentPage() const;
    // What the filter previews were made from: the page's id and whether it uses its crop.
    std::string previewKey() const;
    QString title() const;
    QString stepperText() const;
    bool canGoPrevious() const;
    bool canGoNext() const;
    bool showsPageStrip() const;
    bool appliesToAll() const { return m_appliesToAll; }
    bool isComparing() const { return m_isComparing; }
    void setComparing(bool comparing);
    QVariantList filterChips() const;
    // The previews of the current page, one per filter that rendered.
    const std::vector<capture::ScanFilter>& previewedFilters() const { return m_previewed; }
    ManualCropModel* crop() const;
    QObject* cropObject() const;
    bool hasTextSheet() const { return m_textSheet.has_value(); }
    QString textSheetText() const;
    bool isReadingText() const { return m_isReadingText; }
    const CaptureOutcome& outcome() const { return m_outcome; }
    Outcome outcomeKind() const { return static_cast<Outcome>(m_outcome.kind); }
    QString resultTitle() const;
    QString resultText() const;
    QObject* arrivalObject() const;
    SavedScreenModel* saved() const { return m_saved.data(); }
    QObject* savedObject() const { return m_saved.data(); }
    const std::optional<storage::StoredDocument>& savedDocument() const { return m_savedDocument; }
    const std::vector<std::filesystem::path>& resultURLs() const { return m_resultURLs; }
    const std::string& documentName() const { return m_documentName; }
    QString savedTitle() const;
    QString savedSummary() const;
    QVariantList suggestions() const;
    QString previewURL() const;

    Q_INVOKABLE void goPrevious();
    Q_INVOKABLE void goNext();
    Q_INVOKABLE void selectPage(int index);
    Q_INVOKABLE void toggleApplyToAll();
    Q_INVOKABLE void chooseFilter(const QString& filter);
    void chooseFilter(capture::ScanFilter filter);
    // Retake (no haptic) and Delete (a selection tick) both remove the current page.
    Q_INVOKABLE void retake();
    Q_INVOKABLE void deletePage();
    Q_INVOKABLE void rotateLeft();
    Q_INVOKABLE void rotateRight();
    Q_INVOKABLE void cropCurrent();
    Q_INVOKABLE void readPageText();
    Q_INVOKABLE void dismissTextSheet();
    Q_INVOKABLE void copyTextSheet();
    Q_INVOKABLE void copyResultText();
    Q_INVOKABLE void save();
    Q_INVOKABLE void back();
    Q_INVOKABLE void closeCapture();
    Q_INVOKABLE void runSuggestion(int index);
    Q_INVOKABLE void closePreview();

    concurrency::Task<void> saving();
    concurrency::Task<void> readingPageText();
    concurrency::Task<void> renderPreviews();
    // The answer of the crop screen for `page`.
    void finishCrop(QPointer<CapturedPage> page, std::optional<std::vector<std::uint8_t>> data);

signals:
    void currentIndexChanged();
    void pagesOrIndexChanged();
    void appliesToAllChanged();
    void isComparingChanged();
    void filterChipsChanged();
    void cropChanged();
    void textSheetChanged();
    void isReadingTextChanged();
    void outcomeChanged();
    void previewURLChanged();
    // The view closes the review's presentation.
    void dismissRequested();
    // The strip scrolls the current page to its centre.
    void scrollToCurrent();

private:
    void removeCurrent(bool withHaptic);
    void pagesChanged();
    void watchCurrentPage();
    void restartPreviewsIfNeeded();
    void setTextSheet(std::optional<std::string> text);
    void setReadingText(bool reading);
    std::string boardPrefix() const;
    SavedScreenModel* makeSavedScreen();

    CaptureSessionModel& m_session;
    PageSource m_source;
    std::function<void()> m_onComplete;
    Environment m_env;
    int m_currentIndex = 0;
    CaptureOutcome m_outcome;
    std::vector<std::filesystem::path> m_resultURLs;
    std::optional<std::filesystem::path> m_previewURL;
    std::string m_documentName;
    std::vector<capture::ScanFilter> m_previewed;
    int m_previewGeneration = 0;
    std::string m_previewKey;
    concurrency::TaskHandle m_previewTask;
    QPointer<ManualCropModel> m_crop;
    std::optional<storage::StoredDocument> m_savedDocument;
    QPointer<QObject> m_arrival;
    QPointer<SavedScreenModel> m_saved;
    bool m_appliesToAll = true;
    bool m_isComparing = false;
    std::optional<std::string> m_textSheet;
    bool m_isReadingText = false;
    QPointer<CapturedPage> m_watched;
    std::vector<QMetaObject::Connection> m_watchConnections;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
