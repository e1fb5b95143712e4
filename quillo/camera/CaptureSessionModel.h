#pragma once

#include "quillo/camera/CaptureOutcome.h"
#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/CapturedPage.h"
#include "quillo/capture/CaptureMode.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/capture/IDPhotoSpec.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <string>
#include <vector>

namespace quillo::camera {

// The pages of one visit to the camera (or one import of photos), the options
// the camera and the review screens set for it, and finishing it into a
// document, images, a text or a code by the route of its mode. Each new page
// is searched for a document, straightened and given its filter before it
// joins `pages`; image work runs on the engines and on the thread pool, never
// on the main thread. A page's thumbnail is its filtered rendering in the
// form it is prepared in, and a preparation takes it over while the page's
// source and filter are those it was made from, so a page is filtered and
// encoded once; turns are applied at each preparation. Every property
// notifies only on a real change; `pages` on every change. Main thread only.
class CaptureSessionModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(QList<QObject*> pages READ pageObjects NOTIFY pagesChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(QString pageCountText READ pageCountText NOTIFY pagesChanged)
    Q_PROPERTY(bool isBatchEnabled READ isBatchEnabled WRITE setBatchEnabled NOTIFY isBatchEnabledChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString cardTemplate READ cardTemplateName NOTIFY cardTemplateChanged)

public:
    CaptureSessionModel(CaptureServices services, QObject* parent = nullptr);
    explicit CaptureSessionModel(QObject* parent = nullptr);
    ~CaptureSessionModel() override;

    const CaptureServices& services() const { return m_services; }

    // --- options ---
    capture::CaptureMode mode() const { return m_mode; }
    // Leaving for a mode that takes one shot at a time switches batch capture off.
    void setMode(capture::CaptureMode mode);
    bool isBatchEnabled() const { return m_isBatchEnabled; }
    void setBatchEnabled(bool on);
    const std::optional<std::string>& scannedCode() const { return m_scannedCode; }
    void setScannedCode(std::optional<std::string> code);
    const std::optional<std::string>& extractedText() const { return m_extractedText; }
    void setExtractedText(std::optional<std::string> text);
    QPointF timestampPosition() const { return m_timestampPosition; }
    void setTimestampPosition(QPointF position);
    const std::optional<std::string>& timestampPlace() const { return m_timestampPlace; }
    void setTimestampPlace(std::optional<std::string> place);
    const capture::IDPhotoSpec& idPhotoSpec() const { return m_idPhotoSpec; }
    void setIDPhotoSpec(capture::IDPhotoSpec spec);
    capture::CardTemplate cardTemplate() const { return m_cardTemplate; }
    QString cardTemplateName() const;
    void setCardTemplate(capture::CardTemplate card);
    bool bookSplitsSpread() const { return m_bookSplitsSpread; }
    void setBookSplitsSpread(bool on);
    bool bookRightToLeft() const { return m_bookRightToLeft; }
    void setBookRightToLeft(bool on);
    bool bookSplitHorizontal() const { return m_bookSplitHorizontal; }
    void setBookSplitHorizontal(bool on);
    bool signAfterSave() const { return m_signAfterSave; }
    void setSignAfterSave(bool on);
    const std::optional<capture::ScanFilter>& presetFilter() const { return m_presetFilter; }
    void setPresetFilter(std::optional<capture::ScanFilter> filter);

    // --- state of finishing ---
    bool isWorking() const { return m_isWorking; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const;
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    void setErrorMessage(std::optional<std::string> message);

    // --- pages ---
    const QList<CapturedPage*>& pages() const { return m_pages; }
    QList<QObject*> pageObjects() const;
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    CapturedPage* page(int index) const;
    // "1 page", or "%lld pages" for any other count.
    QString pageCountText() const;
    // The width ÷ height of the document sought on a new page, by mode (and
    // card kind in the ID-card mode).
    std::optional<double> expectedAspect() const;
    // The seven modes whose pages are searched for a document and filtered.
    static bool isDocumentMode(capture::CaptureMode mode);

    // Every page with that id leaves the list in one change.
    void removePage(const QUuid& id);
    void removeLastPage();
    // Empties the session: no pages, and no scanned code, text or message.
    void clear();

    // Builds a page from an encoded photo, looks for the document in it, then
    // appends it and renders its thumbnail. Never fails.
    concurrency::Task<QPointer<CapturedPage>> addPage(Bytes data);
    // addPage for each, one after another, in order.
    concurrency::Task<void> addPages(std::vector<Bytes> images);
    // The pages as they are to be processed: source, filter, turn; one
    // encoded image per page. Throws capture::ImagePipelineFailure.
    concurrency::Task<std::vector<Bytes>> preparedFrames();
    // Re-renders the page's thumbnail from its source and filter, full size,
    // as the page is prepared (the source itself when unfiltered and
    // upright); the unfiltered source when that fails.
    concurrency::Task<void> refreshThumbnail(QPointer<CapturedPage> page);
    // Gives every page the filter, then re-renders every thumbnail in order.
    concurrency::Task<void> applyFilterToAll(capture::ScanFilter filter);
    // Adds signed quarter turns, kept in 0 … 3; the thumbnail stays as it is.
    void rotate(CapturedPage* page, int delta);
    // Turns the pages into the result of the mode's route; never fails to its
    // caller: a failure leaves its text in errorMessage and gives `none`.
    concurrency::Task<CaptureOutcome> finish(std::string name);

    // Runs a task that works on this session alone; it lives as long as the
    // session, not as long as the screen that started it.
    void spawn(concurrency::Task<void> task);

    Q_INVOKABLE void addPageData(const QByteArray& data);
    Q_INVOKABLE void removePageById(const QString& id);

signals:
    void modeChanged();
    void pagesChanged();
    void isBatchEnabledChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void scannedCodeChanged();
    void extractedTextChanged();
    void timestampPositionChanged();
    void timestampPlaceChanged();
    void idPhotoSpecChanged();
    void cardTemplateChanged();
    void bookOptionsChanged();
    void signAfterSaveChanged();
    void presetFilterChanged();

private:
    capture::ScanFilter initialFilter() const;
    void setWorking(bool working);
    void replacePages(QList<CapturedPage*> pages);
    concurrency::Task<CaptureOutcome> runRoute(std::vector<Bytes> frames, const std::string& name);
    concurrency::Task<std::vector<std::filesystem::path>> writeNumbered(const std::vector<Bytes>& images,
                                                                        const std::string& prefix);
    concurrency::Task<std::filesystem::path> makePDF(std::vector<std::filesystem::path> images, std::string name);

    CaptureServices m_services;
    capture::CaptureMode m_mode = capture::CaptureMode::scan;
    QList<CapturedPage*> m_pages;
    bool m_isBatchEnabled = false;
    bool m_isWorking = false;
    std::optional<std::string> m_errorMessage;
    std::optional<std::string> m_scannedCode;
    std::optional<std::string> m_extractedText;
    QPointF m_timestampPosition{0.28, 0.86};
    std::optional<std::string> m_timestampPlace;
    capture::IDPhotoSpec m_idPhotoSpec;
    capture::CardTemplate m_cardTemplate = capture::CardTemplate::idCard;
    bool m_bookSplitsSpread = true;
    bool m_bookRightToLeft = false;
    bool m_bookSplitHorizontal = false;
    bool m_signAfterSave = false;
    std::optional<capture::ScanFilter> m_presetFilter;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
