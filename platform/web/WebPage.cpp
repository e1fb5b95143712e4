#include "platform/web/WebPage.h"

#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdlib>
#include <unistd.h>

namespace quillo::web {

namespace {

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl parsed(std::string_view address)
{
    return QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
}

// Refuses, in the main frame, every navigation that leaves the web: a page
// must not steer the engine to local files or other schemes.
class GuardedPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || isWebScheme(url);
    }
};

class EnginePage final : public WebPage {
public:
    EnginePage()
    {
        // Off the record: nothing of a saved page stays on disk.
        m_page = new GuardedPage(QWebEngineProfile::defaultProfile());
        QObject::connect(m_page, &QWebEnginePage::loadingChanged, m_page,
                         [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
    }

    ~EnginePage() override
    {
        // The engine may still hold events for the page: it goes with the loop.
        m_page->disconnect();
        m_page->deleteLater();
    }

    void setNavigationDelegate(NavigationDelegate* delegate) override { m_delegate = delegate; }

    void load(const std::string& address) override
    {
        const QUrl url = parsed(address);
        if (!isWebAddress(address)) {
            // Refused before anything is loaded, reported as the engine would.
            if (m_delegate)
                m_delegate->didFailProvisionalNavigation(*this, "Only http and https addresses can be opened.");
            return;
        }
        m_page->load(url);
    }

    void createPDF(std::function<void(PDFResult)> done) override
    {
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        m_page->printToPdf(
            [done = std::move(done)](const QByteArray& bytes) {
                PDFResult result;
                if (bytes.isEmpty())
                    result.error = "The page could not be turned into a PDF.";
                else
                    result.data.emplace(bytes.begin(), bytes.end());
                done(std::move(result));
            },
            layout);
    }

private:
    void loadingChanged(const QWebEngineLoadingInfo& info)
    {
        if (!m_delegate)
            return;
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus: m_delegate->didFinish(*this); break;
        case QWebEngineLoadingInfo::LoadFailedStatus: {
            const std::string message = info.errorString().toStdString();
            // A page that answered with an error status still arrived.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                m_delegate->didFail(*this, message);
            else
                m_delegate->didFailProvisionalNavigation(*this, message);
            break;
        }
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_delegate->didFailProvisionalNavigation(*this, "The page stopped loading.");
            break;
        case QWebEngineLoadingInfo::LoadStartedStatus: break;
        }
    }

    GuardedPage* m_page = nullptr;
    NavigationDelegate* m_delegate = nullptr;
};

void setIfUnset(const char* name, const char* value)
{
    if (!std::getenv(name))
        ::setenv(name, value, 0);
}

}  // namespace

bool isWebAddress(std::string_view address)
{
    const QUrl url = parsed(address);
    return url.isValid() && isWebScheme(url) && !url.host().isEmpty();
}

std::string hostOf(std::string_view address)
{
    const QUrl url = parsed(address);
    return url.isValid() ? url.host().toLower().toStdString() : std::string();
}

// What the engine needs here, found by trying:
// - The engine's sandbox refuses to start as root; root (CI, containers) runs
//   it without (QTWEBENGINE_DISABLE_SANDBOX). Other users keep the sandbox.
// - Under the offscreen platform there is no GPU: "--disable-gpu" keeps the
//   engine from looking for one (it works without, with a warning).
// - Qt::AA_ShareOpenGLContexts must be set before the application object when
//   the engine shares a process with Qt Quick, as in the app.
// The page itself needs only a QGuiApplication; no Qt Quick initialisation.
void prepareWebEngine()
{
    if (::geteuid() == 0)
        setIfUnset("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string_view(platform) == "offscreen") {
        std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
        if (flags.find("--disable-gpu") == std::string::npos) {
            flags += flags.empty() ? "--disable-gpu" : " --disable-gpu";
            ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
        }
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

std::unique_ptr<WebPage> makeOffscreenPage() { return std::make_unique<EnginePage>(); }

}  // namespace quillo::web
