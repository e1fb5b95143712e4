#include "quillo/app/RunApp.h"

#include "quillo/app/Ads.h"
#include "quillo/app/AppShell.h"
#include "quillo/app/AppShortcuts.h"
#include "quillo/app/AppWindow.h"
#include "quillo/app/MainLoopDriver.h"
#include "quillo/app/PushService.h"
#include "quillo/app/QuitOnSignals.h"
#include "quillo/app/RootTabController.h"
#include "quillo/app/SingleInstance.h"
#include "quillo/camera/CaptureImageProvider.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/CameraFrameProvider.h"
#include "quillo/design/FilePreviewController.h"
#include "quillo/library/viewer/PDFPreviewModel.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"
#include "quillo/telemetry/Telemetry.h"
#include "quillo/app/OpenFiles.h"
#include "quillo/design/CommandLine.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/FrameSourceCamera.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdf/RenderLimits.h"
#include "platform/persistence/ModelContainer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using quillo::app::SingleInstance;

// What the command line asks for: a quillo:// link to follow, an App
// Shortcut to run (`--shortcut <link>`, a .desktop action), or files to open
// (paths or file: URLs, from `quillo FILE…` and the file manager), which go
// through the Inbox as a hand-off with no tool does.
struct Request {
    std::optional<SingleInstance::Message> message;
    std::vector<std::filesystem::path> files;
};

Request requestFrom(const QCommandLineParser& parser, const QCommandLineOption& shortcut)
{
    Request request;
    if (parser.isSet(shortcut)) {
        request.message = SingleInstance::Message{SingleInstance::Message::Kind::shortcut, parser.value(shortcut)};
        return request;
    }
    for (const QString& argument : parser.positionalArguments()) {
        if (argument.startsWith(QLatin1String("quillo:"))) {
            request.message = SingleInstance::Message{SingleInstance::Message::Kind::openURL, argument};
            continue;
        }
        const QUrl url(argument);
        if (url.isLocalFile())
            request.files.emplace_back(url.toLocalFile().toStdString());
        else if (url.scheme().size() > 1)
            std::fprintf(stderr, "quillo: %s is neither a quillo:// link nor a file; left alone\n", qPrintable(argument));
        else
            request.files.emplace_back(argument.toStdString());
    }
    return request;
}

// The store of the one model type. Nothing reads it, so a store that cannot
// be opened is logged and the app goes on without it.
std::unique_ptr<quillo::persistence::ModelContainer> openModelContainer()
{
    const auto file = quillo::storage::FileStore::shared().applicationSupportURL() / "default.store";
    try {
        return std::make_unique<quillo::persistence::ModelContainer>(
            file, quillo::persistence::Schema{{{"Item", {"timestamp"}}}, {1, 0, 0}});
    } catch (const std::exception& error) {
        quillo::foundation::Logger("App").error(std::string("Could not create ModelContainer: ") + error.what());
        return nullptr;
    }
}

// The camera QUILLO_CAMERA names (see README), made once for the process and
// handed to the shared camera controller; a value that names no usable camera
// is reported and the default webcam is used instead.
void chooseCamera()
{
    using quillo::cameradevice::CameraChoice;
    const char* value = std::getenv("QUILLO_CAMERA");
    const std::string text = value ? value : "";
    auto choice = quillo::cameradevice::parseCameraChoice(text);
    if (!choice) {
        std::fprintf(stderr, "quillo: QUILLO_CAMERA=%s names no camera; using v4l2:0\n", text.c_str());
        choice = CameraChoice{};
    }
    static std::unique_ptr<quillo::cameradevice::CameraDevice> device;
    try {
        device = quillo::cameradevice::makeCamera(*choice);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillo: %s; using v4l2:0\n", error.what());
        device = quillo::cameradevice::makeCamera(CameraChoice{});
    }
    quillo::capture::CameraController::Environment environment;
    environment.device = device.get();
    if (auto* synthetic = dynamic_cast<quillo::cameradevice::SyntheticCamera*>(device.get()))
        environment.access = &synthetic->access();
    // A webcam this user may not open reads as access refused.
    static quillo::cameradevice::CameraAccess webcamAccess;
    if (choice->kind == CameraChoice::Kind::webcam) {
        webcamAccess.setStatus(quillo::cameradevice::FrameSourceCamera::webcamAuthorization(choice->index));
        environment.access = &webcamAccess;
    }
    quillo::capture::CameraController::setSharedEnvironment(std::move(environment));
}

void deliver(quillo::app::RootTabController& root, const SingleInstance::Message& message)
{
    switch (message.kind) {
    case SingleInstance::Message::Kind::openURL:
        root.handleOpenURL(message.link);
        break;
    case SingleInstance::Message::Kind::shortcut:
        quillo::app::runShortcut(message.link.toStdString());
        root.takePendingShortcut();
        break;
    case SingleInstance::Message::Kind::activate:
        break;
    }
}

}  // namespace

namespace quillo::app {

int runApp(int argc, char** argv, const AppHooks& hooks)
{
    quillo::foundation::configureAllocator();
    quillo::design::WindowedCommandLine commandLine(
        QStringLiteral("quillo"),
        QStringLiteral("Scans paper into PDF files, keeps a library of them and works on them with tools.\n"
                       "A second start hands its link or files to the running app."));
    const QCommandLineOption shortcut(QStringLiteral("shortcut"), QStringLiteral("Runs an App Shortcut (a quillo:// link)."),
                                      QStringLiteral("link"));
    commandLine.parser().addOption(shortcut);
    commandLine.parser().addPositionalArgument(
        QStringLiteral("link-or-files"),
        QStringLiteral("A quillo:// link to follow, or PDFs and pictures to add to the library and open."),
        QStringLiteral("[quillo://link | FILE...]"));
    if (const auto status = commandLine.parse(argc, argv))
        return *status;
    Request line = requestFrom(commandLine.parser(), shortcut);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillo"));

    // Files given to open go into the Inbox first, as another program's
    // hand-off does; the link to it is the request.
    if (!line.files.empty())
        if (auto handed = handOffFiles(line.files))
            line.message = SingleInstance::Message{SingleInstance::Message::Kind::openURL, *handed};
    // A second start hands its request to the running app and ends.
    const auto request = line.message;
    const QString socketName = SingleInstance::serverName();
    SingleInstance instance;
    switch (instance.claim(socketName, request.value_or(SingleInstance::Message{}))) {
    case SingleInstance::Claim::listening: break;
    case SingleInstance::Claim::handedOver: return 0;
    case SingleInstance::Claim::noAnswer:
        std::fprintf(stderr, "quillo: another instance holds %s but does not answer\n", qPrintable(socketName));
        return 1;
    }

    // This is the one running instance: a library an older version kept in
    // the data folder moves into the documents folder, then scratch files a
    // crashed run left behind (vault pages among them) go before any work
    // starts.
    if (const auto former = quillo::storage::FileStore::formerDocumentsURL())
        if (const std::size_t moved = quillo::storage::FileStore::shared().adoptLibrary(*former))
            std::fprintf(stderr, "quillo: moved %zu items of the library from %s to %s\n", moved, former->c_str(),
                         quillo::storage::FileStore::shared().documentsURL().c_str());
    try {
        quillo::storage::FileStore::shared().clearWorkspace();
    } catch (const std::exception& error) {
        quillo::foundation::Logger("App").error(std::string("Could not clear the workspace: ") + error.what());
    }

    connectLibraryToEngine();
    chooseCamera();

    // Outside the block: a quit by signal stays bounded while the block's
    // objects go and the background work ends; renders in progress stop at
    // once, so that no hostile page holds the teardown up.
    QuitOnSignals quitOnSignals(std::chrono::seconds(2), [] { quillo::pdfdoc::stopAllRenders(); });
    int status = 0;
    {
        MainLoopDriver mainLoop;
        chooseRendererForPlatform();

        const auto modelContainer = openModelContainer();
        NoAdsClient ads;
        AdGate::bootstrap(ads, quillo::foundation::UserDefaults::standard());
        telemetry::Telemetry::shared().bootstrap();

        AppServices services;
        quillo::concurrency::MainExecutor::shared().post([&services] { services.push().configure(); });
        AppShell shell(services);
        auto& root = shell.root();

        QQmlEngine engine;
        QObject::connect(&engine, &QQmlEngine::quit, &app, &QGuiApplication::quit);
        quillo::storage::ui::registerThumbnailProvider(engine);
        // PDFs preview inside the app.
        quillo::design::FilePreviewController::setDefaultPdfScreen(QUrl(QString::fromLatin1(quillo::viewer::kPDFPreviewScreenUrl)));
        quillo::capture::CameraFrameProvider::install(engine, quillo::capture::CameraController::shared());
        // From the start, not when the first capture's picture shows: a screen
        // that opens without one (a QR result, say) copies and opens links too.
        quillo::camera::CaptureImageProvider::install(engine);
        quillo::camera::installDesktopFeedback();
        QString errors;
        const auto window = showMainWindow(
            engine, {{QStringLiteral("shell"), QVariant::fromValue(&shell)}}, &errors);
        if (!window) {
            std::fprintf(stderr, "quillo: cannot load the window\n%s\n", qPrintable(errors));
            return 1;
        }
        installEscapeDismissal(*window);

        const auto phase = [&window] {
            if (window->visibility() == QWindow::Minimized || window->visibility() == QWindow::Hidden ||
                QGuiApplication::applicationState() == Qt::ApplicationHidden ||
                QGuiApplication::applicationState() == Qt::ApplicationSuspended)
                return ScenePhase::background;
            if (QGuiApplication::applicationState() == Qt::ApplicationInactive)
                return ScenePhase::inactive;
            return ScenePhase::active;
        };
        root.setScenePhase(phase());
        QObject::connect(&app, &QGuiApplication::applicationStateChanged, &root, [&] { root.setScenePhase(phase()); });
        QObject::connect(window.get(), &QWindow::visibilityChanged, &root, [&] { root.setScenePhase(phase()); });
        QObject::connect(&instance, &SingleInstance::received, &root, [&](const SingleInstance::Message& message) {
            window->requestActivate();
            deliver(root, message);
        });

        // Scripts and tests wait for this line before they talk to the app.
        onFirstFrame(*window, [&root, request, &window, &hooks] {
            std::fputs("quillo: window shown\n", stderr);
            root.shown();
            if (request)
                deliver(root, *request);
            // From the top of the loop, not inside the frame's signal, so the
            // hook may run the loop itself.
            if (hooks.shown)
                QTimer::singleShot(0, window.get(), [&window, &hooks] { hooks.shown(*window); });
        });
        status = QGuiApplication::exec();
    }
    // The window, its models and the loop's driver are gone: what they
    // started ends before the statics it uses do.
    finishBackgroundWork();
    return status;
}

}  // namespace quillo::app
