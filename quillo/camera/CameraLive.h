#pragma once

#include "quillo/capture/CodeScanner.h"
#include "quillo/capture/LiveTextScanner.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Uuid.h"

#include <QObject>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillo::cameradevice {
class CameraDevice;
}
namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::imaging {
struct Image;
}
namespace quillo::translate {
class LiveTranslation;
class TranslationCatalogue;
}
namespace quillo::vision {
class DataScanner;
}

namespace quillo::camera {

class CaptureSessionModel;
class ScreenCamera;

// The camera screen's live modes: the one live scanner on the camera's
// device (codes in the QR code mode, text in the translate mode), the live
// translation of what the text scanner reads, its language sheet and the
// pill over it. The screen says which scanner reads; found codes and the
// translate mode's still go back to it. Main thread only.
class CameraLive final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the camera screen's model")
    Q_PROPERTY(QObject* translation READ translationObject CONSTANT)
    // source, target, pill ("failure", "status" or "none"), pillText, spinner.
    Q_PROPERTY(QVariantMap chrome READ chrome NOTIFY chromeChanged)
    Q_PROPERTY(bool showsLanguages READ showsLanguages WRITE setShowsLanguages NOTIFY showsLanguagesChanged)

public:
    struct Environment {
        ScreenCamera& camera;
        CaptureSessionModel& session;  // where the scanners' errors are shown
        foundation::UserDefaults& defaults;
        concurrency::Clock& clock;
        translate::TranslationCatalogue& catalogue;
        std::function<void(const capture::ScannedCode&)> codeFound;
        std::function<void(const imaging::Image&)> stillTaken;
    };

    explicit CameraLive(Environment environment, QObject* parent = nullptr);
    ~CameraLive() override;

    translate::LiveTranslation& translation() const { return *m_translation; }
    QObject* translationObject() const;
    QVariantMap chrome() const;
    bool showsLanguages() const { return m_showsLanguages; }
    void setShowsLanguages(bool shows);

    // Keeps the one scanner `kind` names ("code", "text"; empty: none) on the
    // camera's device, in place of the one before.
    void read(const std::string& kind);
    // The live scanner reading the camera now: none, "code" or "text".
    const std::string& scannerKind() const { return m_kind; }
    const std::optional<foundation::Uuid>& liveCapture() const { return m_liveCapture; }

    // The live scanners' view size, in which their items are placed.
    Q_INVOKABLE void setViewSize(double width, double height);
    // The translate mode's shutter: asks the live text scanner for a still.
    Q_INVOKABLE void requestCapture();

signals:
    void chromeChanged();
    void showsLanguagesChanged();

private:
    void stop();
    capture::LiveTranslateScanner textScannerView();
    // The size it maps items to and where its frames are shown.
    void prepareScanner();
    // The text scanner over `device` for the current source language, in place
    // of the one before (whose coordinator goes with it).
    void startTextScanner(cameradevice::CameraDevice& device);
    // A new source language is read by a new scanner; the translation goes on.
    void onSourceChanged();

    Environment m_env;
    std::unique_ptr<translate::LiveTranslation> m_translation;
    bool m_showsLanguages = false;
    std::optional<foundation::Uuid> m_liveCapture;
    double m_viewWidth = 0;
    double m_viewHeight = 0;
    std::string m_kind;
    std::unique_ptr<capture::CodeScannerView::Coordinator> m_codeCoordinator;
    std::unique_ptr<capture::LiveTranslateScanner::Coordinator> m_textCoordinator;
    std::unique_ptr<vision::DataScanner> m_scanner;
};

}  // namespace quillo::camera
