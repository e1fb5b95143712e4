/*
 * Registers screenshot fixtures for the Word conversion flow and for the Tools tab with a remote
 * banner, each in light and dark. A fixture's callback points QUILLO_HOME at a temporary folder,
 * writes the files its screen reads, builds the screen's object and passes it on in the context's
 * properties. The home and the services are function statics, so fixtures run in one process share
 * them. The variable has to be set before the services are built.
 */
#include "quillo/app/CloudFixtures.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/app/AppShell.h"
#include "quillo/app/RootTabController.h"
#include "quillo/cloud/BuildSettings.h"
#include "quillo/cloud/OfficePreview.h"
#include "quillo/cloud/RemoteConfig.h"
#include "quillo/cloud/WordFlow.h"
#include "quillo/design/Theme.h"
#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Spawn.h"
#include "platform/crypto/HMAC.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"

#include <QTemporaryDir>

namespace quillo::app {

namespace {

using Stage = cloud::CloudConvert::Stage;
namespace files = foundation::files;

// Compares the text, not the pointers; a name other than "dark" gives light.
design::InterfaceStyle styleOf(const char* scheme)
{
    return std::string_view(scheme) == "dark" ? design::InterfaceStyle::dark : design::InterfaceStyle::light;
}

// A home of its own with two documents, and the flow over it.
cloud::WordFlow* makeFlow(FixtureContext& context, AppServices& services)
{
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    // The home is shared, so a second fixture in the same process finds the document and makes no
    // other.
    if (!files::exists(documents / "Quarterly report.pdf")) {
        const auto made = concurrency::syncWait(
            pdf::PDFEngine::shared().makeBlankDocument({595, 842}, 12, pdf::PageRuling::lined, "report"));
        std::filesystem::rename(made, documents / "Quarterly report.pdf");
    }
    auto* shell = new AppShell(services, &context.owner);
    const auto s = shell->toolFlowServices();
    // The braces fill the services by position: a field added or moved in that struct shifts the
    // values after it.
    cloud::WordFlow::Services flowServices{s.library, s.store, s.lock, s.engine, s.router, s.dismiss, {}, nullptr,
                                           nullptr, std::nullopt, {}, std::chrono::milliseconds(700), {}};
    flowServices.makePreview = [](const std::filesystem::path& file, QObject* owner) {
        return new cloud::OfficePreview(file, {{}, {}, {}, {}}, owner);
    };
    auto* flow = new cloud::WordFlow(cloud::CloudConvert::Format::docx, std::move(flowServices), &context.owner);
    // Waits here because setUpFlow takes the first listed document straight away.
    concurrency::syncWait(flow->document().loadLibrary());
    return flow;
}

// Walks the flow forward and returns at the state asked for, so a late state passes through the
// earlier ones: "preview" goes through choosing, finishing and the result. "result" has no test of
// its own; it is what remains when no other name matched.
void setUpFlow(FixtureContext& context, const std::string& state, design::InterfaceStyle style)
{
    // Declared before the services, so at exit the services are destroyed first and the folder
    // they use is removed after them.
    static QTemporaryDir home;
    qputenv("QUILLO_HOME", home.path().toLocal8Bit());
    static AppServices services;
    auto* flow = makeFlow(context, services);
    design::Theme::setPreviewStyleForNewThemes(style);
    // Set before the first return, so every state hands its flow over.
    context.properties.insert(QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow));
    if (state == "picker")
        return;
    flow->document().choose(flow->document().documents().front());
    if (state == "confirm")
        return;
    if (state == "not-set-up") {
        // No service in this build: the alert over the confirm step.
        flow->convertChosen();
        // Runs the main executor until the flow reports its error, so that the alert is there when
        // the screen is drawn.
        concurrency::MainExecutor::shared().runUntil([flow] { return flow->hasError(); });
        return;
    }
    // These steps are shown directly with fixed progress; no conversion runs behind them.
    const std::pair<const char*, Stage> stages[] = {
        {"uploading", Stage::uploading(0.46)},
        {"queued", Stage::queued()},
        {"converting", Stage::converting(Stage::Phase::layout, 5, 12, 0.4)},
        {"downloading", Stage::downloading(0.7)},
    };
    for (const auto& [name, stage] : stages)
        if (state == name) {
            flow->showStage(stage);
            return;
        }
    const auto result = storage::FileStore::shared().preparedWorkspace() / "Quarterly report.docx";
    // Filler of 48,213 bytes rather than a real Word document.
    files::writeFileAtomically(result, std::string(48'213, 'x'));
    flow->showFinished(result);
    if (state == "finished")
        return;
    flow->showResult();
    if (state == "preview")
        flow->setPreviewing(true);
}

// A verified cached configuration with an active banner and its picture.
void writeBanner(bool withText)
{
    // The configuration and the picture go into the same folder, the one the current home gives.
    const auto folder = storage::FileStore::shared().applicationSupportURL();
    std::filesystem::create_directories(folder);
    cloud::Payload payload{3, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z", 21600, std::nullopt};
    payload.banner = cloud::Banner{true, "https://cdn.quillo.example/spring.png",
                                   withText ? std::optional<std::string>("Spring clean-up") : std::nullopt,
                                   withText ? std::optional<std::string>("Scan, sort and shrink your paperwork.")
                                            : std::nullopt,
                                   "deeplink", "quillo://flow?name=compress", std::nullopt, std::nullopt};
    // Signed with the build's key (empty by default), as the service would.
    const std::string key = cloud::build::kConfigVerificationKey;
    // The signature covers this text, so the payload must be complete by now; a field changed
    // later would no longer match it.
    const std::string text = cloud::signingString(payload);
    const auto code = crypto::hmacSHA256(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
                                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const std::string signature = crypto::hexEncoded(code);
    const cloud::CachedConfig cached{payload, signature, std::chrono::system_clock::now(), 0};
    files::writeFileAtomically(folder / "remote-config.json", foundation::encodeJson(cached.toJson()));
    // A teal to navy sweep with light bands, drawn here.
    imaging::Image picture(960, 400);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const double t = static_cast<double>(x) / picture.width;
            // Pixels with the same x + y share a band, which makes the bands diagonal. Each is 60
            // pixels wide along a row and returns every 240.
            const bool band = ((x + y) / 60) % 4 == 0;
            // At x = 120, y = 0 there is no band and t is 0.125, which gives red 16, green 138 and
            // blue 132. The highest value, green at the left edge within a band, is 178, so no
            // channel spills into its neighbour when shifted.
            const auto r = static_cast<std::uint32_t>(13 + t * 26 + (band ? 30 : 0));
            const auto g = static_cast<std::uint32_t>(148 - t * 80 + (band ? 30 : 0));
            const auto b = static_cast<std::uint32_t>(136 - t * 25 + (band ? 30 : 0));
            picture.at(x, y) = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    const auto png = imaging::encodePNG(picture);
    // The file name comes from the picture's address through RemoteConfig's own function. The
    // address was set above, so reading the optional is valid.
    files::writeFileAtomically(folder / cloud::RemoteConfig::bannerFileName(*payload.banner->imageURL),
                               std::string(png->begin(), png->end()));
}

}  // namespace

void addCloudFixtures(FixtureRegistry& fixtures)
{
    // Two schemes with ten flow states and two banners each make 24 fixtures, named like
    // "word-picker-light" and "tools-banner-notext-dark".
    for (const char* scheme : {"light", "dark"}) {
        for (const char* state : {"picker", "confirm", "uploading", "queued", "converting", "downloading", "finished",
                                  "result", "preview", "not-set-up"}) {
            fixtures.add(QStringLiteral("word-%1-%2").arg(QLatin1String(state), QLatin1String(scheme)),
                         [state = std::string(state), style = styleOf(scheme)](FixtureContext& context) {
                             setUpFlow(context, state, style);
                         });
        }
        // The Tools tab with the banner (component AppRoot).
        for (const bool withText : {true, false}) {
            fixtures.add(QStringLiteral("tools-banner%1-%2").arg(withText ? "" : "-notext", QLatin1String(scheme)),
                         [withText, style = styleOf(scheme)](FixtureContext& context) {
                             // All four banner fixtures come from this one lambda and so share its
                             // statics, apart from those of setUpFlow.
                             static QTemporaryDir home;
                             qputenv("QUILLO_HOME", home.path().toLocal8Bit());
                             // Written before the services and the shell are built, so the cached
                             // configuration is on disk from their start.
                             writeBanner(withText);
                             static AppServices services;
                             auto* shell = new AppShell(services, &context.owner);
                             shell->root().setOnboardingSeen(true);
                             shell->root().setSelection(RootTab::tools);
                             design::Theme::setPreviewStyleForNewThemes(style);
                             context.properties.insert(QStringLiteral("shell"), QVariant::fromValue<QObject*>(shell));
                         });
        }
    }
}

}  // namespace quillo::app
