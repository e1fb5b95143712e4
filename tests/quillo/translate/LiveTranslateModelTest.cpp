/*
 * Drives the live translation model as a camera screen would, with a fake engine, a virtual clock
 * and the shared main executor. Recognised texts enter through ingest(), wait until they have been
 * seen for more than a quarter second, and then go in batches to the session being served by
 * run(). Answers land in translations(), and a batch that fails is retried text by text before a
 * failure is shown. A new source or target changes the configuration, which needs a newly served
 * session. Time moves only through the clock, and work runs when the executor is drained.
 */
#include "quillo/translate/LiveTranslateModel.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/translation/FakeTranslation.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::translate {
namespace {

using namespace std::chrono_literals;
using capture::LiveTextItem;
using translation::PairStatus;

// All items share one rectangle; the tests tell them apart by identifier and text alone.
LiveTextItem item(std::string id, std::string text) { return {std::move(id), std::move(text), {0, 0, 100, 20}}; }

class LiveTranslateModelTest : public test::HomeTest {
protected:
    LiveTranslateModelTest()
    {
        // Failure messages are compared with English language names such as "French to English".
        // The members, model included, are already built when this body runs, so the setting
        // reaches only what is read from the environment afterwards.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        engine.languages = {"en", "es", "fr", "ar"};
        model.onChange = [this](LiveTranslateModel::Property p) { changes.push_back(p); };
    }
    ~LiveTranslateModelTest() override
    {
        // Cancelled tasks still have to run to their end while the model and the engine exist,
        // which is why the executor is drained here. It is shared by the whole process, so
        // leftovers would otherwise run in a later test.
        scope.cancelAll();
        main.runUntilIdle();
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // Starts serving a session of the current configuration, as the camera
    // screen's translation task does.
    void serve()
    {
        // Inside a helper a failed ASSERT ends the helper only; the calling test goes on.
        ASSERT_TRUE(model.configuration());
        // The session is fixed to the configuration of this moment, so a test has to call serve()
        // again after changing the source or target.
        scope.spawn(model.run(engine.makeSession(*model.configuration())), &main);
        main.runUntilIdle();
    }
    // Stands for one camera frame: the list is everything in view now. Draining the executor
    // afterwards makes the effects visible to the next line.
    void report(std::vector<LiveTextItem> items)
    {
        model.ingest(std::move(items));
        main.runUntilIdle();
    }
    std::size_t count(LiveTranslateModel::Property p) const { return std::count(changes.begin(), changes.end(), p); }

    concurrency::MainExecutor& main = concurrency::MainExecutor::shared();
    concurrency::VirtualClock clock;
    foundation::UserDefaults defaults{home() / "defaults.json"};
    // The order down to scope follows use: the catalogue needs the engine and the model needs the
    // catalogue, defaults and clock. The scope comes after them, so it is destroyed before them.
    translation::test::FakeTranslationEngine engine;
    TranslationCatalogue catalogue{engine};
    LiveTranslateModel model{catalogue, defaults, clock, [this] { ++usage; }};
    concurrency::TaskScope scope;
    std::vector<LiveTranslateModel::Property> changes;
    int usage = 0;
};

TEST_F(LiveTranslateModelTest, textsSettleThenGoInBatchesOfTwelve)
{
    // A fixed source keeps language recognition out of this test; invented texts like "t100" would
    // give it nothing reliable.
    model.setSource(TranslationSource::fixedTo({"fr"}));
    model.refreshConfiguration();
    serve();
    EXPECT_TRUE(model.isReady());

    std::vector<LiveTextItem> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.push_back(item("id" + std::to_string(i), "t" + std::to_string(100 + i)));
    thirty.push_back(item("dup", "t100"));  // the same text twice: sent once, both shown
    thirty.push_back(item("one", "x"));     // one character: never sent
    thirty.push_back(item("two", "ok"));    // two: sent
    // Holds the engine's answers back until opened, so the queue behind the first batch can be
    // looked at.
    engine.gate = std::make_shared<translation::test::Gate>();
    report(thirty);
    EXPECT_TRUE(engine.batches.empty());  // first seen just now
    clock.advance(250ms);
    report(thirty);
    EXPECT_TRUE(engine.batches.empty());  // not more than a quarter second yet
    // Now 251 ms since the first sight. At exactly 250 ms nothing went out, so the limit is
    // strict.
    clock.advance(1ms);
    report(thirty);
    ASSERT_EQ(engine.batches.size(), 1u);
    EXPECT_EQ(engine.batches[0].size(), 12u);
    report(thirty);  // the first batch is still in the session: the next queues
    report(thirty);
    // Texts waiting in the queue count too, though just twelve are in the session. Of 33 items,
    // the second "t100" and the single "x" add nothing: 33 - 2 = 31.
    EXPECT_EQ(model.inFlight().size(), 31u);  // 30 distinct and "ok"
    engine.gate->open();
    main.runUntilIdle();
    std::size_t sent = 0;
    std::set<std::string> distinct;
    for (const auto& b : engine.batches) {
        EXPECT_LE(b.size(), 12u);
        sent += b.size();
        distinct.insert(b.begin(), b.end());
    }
    // As many sent as distinct means that no text went twice. With a limit of twelve, 31 texts
    // need three batches, for example 12 + 12 + 7.
    EXPECT_EQ(sent, 31u);
    EXPECT_EQ(distinct.size(), 31u);
    EXPECT_FALSE(distinct.contains("x"));
    // The fake engine answers with the target code in front of the text, which shows what a
    // translation was made for.
    EXPECT_EQ(model.translations().at("t100"), "en:t100");
    EXPECT_TRUE(model.inFlight().empty());
    // The usage callback runs once per batch, not once per text or frame.
    EXPECT_EQ(usage, 3);

    // Translated texts are not sent again, even after leaving the view.
    report({});
    clock.advance(1s);
    report(thirty);
    EXPECT_EQ(engine.batches.size(), 3u);
}

TEST_F(LiveTranslateModelTest, nothingIsSentIntoTheSourceLanguage)
{
    struct Case {
        const char* name;
        TranslationSource source;
    };
    for (const auto& c : {Case{"recognised as the target", TranslationSource::automatic()},
                          Case{"fixed to the target", TranslationSource::fixedTo({"en"})}}) {
        SCOPED_TRACE(c.name);
        // Engine and model are shared by both cases, so batches of an earlier one must not count.
        engine.batches.clear();
        model.setSource(c.source);
        model.refreshConfiguration();
        serve();
        const std::vector<LiveTextItem> english{item("a", "The weather is lovely today in the city centre")};
        report(english);
        // Far beyond the settling time, so an empty batch list can't be explained by texts that
        // are still waiting.
        clock.advance(3s);
        report(english);
        EXPECT_TRUE(engine.batches.empty());
    }
    EXPECT_EQ(model.detected(), TranslationLanguage{"en"});
}

TEST_F(LiveTranslateModelTest, recognitionRestartsTheSessionAtMostEveryTwoSeconds)
{
    model.refreshConfiguration();
    EXPECT_EQ(model.configuration()->source, std::nullopt);  // automatic, nothing recognised yet
    serve();
    // "ok" is long enough to be sent but too short for recognition, so it goes out while the
    // source is still open.
    report({item("a", "ok")});
    clock.advance(300ms);
    report({item("a", "ok")});
    ASSERT_EQ(engine.sessions.size(), 1u);
    EXPECT_EQ(engine.batches.size(), 1u);  // sent without a source
    clock.advance(10s);
    report({item("a", "El perro come la comida en la cocina de la casa grande")});
    EXPECT_EQ(model.detected(), TranslationLanguage{"es"});
    EXPECT_EQ(model.configuration()->source, "es");
    const auto at = model.lastDetection();
    clock.advance(1s);
    report({item("b", "Le chien mange la nourriture dans la cuisine de la grande maison")});
    EXPECT_EQ(model.detected(), TranslationLanguage{"es"});  // within 2 s: dropped
    // A dropped attempt must not move the time of the last detection. If it did, the next report
    // would come only 1.5 s after it and be dropped too; counted from the Spanish detection it is
    // 1 + 1.5 = 2.5 s.
    EXPECT_EQ(model.lastDetection(), at);
    clock.advance(1500ms);
    report({item("b", "Le chien mange la nourriture dans la cuisine de la grande maison")});
    EXPECT_EQ(model.detected(), TranslationLanguage{"fr"});
    // Two-character texts take no part in recognition.
    clock.advance(3s);
    // Three seconds have passed, so it is the length of the texts and not the time limit that
    // leaves the language at French.
    report({item("c", "ok"), item("d", "no")});
    EXPECT_EQ(model.detected(), TranslationLanguage{"fr"});
}

TEST_F(LiveTranslateModelTest, aNewTargetEmptiesTheTranslationsAndSendsAgain)
{
    model.refreshConfiguration();
    serve();
    const std::vector<LiveTextItem> items{item("a", "hello there")};
    report(items);
    clock.advance(300ms);
    report(items);
    ASSERT_EQ(model.translations().at("hello there"), "en:hello there");

    changes.clear();
    // Setting the same target again must neither notify nor empty the translations.
    model.setTarget({"en"});  // the current target: nothing
    EXPECT_TRUE(changes.empty());

    model.setTarget({"fr"});
    EXPECT_TRUE(model.translations().empty());
    EXPECT_EQ(model.configuration()->target, "fr");
    EXPECT_EQ(defaults.getString("translate.target", ""), "fr");
    // This flag records a choice by the user, apart from the target itself; a target that was
    // merely followed doesn't set it.
    EXPECT_TRUE(defaults.getBool("translate.targetChosen", false));
    serve();  // the task starts a new session for the new configuration
    // No new report and no clock step were needed: the text still in view goes out again as soon
    // as a session for the new target is served.
    EXPECT_EQ(model.translations().at("hello there"), "fr:hello there");

    // A fresh model starts from the remembered target.
    LiveTranslateModel again{catalogue, defaults, clock};
    EXPECT_EQ(again.target().code, "fr");
}

TEST_F(LiveTranslateModelTest, theTargetFollowsTheRecognisedLanguageAsInDocumentsUntilTheUserChooses)
{
    // English has a pair into Spanish only, Spanish one into French only.
    engine.statuses = {{{"en", "es"}, PairStatus::installed}, {{"es", "fr"}, PairStatus::installed}};
    // Follows once and finishes, so a test repeats it after each recognition to see the new
    // default.
    const auto follow = [&] {
        scope.spawn(model.followDefaultTarget(), &main);
        main.runUntilIdle();
    };
    model.refreshConfiguration();
    follow();
    EXPECT_EQ(model.target().code, "en") << "nothing recognised yet: the usual default";

    report({item("a", "The weather is lovely today in the city centre")});
    ASSERT_EQ(model.detected(), TranslationLanguage{"en"});
    follow();
    EXPECT_EQ(model.target().code, "es") << "never English into English";
    EXPECT_EQ(model.configuration()->source, "en");
    EXPECT_EQ(model.configuration()->target, "es");
    EXPECT_FALSE(defaults.contains("translate.targetChosen")) << "a followed target is no choice";

    // Passes the two-second limit on recognition, without which the Spanish text would be ignored.
    clock.advance(3s);
    report({item("b", "El perro come la comida en la cocina de la casa grande")});
    ASSERT_EQ(model.detected(), TranslationLanguage{"es"});
    follow();
    EXPECT_EQ(model.target().code, "fr");

    // Once chosen, the target stays whatever is read.
    model.setTarget({"ar"});
    clock.advance(3s);
    report({item("c", "The weather is lovely today in the city centre")});
    follow();
    EXPECT_EQ(model.target().code, "ar");
}

TEST_F(LiveTranslateModelTest, aBatchAnsweredAfterTheTargetChangedIsDropped)
{
    model.refreshConfiguration();
    serve();
    engine.gate = std::make_shared<translation::test::Gate>();
    const std::vector<LiveTextItem> items{item("a", "hello there")};
    report(items);
    clock.advance(300ms);
    report(items);
    // Makes sure the batch is held at the gate, or changing the target would test nothing.
    ASSERT_EQ(engine.batches.size(), 1u);
    model.setTarget({"fr"});
    engine.gate->open();  // the English batch answers now
    main.runUntilIdle();
    // Storing the late answer would show "en:hello there" under a French target. No session has
    // been served for French, so there is no entry at all.
    EXPECT_FALSE(model.translations().contains("hello there"));
}

TEST_F(LiveTranslateModelTest, responsesWithoutIdentifiersAndCancellation)
{
    // The answers come back without the identifiers sent along, and the translation must still be
    // matched to its text.
    engine.dropClientIdentifiers = true;
    model.refreshConfiguration();
    serve();
    report({item("a", "hello there")});
    clock.advance(300ms);
    report({item("a", "hello there")});
    EXPECT_EQ(model.translations().at("hello there"), "en:hello there");

    engine.batchError = std::make_exception_ptr(concurrency::CancellationError());
    report({item("b", "good morning")});
    clock.advance(300ms);
    report({item("b", "good morning")});
    // Cancellation is a normal end of serving and not a failure to show to the user.
    EXPECT_EQ(model.failure(), std::nullopt);
    EXPECT_TRUE(engine.singles.empty());  // serving ended: no fallback
}

TEST_F(LiveTranslateModelTest, aFailedBatchFallsBackToSingleTextsThenExplainsItself)
{
    struct Case {
        const char* name;
        TranslationSource source;
        // Empty leaves the engine without a status for the pair.
        std::optional<PairStatus> status;
        bool singlesFail;
        std::optional<std::string> failure;
    };
    // Single texts fail in all but the first case, and the message then depends on what is known:
    // no language recognised, or else the status of the pair. Only an installed pair shows the
    // engine's own error.
    const Case cases[] = {
        {"single texts rescue the batch", TranslationSource::fixedTo({"fr"}), PairStatus::installed, false,
         std::nullopt},
        {"nothing recognised", TranslationSource::automatic(), std::nullopt, true,
         "Couldn't tell what language this is. Pick it above instead of Auto."},
        {"pair not installed", TranslationSource::fixedTo({"fr"}), PairStatus::supported, true,
         "French to English needs installing. Add its translation pair with the system's package manager."},
        {"pair unknown", TranslationSource::fixedTo({"fr"}), PairStatus::unsupported, true,
         "This device can't translate French to English."},
        {"pair installed", TranslationSource::fixedTo({"fr"}), PairStatus::installed, true,
         "French to English failed: Translation stopped working."},
    };
    // Gives each case a new text. "texto 1" is translated in the first case and would not be sent
    // again in the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.statuses.clear();
        if (c.status)
            engine.statuses[{"fr", "en"}] = *c.status;
        engine.batchError =
            std::make_exception_ptr(translation::TranslationFailure(translation::TranslationError::engineFailed));
        // The first case clears this, so the batch fails while the single texts succeed.
        engine.singleError = c.singlesFail ? engine.batchError : std::nullopt;
        model.setSource(c.source);
        model.refreshConfiguration();
        serve();
        const std::vector<LiveTextItem> items{item("i", "texto " + std::to_string(++n))};
        report(items);
        clock.advance(300ms);
        report(items);
        EXPECT_EQ(model.failure(), c.failure);
        // Rescued or failed, the texts must leave the in-flight set once the attempt is over.
        EXPECT_EQ(model.inFlight().size(), 0u);
    }
}

}  // namespace
}  // namespace quillo::translate
