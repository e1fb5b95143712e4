/*
 * Keeps the state of the screen's four covers and the model behind each. A setter stores the new
 * state, has a model made if the cover is to show, and passes both to swapCoverModel, which
 * installs the model before it announces the cover. The announcing signal also runs
 * onCoverChanged, which folds the four states into one covered flag.
 */
#include "quillo/camera/CameraCovers.h"

#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/CodeResultModel.h"

namespace quillo::camera {

CameraCovers::CameraCovers(CaptureSessionModel& session, Makers makers, QObject* parent)
    : QObject(parent), m_session(session), m_makers(std::move(makers))
{
    for (auto signal : {&CameraCovers::showsReviewChanged, &CameraCovers::showsCardReviewChanged,
                        &CameraCovers::scannedCodeChanged, &CameraCovers::arrivedDocumentChanged})
        connect(this, signal, this, &CameraCovers::onCoverChanged);
}

CameraCovers::~CameraCovers()
{
    // Deleted here while the members still exist; as children they would otherwise go in QObject's
    // destructor, after the members. A model that is already gone leaves its QPointer null, which
    // delete accepts.
    delete m_review.data();
    delete m_cardReview.data();
    delete m_codeResult.data();
    delete m_arrival.data();
}

bool CameraCovers::isCovered() const
{
    return m_showsReview || m_showsCardReview || m_arrivedDocument.has_value() || m_scannedCode.has_value();
}

void CameraCovers::onCoverChanged()
{
    // Only a flip is announced: when an arrival is set over an open review and the review is then
    // dismissed, the flag stays true throughout and nothing is emitted.
    const bool covered = isCovered();
    if (covered == m_wasCovered)
        return;
    m_wasCovered = covered;
    emit isCoveredChanged();
}

template <class M>
void CameraCovers::swapCoverModel(QPointer<M>& slot, M* made, void (CameraCovers::*shown)())
{
    if (!made) {
        // The hidden cover's model stays until the next one takes its place:
        // the cover's items may still read it while they go.
        emit(this->*shown)();
        return;
    }
    // Deletion waits for the event loop, so items still bound to the old model can move to the new
    // one on coverModelsChanged first.
    if (slot)
        slot->deleteLater();
    slot = made;
    emit coverModelsChanged();
    emit(this->*shown)();
}

void CameraCovers::setShowsReview(bool shows)
{
    if (m_showsReview == shows)
        return;
    m_showsReview = shows;
    swapCoverModel(m_review, shows && m_makers.review ? m_makers.review(this) : nullptr,
                   &CameraCovers::showsReviewChanged);
}

void CameraCovers::setShowsCardReview(bool shows)
{
    if (m_showsCardReview == shows)
        return;
    m_showsCardReview = shows;
    swapCoverModel(m_cardReview, shows && m_makers.cardReview ? m_makers.cardReview(this) : nullptr,
                   &CameraCovers::showsCardReviewChanged);
}

void CameraCovers::setScannedCode(std::optional<capture::ScannedCode> code)
{
    if (m_scannedCode == code)
        return;
    m_scannedCode = std::move(code);
    CodeResultModel* made = nullptr;
    // The model's callback can end in dismissCodeResult while the model is still running it. That
    // is fine because clearing the code makes no new model, so this one stays in its slot.
    if (m_scannedCode)
        made = new CodeResultModel(m_scannedCode->payload, m_scannedCode->symbology,
                                   [self = QPointer(this)] {
                                       if (self)
                                           self->dismissCodeResult();
                                   },
                                   false, this);
    swapCoverModel(m_codeResult, made, &CameraCovers::scannedCodeChanged);
}

void CameraCovers::setArrivedDocument(std::optional<storage::StoredDocument> document)
{
    // Documents are not compared: setting the same one again makes a fresh model, and only
    // clearing an empty state is skipped.
    if (!document && !m_arrivedDocument)
        return;
    m_arrivedDocument = std::move(document);
    QObject* made = nullptr;
    if (m_arrivedDocument && m_makers.arrival)
        made = m_makers.arrival(*m_arrivedDocument, this);
    swapCoverModel(m_arrival, made, &CameraCovers::arrivedDocumentChanged);
}

void CameraCovers::dismissCodeResult()
{
    setScannedCode(std::nullopt);
    m_session.setScannedCode(std::nullopt);
}

QObject* CameraCovers::reviewObject() const { return m_review.data(); }
QObject* CameraCovers::cardReviewObject() const { return m_cardReview.data(); }
QObject* CameraCovers::codeResultObject() const { return m_codeResult.data(); }
QObject* CameraCovers::arrivalObject() const { return m_arrival.data(); }

}  // namespace quillo::camera
