/*
 * Runs at most one live scanner on the camera's device and feeds what it reads to the translation
 * model or to the screen's callbacks. The kind passed to read decides: the old scanner is stopped,
 * then a view value describing the new one makes its coordinator and scanner, which gets its size
 * and frame observer before the view updates it. A change of source language swaps the text
 * scanner alone, while the translation keeps running.
 */
#include "quillo/camera/CameraLive.h"

#include "quillo/camera/CameraChrome.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/ScreenCamera.h"
#include "quillo/translate/LiveTranslation.h"

#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"

#include <QPointer>
#include <QString>

namespace quillo::camera {

using foundation::localized;

CameraLive::CameraLive(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)),
      m_translation(std::make_unique<translate::LiveTranslation>(m_env.catalogue, m_env.defaults, m_env.clock))
{
    // All four signals feed the one chrome property, so a change in any of them makes QML read the
    // whole map again.
    for (auto signal : {&translate::LiveTranslation::itemsChanged, &translate::LiveTranslation::failureChanged,
                        &translate::LiveTranslation::targetChanged, &translate::LiveTranslation::sourceChanged})
        connect(m_translation.get(), signal, this, &CameraLive::chromeChanged);
    connect(m_translation.get(), &translate::LiveTranslation::sourceChanged, this, &CameraLive::onSourceChanged);
}

CameraLive::~CameraLive() { stop(); }

QObject* CameraLive::translationObject() const { return m_translation.get(); }

QVariantMap CameraLive::chrome() const
{
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    const auto& model = m_translation->model();
    // Counts items, not distinct texts: two items with the same transcript both count once that
    // transcript is translated. With three items and one translated, livePill gets 3 and 1.
    int translated = 0;
    for (const auto& item : model.items())
        if (model.translations().contains(item.transcript))
            ++translated;
    const LivePill pill = livePill(model.failure(), static_cast<int>(model.items().size()), translated);
    QString source;
    // A language the user fixed wins over a detected one; the fallback word shows only while there
    // is neither.
    if (model.source().fixed)
        source = q(model.source().fixed->name());
    else if (model.detected())
        source = q(model.detected()->name());
    else
        source = q(localized("camera.scanner.autoLanguageFallback", "Auto"));
    const char* kind = pill.kind == LivePill::Kind::failure ? "failure"
                       : pill.kind == LivePill::Kind::status ? "status"
                                                             : "none";
    return {{QStringLiteral("source"), source},
            {QStringLiteral("target"), q(model.target().name())},
            {QStringLiteral("pill"), QString::fromLatin1(kind)},
            {QStringLiteral("pillText"), q(pill.text)},
            {QStringLiteral("spinner"), pill.spinner}};
}

void CameraLive::setShowsLanguages(bool shows)
{
    if (m_showsLanguages == shows)
        return;
    m_showsLanguages = shows;
    // The query is reset before the signal, so the sheet opens on a clean one; closing leaves it
    // alone.
    if (shows)
        m_translation->resetQuery();
    emit showsLanguagesChanged();
}

void CameraLive::stop()
{
    // The delegate is detached first and the scanner destroyed before the coordinators, so it
    // never holds a pointer to a coordinator that is gone.
    if (m_scanner) {
        m_scanner->setDelegate(nullptr);
        m_scanner->stopScanning();
        m_scanner.reset();
    }
    m_codeCoordinator.reset();
    m_textCoordinator.reset();
    // Must come before m_kind is cleared, since the kind tells whether the translation was
    // started.
    if (m_kind == "text")
        m_translation->stop();
    m_kind.clear();
}

capture::LiveTranslateScanner CameraLive::textScannerView()
{
    // The view is a plain value built anew on each call from the current source and capture id.
    // Without a fixed source the language list stays empty. The callbacks hold a QPointer, so one
    // that arrives after this object has gone does nothing.
    const auto& source = m_translation->model().source();
    std::vector<std::string> languages;
    if (source.fixed)
        languages.push_back(source.fixed->code);
    QPointer self(this);
    return capture::LiveTranslateScanner{
        std::move(languages),
        [self](const std::vector<capture::LiveTextItem>& items) {
            if (self)
                self->m_translation->model().ingest(items);
        },
        [self](const std::string& message) {
            if (self)
                self->m_env.session.setErrorMessage(message);
        },
        m_liveCapture,
        [self](const imaging::Image& image) {
            if (self && self->m_env.stillTaken)
                self->m_env.stillTaken(image);
        }};
}

void CameraLive::read(const std::string& wanted)
{
    if (wanted == m_kind)
        return;
    stop();
    if (wanted.empty())
        return;
    auto* device = m_env.camera.device();
    // The old scanner is already stopped and m_kind is empty here, so without a device the same
    // kind can be asked for again later and is tried afresh.
    if (!device) {
        m_env.session.setErrorMessage(std::string(wanted == "code" ? capture::CodeScannerView::kUnavailableMessage
                                                                   : capture::LiveTranslateScanner::kUnavailableMessage));
        return;
    }
    QPointer self(this);
    m_kind = wanted;
    if (wanted == "code") {
        const capture::CodeScannerView view{
            [self](const capture::ScannedCode& code) {
                if (self && self->m_env.codeFound)
                    self->m_env.codeFound(code);
            },
            false, false,
            [self](const std::string& message) {
                if (self)
                    self->m_env.session.setErrorMessage(message);
            }};
        m_codeCoordinator = view.makeCoordinator();
        m_scanner = view.makeScanner(*m_codeCoordinator, *device, m_env.camera.access(), m_env.clock);
        prepareScanner();
        view.update(*m_scanner);
        return;
    }
    startTextScanner(*device);
    m_translation->start();
}

void CameraLive::startTextScanner(cameradevice::CameraDevice& device)
{
    // Not done through stop(), which would also stop the translation and clear m_kind. The old
    // coordinator is freed by the assignment below, after its scanner has gone.
    if (m_scanner) {
        m_scanner->setDelegate(nullptr);
        m_scanner->stopScanning();
        m_scanner.reset();
    }
    const auto view = textScannerView();
    m_textCoordinator = view.makeCoordinator(m_env.clock);
    m_scanner = view.makeScanner(*m_textCoordinator, device, m_env.camera.access(), m_env.clock);
    prepareScanner();
    view.update(*m_scanner, *m_textCoordinator);
}

// The stored size may still be 0 × 0 if the view has not reported one; setViewSize then passes the
// real size to the running scanner.
void CameraLive::prepareScanner()
{
    // The scanner holds the device now; its frames are the preview's picture.
    m_scanner->setViewSize({m_viewWidth, m_viewHeight});
    m_scanner->setFrameObserver(m_env.camera.previewSink());
}

void CameraLive::onSourceChanged()
{
    // The scanner is known by the languages it reads: the same list keeps it.
    if (m_kind != "text" || !m_textCoordinator || !m_env.camera.device())
        return;
    // Going from automatic to a fixed language changes the list from empty to one code, so a new
    // scanner is started; a signal that leaves the source automatic compares empty with empty and
    // keeps it.
    if (textScannerView().recognisedLanguages == m_textCoordinator->parent().recognisedLanguages)
        return;
    startTextScanner(*m_env.camera.device());
}

void CameraLive::setViewSize(double width, double height)
{
    m_viewWidth = width;
    m_viewHeight = height;
    if (m_scanner)
        m_scanner->setViewSize({width, height});
}

void CameraLive::requestCapture()
{
    if (m_kind != "text" || !m_scanner)
        return;
    // Each press draws a new id, so the view passed to update differs from the last one even when
    // the languages are the same.
    m_liveCapture = foundation::Uuid::random();
    textScannerView().update(*m_scanner, *m_textCoordinator);
}

}  // namespace quillo::camera
