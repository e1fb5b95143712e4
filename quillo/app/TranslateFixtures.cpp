#include "quillo/app/TranslateFixtures.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/design/Theme.h"
#include "quillo/translate/LiveTranslation.h"

#include <QTemporaryDir>

#include <map>

namespace quillo::app {

namespace {

// A machine with a handful of pairs whose sessions answer from a phrase book,
// so the pictures do not depend on what is installed.
class PhraseBookEngine final : public translation::TranslationEngine {
public:
    std::vector<std::string> supportedLanguages() const override
    {
        return {"en", "es", "fr", "de", "ar", "it", "pt", "nl", "ca", "eu"};
    }
    translation::PairStatus status(const std::string&, const std::string&) const override
    {
        return translation::PairStatus::installed;
    }
    std::shared_ptr<translation::TranslationSession> makeSession(const translation::TranslationConfiguration& c) override
    {
        return std::make_shared<Session>(c.target);
    }

private:
    class Session final : public translation::TranslationSession {
    public:
        explicit Session(std::string target) : m_target(std::move(target)) { }
        concurrency::Task<void> prepareTranslation() override { co_return; }
        concurrency::Task<std::vector<translation::TranslationResponse>> translations(
            std::vector<translation::TranslationRequest> requests) override
        {
            std::vector<translation::TranslationResponse> out;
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
            static const std::map<std::pair<std::string, std::string>, std::string> book = {
                {{"en", "Salida de emergencia"}, "Emergency exit"},
                {{"en", "Andén 3"}, "Platform 3"},
                {{"en", "No fumar"}, "No smoking"},
                {{"ar", "Salida de emergencia"}, "مخرج الطوارئ"},
                {{"ar", "Andén 3"}, "الرصيف 3"},
                {{"ar", "No fumar"}, "ممنوع التدخين"},
            };
            const auto found = book.find({m_target, text});
            return found == book.end() ? text : found->second;
        }
        std::string m_target;
    };
};

struct LiveSetup {
    QTemporaryDir home;
    foundation::UserDefaults defaults{std::filesystem::path(home.path().toStdString()) / "defaults.json"};
    concurrency::VirtualClock clock;
    PhraseBookEngine engine;
    translate::TranslationCatalogue catalogue{engine};
};

LiveSetup& liveSetup()
{
    static LiveSetup setup;
    return setup;
}

// Lets the main executor run what the model posted to it.
concurrency::Task<void> settle()
{
    for (int i = 0; i < 4; ++i) {
        co_await concurrency::on(concurrency::ThreadPool::shared());
        co_await concurrency::on(concurrency::MainExecutor::shared());
    }
}

translate::LiveTranslation* liveTranslation(FixtureContext& context, const char* target, bool translated)
{
    auto& setup = liveSetup();
    concurrency::syncWait(setup.catalogue.load());
    auto* live = new translate::LiveTranslation(setup.catalogue, setup.defaults, setup.clock, &context.owner);
    live->model().setSource(translate::TranslationSource::fixedTo({"es"}));
    live->chooseTarget(QString::fromLatin1(target));
    live->model().refreshConfiguration();
    if (translated) {
        const std::vector<capture::LiveTextItem> items{
            {"a", "Salida de emergencia", {40, 120, 220, 34}},
            {"b", "Andén 3", {90, 260, 120, 40}},
            {"c", "No fumar", {130, 400, 110, 12}},
        };
        live->model().ingest(items);
        setup.clock.advance(std::chrono::seconds(1));
        live->model().ingest(items);
    }
    concurrency::syncWait(settle());
    return live;
}

void useStyle(const QString& scheme)
{
    design::Theme::setPreviewStyleForNewThemes(scheme == QLatin1String("dark") ? design::InterfaceStyle::dark
                                                                               : design::InterfaceStyle::light);
}

}  // namespace

void addTranslateFixtures(FixtureRegistry& fixtures)
{
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        // Component Quillo.Translate.LiveLanguageSheet.
        fixtures.add(QStringLiteral("translate-sheet-%1").arg(s), [s](FixtureContext& context) {
            useStyle(s);
            context.properties.insert(QStringLiteral("model"),
                                      QVariant::fromValue<QObject*>(liveTranslation(context, "fr", false)));
        });
        // Component Quillo.Translate.LiveTranslateOverlay, into English and Arabic.
        for (const char* target : {"en", "ar"}) {
            fixtures.add(QStringLiteral("translate-overlay-%1-%2").arg(QLatin1String(target), s),
                         [s, target](FixtureContext& context) {
                             useStyle(s);
                             context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(
                                                                                   liveTranslation(context, target, true)));
                         });
        }
    }
}

}  // namespace quillo::app
