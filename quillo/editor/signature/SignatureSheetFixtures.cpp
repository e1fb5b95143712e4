/*
 * Builds named set-ups that put the signature sheet's model into a known state for a picture.
 * Nothing is built while the list is made: each entry pairs a name with a closure, and the work
 * happens when that closure is called. A closure sets the light or dark style, makes a model over
 * the shared fixture store, drives it through the same calls the sheet uses, and hands it over
 * under "model". The photo set-ups also depend on the model's asynchronous lift, which one holds
 * back and another waits out.
 */
#include "quillo/editor/signature/SignatureSheetFixtures.h"

#include "quillo/editor/signature/InkDrawingState.h"
#include "quillo/editor/signature/SignatureImageProvider.h"
#include "quillo/editor/signature/SignatureRendering.h"
#include "quillo/editor/signature/SignatureSheetModel.h"

#include "platform/concurrency/Spawn.h"
#include "quillo/design/Theme.h"
#include "quillo/storage/SignatureStore.h"

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <future>
#include <memory>

namespace quillo::signature {

namespace {

// A store in a home of the process's own, never the user's.
storage::SignatureStore& fixtureStore()
{
    // Built on first use and shared by the set-ups of one process. Statics are destroyed in
    // reverse order, so the store goes before the temporary directory beneath it is removed.
    static QTemporaryDir home;
    static const std::filesystem::path root(home.path().toStdString());
    static storage::SignatureStore store(storage::FileStore(
        storage::FileStore::Roots{root / "Documents", root / "workspace", root / "Caches", root / "Support", root / "Group"}));
    return store;
}

// A looping hand-written line across the card, in card points.
ink::Stroke scribble(double x0, double width, double phase, const graphics::Color& color)
{
    // 121 points with t running from 0 to 1. The sine added to x swings the pen back by up to 14
    // points, which closes the loops, while the tall wave fades from 34 points to 17 at the right
    // end. With x0 = 40 and phase 0 the line starts at (40, 120).
    ink::Stroke stroke{{ink::InkType::pen, color, kPenWidth}, {}};
    for (int i = 0; i <= 120; ++i) {
        const double t = i / 120.0;
        stroke.points.push_back({x0 + width * t + 14 * std::sin(t * 18 + phase),
                                 110 - 34 * std::sin(t * 9 + phase) * (1 - t * 0.5) + 10 * std::cos(t * 18 + phase)});
    }
    return stroke;
}

void useStyle(bool dark)
{
    design::Theme::setPreviewStyleForNewThemes(dark ? design::InterfaceStyle::dark : design::InterfaceStyle::light);
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A "photo" of dark writing on white paper: a typed name, written once.
std::filesystem::path samplePhoto()
{
    static QTemporaryDir folder;
    const auto photo = std::filesystem::path(folder.path().toStdString()) / "signature.png";
    // The folder is static, so a second call in the same process finds the file and skips the
    // rendering.
    if (!std::filesystem::exists(photo))
        writeFile(photo, *renderTypedSignature("Amelia Hart", ScriptFont::kaushanScript, graphics::Color::black()));
    return photo;
}

SignatureSheetModel* makeModel(QQmlEngine& engine, QObject& owner, SignatureSheetServices services)
{
    // The folder is read here because the next line moves `services` away.
    registerSignatureImageProvider(engine, services.store.folderURL());
    auto* model = new SignatureSheetModel(std::move(services), &owner);
    // Waits for the saved list, so that the strip is already filled when the sheet is first shown.
    concurrency::syncWait(model->reloadSaved());
    return model;
}

}  // namespace

std::vector<std::pair<QString, SheetFixture>> signatureSheetFixtures()
{
    std::vector<std::pair<QString, SheetFixture>> fixtures;
    // Each scheme adds five fixed set-ups and one for each script face. The closures capture
    // `dark` and `font` by value because they run after these loop variables are gone.
    for (const bool dark : {false, true}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        fixtures.emplace_back(QStringLiteral("signature-draw-%1").arg(scheme), [dark](QQmlEngine& engine, QObject& owner, QVariantMap& p) {
            useStyle(dark);
            auto* model = makeModel(engine, owner, {fixtureStore()});
            model->drawing().append(scribble(40, 150, 0, inkChoices()[0]));
            // Changes the ink the sheet shows as selected. The strokes take their colour from the
            // argument to scribble, so the first one keeps its own.
            model->selectInk(1);
            model->drawing().append(scribble(200, 110, 1.3, inkChoices()[1]));
            p.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
        });

        for (const auto font : kAllScriptFonts) {
            const QString name = QString::fromLatin1(rawValue(font));
            fixtures.emplace_back(QStringLiteral("signature-type-%1-%2").arg(name, scheme),
                                  [dark, font](QQmlEngine& engine, QObject& owner, QVariantMap& p) {
                                      useStyle(dark);
                                      auto* model = makeModel(engine, owner, {fixtureStore()});
                                      model->setMode(SignatureMode::type);
                                      model->setTyped(QStringLiteral("Amelia Hart"));
                                      model->setScript(font);
                                      model->selectInk(1);
                                      p.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                                  });
        }

        fixtures.emplace_back(QStringLiteral("signature-photo-empty-%1").arg(scheme),
                              [dark](QQmlEngine& engine, QObject& owner, QVariantMap& p) {
                                  useStyle(dark);
                                  auto* model = makeModel(engine, owner, {fixtureStore()});
                                  model->setMode(SignatureMode::photo);
                                  p.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                              });

        fixtures.emplace_back(QStringLiteral("signature-photo-lifting-%1").arg(scheme),
                              [dark](QQmlEngine& engine, QObject& owner, QVariantMap& p) {
                                  useStyle(dark);
                                  // The lift waits until the picture is taken and the
                                  // owner goes, so the spinner is what shows.
                                  auto release = std::make_shared<std::promise<void>>();
                                  // A shared future, because std::function needs a closure that
                                  // can be copied and a plain std::future cannot be.
                                  auto released = release->get_future().share();
                                  // QObject emits destroyed before it deletes its children, so the
                                  // waiting lift is let go before the model, a child of `owner`,
                                  // is torn down.
                                  QObject::connect(&owner, &QObject::destroyed, [release] { release->set_value(); });
                                  SignatureSheetServices services{fixtureStore()};
                                  // Runs on a pool thread, so the wait does not block the main
                                  // one. The empty result means that no lifted picture is ever
                                  // set.
                                  services.lift = [released](std::span<const std::uint8_t>, const graphics::Color&) {
                                      released.wait();
                                      return std::optional<std::vector<std::uint8_t>>();
                                  };
                                  auto* model = makeModel(engine, owner, std::move(services));
                                  model->setMode(SignatureMode::photo);
                                  // The lifting flag is set inside this call, before the task is
                                  // started, so the model is handed over already showing work in
                                  // progress.
                                  model->choosePhoto(samplePhoto());
                                  p.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                              });

        fixtures.emplace_back(QStringLiteral("signature-photo-%1").arg(scheme), [dark](QQmlEngine& engine, QObject& owner, QVariantMap& p) {
            useStyle(dark);
            auto* model = makeModel(engine, owner, {fixtureStore()});
            model->setMode(SignatureMode::photo);
            // Comes before the photo is chosen: with no photo yet it starts no lift, and the call
            // below then lifts once, in the third ink. The other way round would start two lifts.
            model->selectInk(2);
            model->choosePhoto(samplePhoto());
            // The lift finishes with a step on the main executor, so that executor has to be run
            // here; merely blocking this thread would leave the flag set.
            concurrency::MainExecutor::shared().runUntil([model] { return !model->isLifting(); });
            p.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
        });

        fixtures.emplace_back(QStringLiteral("signature-strip-%1").arg(scheme), [dark](QQmlEngine& engine, QObject& owner, QVariantMap& p) {
            useStyle(dark);
            auto& store = fixtureStore();
            // The store outlives a single set-up, so the cards are saved only into an empty one;
            // running the light and then the dark set-up does not double them.
            if (concurrency::syncWait(store.all()).empty()) {
                const std::pair<const char*, ScriptFont> names[] = {{"A. Hart", ScriptFont::dancingScript},
                                                                   {"Amelia", ScriptFont::lobsterTwo},
                                                                   {"AH", ScriptFont::kristi}};
                // Counts through the inks 0, 1 and 2, giving each of the three names a different
                // one.
                int ink = 0;
                for (const auto& [text, font] : names)
                    concurrency::syncWait(store.save(*renderTypedSignature(text, font, inkChoices()[ink++ % 3])));
            }
            // Made after the saves, because makeModel reads the store just once.
            auto* model = makeModel(engine, owner, {store});
            p.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
        });
    }
    return fixtures;
}

}  // namespace quillo::signature
