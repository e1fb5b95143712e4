#pragma once

#include "quillo/capture/CodeScanner.h"
#include "quillo/storage/StoredDocument.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace quillo::camera {

class CaptureReviewRouter;
class CaptureSessionModel;
class CardSheetReviewModel;
class CodeResultModel;

// The four covers of the camera screen: the capture's review, the card
// sheet's review, a scanned code's result and the arrival of a saved
// document. Each cover's model is made before the cover shows and goes only
// after the cover has gone (when the next one takes its place), so a cover
// never sees its model vanish. Main thread only.
class CameraCovers final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the camera screen's model")
    Q_PROPERTY(bool showsReview READ showsReview WRITE setShowsReview NOTIFY showsReviewChanged)
    Q_PROPERTY(bool showsCardReview READ showsCardReview NOTIFY showsCardReviewChanged)
    Q_PROPERTY(bool showsCodeResult READ showsCodeResult NOTIFY scannedCodeChanged)
    Q_PROPERTY(bool showsArrival READ showsArrival NOTIFY arrivedDocumentChanged)
    Q_PROPERTY(bool isCovered READ isCovered NOTIFY isCoveredChanged)
    Q_PROPERTY(QObject* review READ reviewObject NOTIFY coverModelsChanged)
    Q_PROPERTY(QObject* cardReview READ cardReviewObject NOTIFY coverModelsChanged)
    Q_PROPERTY(QObject* codeResult READ codeResultObject NOTIFY coverModelsChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY coverModelsChanged)

public:
    // What makes the models of the covers that need the camera screen's own
    // callbacks; each is called as its cover is about to show, with the
    // parent its model gets. An arrival maker may make none.
    struct Makers {
        std::function<CaptureReviewRouter*(QObject* parent)> review;
        std::function<CardSheetReviewModel*(QObject* parent)> cardReview;
        std::function<QObject*(const storage::StoredDocument& document, QObject* parent)> arrival;
    };

    CameraCovers(CaptureSessionModel& session, Makers makers, QObject* parent = nullptr);
    ~CameraCovers() override;

    bool showsReview() const { return m_showsReview; }
    void setShowsReview(bool shows);
    bool showsCardReview() const { return m_showsCardReview; }
    void setShowsCardReview(bool shows);
    const std::optional<capture::ScannedCode>& scannedCode() const { return m_scannedCode; }
    void setScannedCode(std::optional<capture::ScannedCode> code);
    const std::optional<storage::StoredDocument>& arrivedDocument() const { return m_arrivedDocument; }
    void setArrivedDocument(std::optional<storage::StoredDocument> document);
    bool showsCodeResult() const { return m_scannedCode.has_value(); }
    bool showsArrival() const { return m_arrivedDocument.has_value(); }
    bool isCovered() const;

    QObject* reviewObject() const;
    QObject* cardReviewObject() const;
    QObject* codeResultObject() const;
    QObject* arrivalObject() const;

    Q_INVOKABLE void finish() { setShowsReview(true); }
    Q_INVOKABLE void dismissReview() { setShowsReview(false); }
    // The code result goes, and the session forgets the code.
    Q_INVOKABLE void dismissCodeResult();

signals:
    void showsReviewChanged();
    void showsCardReviewChanged();
    void scannedCodeChanged();
    void arrivedDocumentChanged();
    void coverModelsChanged();
    void isCoveredChanged();

private:
    // Shows or hides a cover: its model is made before it shows and dropped after it hid.
    template <class M>
    void swapCoverModel(QPointer<M>& slot, M* made, void (CameraCovers::*shown)());
    void onCoverChanged();

    CaptureSessionModel& m_session;
    Makers m_makers;
    bool m_showsReview = false;
    bool m_showsCardReview = false;
    std::optional<capture::ScannedCode> m_scannedCode;
    std::optional<storage::StoredDocument> m_arrivedDocument;
    bool m_wasCovered = false;
    QPointer<CaptureReviewRouter> m_review;
    QPointer<CardSheetReviewModel> m_cardReview;
    QPointer<CodeResultModel> m_codeResult;
    QPointer<QObject> m_arrival;
};

}  // namespace quillo::camera
