#include "quillo/app/CaptureFixtures.h"

#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/CodeResultModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ManualCropModel.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/design/Theme.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"

#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>

namespace quillo::app {

namespace {

using camera::Bytes;

// A sheet of paper with lines of "text" on a grey desk, its tint varied per page.
Bytes pagePhoto(int seed)
{
    constexpr int w = 600, h = 800;
    imaging::Image image(w, h);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF5A5F66u);
    const int x0 = 70 + seed * 6, y0 = 60, x1 = 530 - seed * 4, y1 = 740;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image.at(x, y) = 0xFFF4F1EAu - static_cast<std::uint32_t>(seed) * 0x00060606u;
    for (int line = 0; line < 18; ++line) {
        const int y = y0 + 60 + line * 34;
        const int end = x1 - 40 - ((line * 37 + seed * 13) % 140);
        for (int dy = 0; dy < 9; ++dy)
            for (int x = x0 + 40; x < end; ++x)
                image.at(x, y + dy) = 0xFF2B2D33u;
    }
    return imaging::encodeJPEG(image, 0.9).value();
}

class NoSidecars final : public storage::EditSidecars {
public:
    concurrency::Task<void> discardEdits(storage::StoredDocument) override { co_return; }
    concurrency::Task<void> moveEdits(storage::StoredDocument, storage::StoredDocument) override { co_return; }
};

// A library home of the screenshot's own, with a store the review can save into.
storage::DocumentStore& fixtureStore()
{
    static QTemporaryDir home;
    static const bool set = [] {
        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
        return true;
    }();
    (void)set;
    static storage::QpdfPageCounter pages;
    static NoSidecars edits;
    static storage::DocumentStore store(storage::FileStore::fromEnvironment(), pages, edits);
    return store;
}

void useStyle(const char* scheme)
{
    design::Theme::setPreviewStyleForNewThemes(QLatin1String(scheme) == QLatin1String("dark")
                                                   ? design::InterfaceStyle::dark
                                                   : design::InterfaceStyle::light);
}

camera::CaptureSessionModel* session(FixtureContext& context, capture::CaptureMode mode, int pages)
{
    fixtureStore();
    auto* s = new camera::CaptureSessionModel(&context.owner);
    s->setMode(mode);
    std::vector<Bytes> photos;
    for (int i = 0; i < pages; ++i)
        photos.push_back(pagePhoto(i));
    concurrency::syncWait(s->addPages(std::move(photos)));
    return s;
}

camera::DocumentReviewModel* review(FixtureContext& context, camera::CaptureSessionModel& s)
{
    auto* model = new camera::DocumentReviewModel(s, camera::DocumentReviewModel::PageSource::camera, {},
                                                  {fixtureStore(), nullptr, nullptr, {}, {}, {}, {}}, &context.owner);
    concurrency::MainExecutor::shared().runUntil(
        [model] { return model->previewedFilters().size() == camera::kReviewFilters.size(); },
        std::chrono::seconds(30));
    return model;
}

void hand(FixtureContext& context, const char* property, QObject* model)
{
    context.properties.insert(QString::fromLatin1(property), QVariant::fromValue<QObject*>(model));
}

}  // namespace

void addCaptureFixtures(FixtureRegistry& fixtures)
{
    using capture::CaptureMode;
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        // Component Quillo.Camera.DocumentReviewScreen.
        fixtures.add(QStringLiteral("capture-review-1-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            hand(c, "review", review(c, *session(c, CaptureMode::scan, 1)));
        });
        fixtures.add(QStringLiteral("capture-review-3-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            auto* model = review(c, *session(c, CaptureMode::scan, 3));
            model->setCurrentIndex(1);
            concurrency::MainExecutor::shared().runUntil(
                [model] { return model->previewedFilters().size() == camera::kReviewFilters.size(); },
                std::chrono::seconds(30));
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-review-comparing-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            auto* model = review(c, *session(c, CaptureMode::scan, 2));
            model->setComparing(true);
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-review-busy-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            auto* ses = session(c, CaptureMode::scan, 2);
            auto* model = review(c, *ses);
            // A finish that has begun: the overlay stays while the picture is taken.
            concurrency::detach(
                [](camera::CaptureSessionModel* target) -> concurrency::Task<void> {
                    co_await target->finish("Busy");
                }(ses),
                &concurrency::MainExecutor::shared());
            concurrency::MainExecutor::shared().runUntil([ses] { return ses->isWorking(); }, std::chrono::seconds(5));
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-review-text-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            auto* model = review(c, *session(c, CaptureMode::scan, 1));
            concurrency::syncWait(model->readingPageText());
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-results-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            auto* ses = session(c, CaptureMode::qrCode, 1);
            ses->setScannedCode(std::string("https://example.org/menu?table=12"));
            auto* model = review(c, *ses);
            concurrency::syncWait(model->saving());
            hand(c, "review", model);
        });
        // Component Quillo.Camera.ManualCropScreen, a corner held down.
        fixtures.add(QStringLiteral("capture-crop-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            auto* crop = new camera::ManualCropModel(pagePhoto(0), std::nullopt, std::nullopt, {},
                                                     capture::DocumentDetector::shared(), &c.owner);
            concurrency::syncWait(crop->prepareCorners());
            crop->dragCorner(0, {30, 40}, {300, 400});
            hand(c, "crop", crop);
        });
        // Component Quillo.Camera.CardSheetReviewScreen.
        fixtures.add(QStringLiteral("capture-card-%1").arg(s), [scheme](FixtureContext& c) {
            useStyle(scheme);
            fixtureStore();
            auto* card = new camera::CardSheetReviewModel(capture::CardTemplate::idCard, {pagePhoto(0), pagePhoto(2)},
                                                          {}, camera::CaptureServices::shared(), {}, &c.owner);
            concurrency::syncWait(card->refresh());
            hand(c, "card", card);
        });
        // Component Quillo.Camera.CodeResultSheet, one per kind.
        const std::pair<const char*, const char*> codes[] = {
            {"link", "https://example.org/menu?table=12"},
            {"wifi", "WIFI:T:WPA;S:Harbour Guest;P:tide-2026;;"},
            {"phone", "tel:+44 20 7946 0958"},
            {"email", "mailto:desk@example.org?subject=Hello"},
            {"contact", "BEGIN:VCARD\nVERSION:3.0\nFN:Ana Lima\nEND:VCARD"},
            {"text", "Locker 14 · level 2"},
        };
        for (const auto& [kind, payload] : codes) {
            fixtures.add(QStringLiteral("capture-code-%1-%2").arg(QLatin1String(kind), s),
                         [scheme, payload = std::string(payload)](FixtureContext& c) {
                             useStyle(scheme);
                             hand(c, "code", new camera::CodeResultModel(payload, "org.iso.QRCode", {}, false, &c.owner));
                         });
        }
        // Component Quillo.Camera.CaptureReviewScreen at its stages.
        for (const char* stage : {"preparing", "empty", "placeholder"}) {
            fixtures.add(QStringLiteral("capture-router-%1-%2").arg(QLatin1String(stage), s),
                         [scheme, stage = std::string(stage)](FixtureContext& c) {
                             useStyle(scheme);
                             auto* ses = session(c, stage == "placeholder" ? CaptureMode::idPhoto : CaptureMode::qrCode, 0);
                             auto* router = new camera::CaptureReviewRouter(
                                 *ses, {}, {fixtureStore(), nullptr, nullptr, {}, {}, {}, {}}, {}, true, &c.owner);
                             if (stage == "empty")
                                 concurrency::syncWait(router->prepare());
                             hand(c, "router", router);
                         });
        }
    }
}

}  // namespace quillo::app
