/*
 * Registers the translation screens as screenshot fixtures, running the app's own models over an
 * engine with scripted answers. Live fixtures feed recognised text to the model under a virtual
 * clock; document fixtures write a small PDF and run the main executor until the wanted phase is
 * reached. The models belong to the fixture's context, while engines, defaults and temporary
 * folders sit in function-local statics that later fixtures reuse. A fixture therefore sets again
 * whatever an earlier one may have changed, such as the target language or whether the engine
 * holds.
 */
#include "quillo/app/TranslateFixtures.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/design/Theme.h"
#include "platform/graphics/Canvas.h"
#include "quillo/app/AppShell.h"
#include "quillo/app/ScreenshotFixtures.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/FileStore.h"
#include "quillo/translate/DocumentTranslation.h"
#include "quillo/translate/LiveTranslation.h"

#include <QTemporaryDir>

#include <map>

namespace quillo::app {

namespace {

// Never resumes: holds a screen in the state before the answer.
struct Forever {
    bool await_ready() const noexcept { return false; }
    // The handle is dropped, so nothing can resume the coroutine; its frame goes only when its
    // owner destroys it.
    void await_suspend(std::coroutine_handle<>) const noexcept { }
    void await_resume() const noexcept { }
};

// Answers by target language and text; a text it lacks comes back as it is.
using PhraseBook = std::map<std::pair<std::string, std::string>, std::string>;

// A machine whose pairs are all installed and whose sessions answer from a
// phrase book, so the pictures do not depend on what is installed; while it
// `holds`, batches are never answered.
class PhraseBookEngine final : public translation::TranslationEngine {
public:
    PhraseBookEngine(std::vector<std::string> languages, PhraseBook book)
        : m_languages(std::move(languages)), m_book(std::move(book))
    {
    }

    bool holds = false;

    std::vector<std::string> supportedLanguages() const override { return m_languages; }
    translation::PairStatus status(const std::string&, const std::string&) const override
    {
        return translation::PairStatus::installed;
    }
    std::shared_ptr<translation::TranslationSession> makeSession(const translation::TranslationConfiguration& c) override
    {
        // The session gets a copy of `holds`, so a later change affects only sessions made after
        // it. The book is passed by reference, so the engine must outlive its sessions.
        return std::make_shared<Session>(c.target, m_book, holds);
    }

private:
    class Session final : public translation::TranslationSession {
    public:
        Session(std::string target, const PhraseBook& book, bool holds)
            : m_target(std::move(target)), m_book(book), m_holds(holds)
        {
        }
        concurrency::Task<void> prepareTranslation() override { co_return; }
        concurrency::Task<std::vector<translation::TranslationResponse>> translations(
            std::vector<translation::TranslationRequest> requests) override
        {
            // Only the batch call waits; translate() answers even while the engine holds.
            if (m_holds)
                co_await Forever{};
            std::vector<translation::TranslationResponse> out;
            // Answers keep the order of the requests, and each carries its request's identifier so
            // the caller can match them.
            for (auto& r : requests)
                out.push_back({r.sourceText, answer(r.sourceText), r.clientIdentifier});
            co_return out;
        }
        concurrency::Task<translation::TranslationResponse> translate(std::string text) override
        {
            co_return translation::TranslationResponse{text, answer(text), std::nullopt};
        }

    private:
        std::string answer(const std::string& text) const
        {
            // Both the target and the exact text must match. "No fumar" gives "No smoking" for
            // "en", but stays Spanish for "fr", which has no entries.
            const auto found = m_book.find({m_target, text});
            return found == m_book.end() ? text : found->second;
        }
        std::string m_target;
        const PhraseBook& m_book;
        bool m_holds;
    };

    std::vector<std::string> m_languages;
    PhraseBook m_book;
};

// Declaration order counts: the defaults file lies inside `home` and the catalogue refers to
// `engine`, so each must be built first, and is destroyed last.
struct LiveSetup {
    QTemporaryDir home;
    foundation::UserDefaults defaults{std::filesystem::path(home.path().toStdString()) / "defaults.json"};
    concurrency::VirtualClock clock;
    PhraseBookEngine engine{{"en", "es", "fr", "de", "ar", "it", "pt", "nl", "ca", "eu"},
                            {
                                {{"en", "Salida de emergencia"}, "Emergency exit"},
                                {{"en", "Andén 3"}, "Platform 3"},
                                {{"en", "No fumar"}, "No smoking"},
                                {{"ar", "Salida de emergencia"}, "مخرج الطوارئ"},
                                {{"ar", "Andén 3"}, "الرصيف 3"},
                                {{"ar", "No fumar"}, "ممنوع التدخين"},
                            }};
    translate::TranslationCatalogue catalogue{engine};
};

LiveSetup& liveSetup()
{
    // Built on first use and shared by the live fixtures, so the clock's time and the stored
    // defaults carry over from one to the next. Being static, it also outlives the models that
    // refer to it.
    static LiveSetup setup;
    return setup;
}

// Lets the main executor run what the model posted to it.
concurrency::Task<void> settle()
{
    // Each round leaves the main executor and comes back, which gives waiting jobs a turn. Four
    // rounds allow for jobs that post further jobs a few levels deep; a longer chain would need
    // more.
    for (int i = 0; i < 4; ++i) {
        co_await concurrency::on(concurrency::ThreadPool::shared());
        co_await concurrency::on(concurrency::MainExecutor::shared());
    }
}

translate::LiveTranslation* liveTranslation(FixtureContext& context, const char* target, bool translated)
{
    auto& setup = liveSetup();
    // The languages are loaded before the model is made, so it starts with a filled catalogue.
    concurrency::syncWait(setup.catalogue.load());
    // The context's owner is the parent and deletes the model.
    auto* live = new translate::LiveTranslation(setup.catalogue, setup.defaults, setup.clock, &context.owner);
    // The source is fixed to Spanish, so the result does not rest on detecting a language from
    // three short phrases. The configuration is refreshed only once source and target are both in
    // place.
    live->model().setSource(translate::TranslationSource::fixedTo({"es"}));
    live->chooseTarget(QString::fromLatin1(target));
    live->model().refreshConfiguration();
    if (translated) {
        // The texts must equal the phrase book's keys to the letter, accents included, or the
        // overlay would show them untranslated.
        const std::vector<capture::LiveTextItem> items{
            {"a", "Salida de emergencia", {40, 120, 220, 34}},
            {"b", "Andén 3", {90, 260, 120, 40}},
            {"c", "No fumar", {130, 400, 110, 12}},
        };
        live->model().ingest(items);
        // The same lines are given twice with a virtual second between, so the model sees text
        // that has stayed still, without any real waiting.
        setup.clock.advance(std::chrono::seconds(1));
        live->model().ingest(items);
    }
    // Runs what the calls above posted, so the picture is taken after the answers are in.
    concurrency::syncWait(settle());
    return live;
}

// A finder that never answers: the screen stays on "Reading the page…".
class StalledFinder final : public pdf::PageTextLines {
public:
    concurrency::Task<std::vector<pdf::FoundTextLine>> lines(std::filesystem::path, std::int64_t,
                                                             std::optional<std::string>) override
    {
        co_await Forever{};
        co_return std::vector<pdf::FoundTextLine>{};
    }
};

// Writes two A4 pages, in points. With `numbersOnly` the first holds nothing but digits, which
// leaves nothing to translate and brings about the failed state.
void writeLease(const std::filesystem::path& file, bool numbersOnly)
{
    graphics::PDFContext context(file);
    auto& canvas = context.beginPage({595, 842});
    graphics::TextStyle title;
    title.font.size = 24;
    graphics::TextStyle body;
    body.font.size = 14;
    if (numbersOnly) {
        canvas.drawText("12 345 678", body, {60, 80, 300, 30});
    } else {
        // These three strings are also the keys of DocumentSetup's phrase book; a change here
        // needs the same change there.
        canvas.drawText("Rental agreement", title, {60, 70, 400, 40});
        canvas.drawText("The tenant pays the rent before the fifth day of every month.", body, {60, 140, 440, 50});
        canvas.drawText("The flat has two rooms, a small balcony and a new kitchen.", body, {60, 220, 440, 50});
    }
    // The second page stays blank; it is there to match the page count of 2 that
    // documentTranslation gives the document.
    context.beginPage({595, 842});
    context.finish();
}

// The screen's states, from the lease in a library home of its own.
struct DocumentSetup {
    // Serves as the library's home as well as the place of the defaults file, and so comes before
    // `defaults`.
    QTemporaryDir home;
    foundation::UserDefaults defaults{std::filesystem::path(home.path().toStdString()) / "defaults.json"};
    PhraseBookEngine engine{
        {"en", "es", "fr", "de", "ar"},
        {
            {{"es", "Rental agreement"}, "Contrato de alquiler"},
            {{"es", "The tenant pays the rent before the fifth day of every month."},
             "El inquilino paga el alquiler antes del quinto día de cada mes."},
            {{"es", "The flat has two rooms, a small balcony and a new kitchen."},
             "El piso tiene dos habitaciones, un pequeño balcón y una cocina nueva."},
            {{"ar", "Rental agreement"}, "عقد الإيجار"},
            {{"ar", "The tenant pays the rent before the fifth day of every month."},
             "يدفع المستأجر الإيجار قبل اليوم الخامس من كل شهر."},
            {{"ar", "The flat has two rooms, a small balcony and a new kitchen."},
             "تتكون الشقة من غرفتين وشرفة صغيرة ومطبخ جديد."},
        }};
    translate::TranslationCatalogue catalogue{engine};
    StalledFinder stalled;
};

translate::DocumentTranslation* documentTranslation(FixtureContext& context, const QString& state)
{
    static DocumentSetup setup;
    // Set before the services and the file store are first used below, so that the library is
    // found in the temporary folder and not in the user's own.
    qputenv("QUILLO_HOME", setup.home.path().toLocal8Bit());
    static AppServices services;
    // Made once and never deleted, so its services stay usable for later fixtures and no teardown
    // order at exit has to be kept.
    static AppShell* shell = new AppShell(services);
    const auto s = shell->toolFlowServices();
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    const bool failed = state == QLatin1String("failed");
    // The failing document has a name of its own, so its digits do not overwrite the lease that
    // other states read.
    const std::string name = failed ? "Receipt" : "Lease";
    writeLease(documents / (name + ".pdf"), failed);
    storage::StoredDocument document;
    document.relativePath = name + ".pdf";
    document.name = name;
    document.pageCount = 2;
    const bool arabic = state == QLatin1String("editor-ar");
    // Written on each call because the defaults are shared: after "editor-ar" the next fixture
    // would otherwise still translate into Arabic.
    setup.defaults.set(translate::TranslateModel::targetKey, arabic ? "ar" : "es");
    setup.defaults.set(translate::TranslateModel::targetChosenKey, true);
    // Assigned for all states, not just switched on for one; left true by "translating", it would
    // keep a later "ready" from ever being reached. It must precede the making of the session.
    setup.engine.holds = state == QLatin1String("translating");
    // The cast gives both branches one type, as neither finder converts to the other. Only
    // "reading" is stalled; "reading-sheet" needs a page that has been read.
    pdf::PageTextLines& finder = state == QLatin1String("reading") ? static_cast<pdf::PageTextLines&>(setup.stalled)
                                                                   : pdf::PageTextFinder::shared();
    translate::TranslateModel::Services model{s.engine, finder, s.store, setup.catalogue, setup.defaults, {}};
    kit::ArrivalScreen::Services arrival{s.store, s.engine, nullptr, nullptr, nullptr, {}, {}};
    auto* translation =
        new translate::DocumentTranslation(document, {model, setup.engine, arrival, {}}, &context.owner);
    translation->appear();
    auto& main = concurrency::MainExecutor::shared();
    main.runUntil(
        [&] {
            using Kind = translate::TranslatePhase::Kind;
            // "reading" and "translating" are phases the model would pass through, and it stays
            // there because the finder or the engine never answers. The other states wait for an
            // end, and a failure counts as one, so an unexpected failure shows in the picture
            // instead of using up the 30 seconds.
            const Kind phase = translation->model().phase().kind;
            if (state == QLatin1String("reading"))
                return phase == Kind::reading;
            if (state == QLatin1String("translating"))
                return phase == Kind::translating;
            return phase == Kind::ready || phase == Kind::failed;
        },
        std::chrono::seconds(30));
    // The pictures of the first pages too.
    main.runUntil([&] { return !translation->pageImage(0, 0).isEmpty(); }, std::chrono::seconds(30));
    // Limited to the states that show the translated page. "reading" and "translating" never get a
    // preview, so waiting for one there would last the full 30 seconds.
    if (state == QLatin1String("ready") || state.startsWith(QLatin1String("picker"))
        || state == QLatin1String("reading-sheet") || state == QLatin1String("holding"))
        main.runUntil([&] { return translation->model().previews().contains(0); }, std::chrono::seconds(30));
    if (state == QLatin1String("holding"))
        translation->holdMoved();
    if (state.startsWith(QLatin1String("editor")) && !translation->model().translatableBlocks().empty())
        translation->blockEditor()->open(QString::fromStdString(translation->model().translatableBlocks()[1].id.text()));
    return translation;
}

}  // namespace

void addTranslateFixtures(FixtureRegistry& fixtures)
{
    // Each scheme gives ten screens, one sheet and two overlays, so 26 fixtures in all, with names
    // such as "translate-screen-editor-ar-dark". Only the names are made here; models and files
    // are made when a fixture runs.
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        // Component Quillo.Translate.TranslateScreen in each of its states.
        for (const char* state : {"reading", "translating", "failed", "ready", "holding", "picker-source",
                                  "picker-target", "editor", "editor-ar", "reading-sheet"}) {
            const QString st = QString::fromLatin1(state);
            // The strings are captured by value, since the loop's own are gone by the time the
            // fixture runs.
            fixtures.add(QStringLiteral("translate-screen-%1-%2").arg(st, s), [s, st](FixtureContext& context) {
                usePreviewStyle(s);
                context.properties.insert(QStringLiteral("translation"),
                                          QVariant::fromValue<QObject*>(documentTranslation(context, st)));
                // The prefix covers both pickers; they differ only in `pickingSource`, which is
                // true for "picker-source" and false for "picker-target".
                if (st.startsWith(QLatin1String("picker"))) {
                    context.properties.insert(QStringLiteral("showsLanguages"), true);
                    context.properties.insert(QStringLiteral("pickingSource"), st == QLatin1String("picker-source"));
                }
                if (st == QLatin1String("reading-sheet"))
                    context.properties.insert(QStringLiteral("showsReading"), true);
            });
        }
        // Component Quillo.Translate.LiveLanguageSheet.
        fixtures.add(QStringLiteral("translate-sheet-%1").arg(s), [s](FixtureContext& context) {
            usePreviewStyle(s);
            // No text is fed in, since the sheet needs only the languages and the choice; that the
            // phrase book has nothing for "fr" therefore does not matter.
            context.properties.insert(QStringLiteral("model"),
                                      QVariant::fromValue<QObject*>(liveTranslation(context, "fr", false)));
        });
        // Component Quillo.Translate.LiveTranslateOverlay, into English and Arabic.
        for (const char* target : {"en", "ar"}) {
            // `target` is captured as a bare pointer, which stays valid because it points to a
            // string literal.
            fixtures.add(QStringLiteral("translate-overlay-%1-%2").arg(QLatin1String(target), s),
                         [s, target](FixtureContext& context) {
                             usePreviewStyle(s);
                             context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(
                                                                                   liveTranslation(context, target, true)));
                         });
        }
    }
}

}  // namespace quillo::app
