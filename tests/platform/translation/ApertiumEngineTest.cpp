/*
 * Tests the Apertium engine on two levels, and the language recogniser on its own. With the real
 * English-Spanish pair installed, a batch of texts must give what the command line tool gives for
 * each text alone. The other engine tests write small mode files into the home folder, so that
 * pairs, command lines, the text encoding and failing pipelines can be checked without Apertium.
 * In those files the name gives the language pair and the content is the pipeline to run.
 */
#include "platform/translation/ApertiumEngine.h"

#include "platform/concurrency/Spawn.h"
#include "platform/translation/LanguageRecognizer.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::translation {
namespace {

using concurrency::syncWait;

bool haveEnglishSpanish() { return std::filesystem::exists("/usr/share/apertium/modes/eng-spa.mode"); }

// `apertium -u eng-spa` on the text alone, its output's final line break
// dropped (the tool adds one only when the text has one).
std::string reference(const std::string& text)
{
    // The process id in the name keeps test programs that run at the same time from overwriting
    // each other's input.
    const auto in = std::filesystem::temp_directory_path() / ("quillo-apertium-" + std::to_string(getpid()) + ".txt");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the tool reads it.
    std::ofstream(in, std::ios::binary) << text;
    // -u leaves out the marks that Apertium otherwise puts on unknown words.
    const auto result = test::runTool({"apertium", "-u", "eng-spa", in.string()});
    std::filesystem::remove(in);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST(ApertiumEngineTest, eachTextEqualsTheToolRunOnItAlone)
{
    if (!haveEnglishSpanish() || !test::haveTool("apertium"))
        GTEST_SKIP() << "apertium-eng-spa is not installed";
    ApertiumEngine engine;
    const std::vector<std::string> texts = {
        "The house is big",                  // words stay in their own text...
        "red cars",                          // ...and never move into the next one
        "The house is big. The red cars are fast.",
        "Mr. Smith went to Washington",
        "A test of [brackets], ^carets$, a/slash, \\back, @at, <angle> and {braces}",
        "line one\nline two",
        "Ümlaut café naïve résumé",
        "The end...",
        "Really?",
        "x",
    };
    const auto session = engine.makeSession({"en", "es"});
    syncWait(session->prepareTranslation());
    // Each text is its own client identifier, so an answer that lands at the wrong place in the
    // batch shows up in both fields.
    std::vector<TranslationRequest> requests;
    for (const auto& t : texts)
        requests.push_back({t, t});
    // The texts go in as one batch on purpose: words that wait for more context could otherwise
    // slip from one text into the next unnoticed.
    const auto responses = syncWait(session->translations(requests));
    ASSERT_EQ(responses.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(responses[i].sourceText, texts[i]);
        EXPECT_EQ(responses[i].clientIdentifier, texts[i]);
        EXPECT_EQ(responses[i].targetText, reference(texts[i]));
    }
    // A session without a source recognises it from the text.
    const auto automatic = engine.makeSession({std::nullopt, "es"});
    EXPECT_EQ(syncWait(automatic->translate("The house is big and the cars are red.")).targetText,
              reference("The house is big and the cars are red."));
    EXPECT_EQ(engine.status("en", "es"), PairStatus::installed);
    EXPECT_EQ(engine.status("es", "en"), PairStatus::installed);
}

class FakeModesTest : public test::HomeTest {
protected:
    void mode(const std::string& name, const std::string& content)
    {
        std::ofstream(home() / (name + ".mode")) << content;
    }
};

TEST_F(FakeModesTest, pairsAndLanguagesComeFromTheModeNames)
{
    mode("eng-cat_valencia", "cat");
    mode("eu-en", "cat");
    mode("hbs-eng", "cat");
    mode("eng-spa-morph", "cat");  // a single step of a pair, not a pair
    std::ofstream(home() / "README") << "not a mode";
    const ApertiumEngine engine(home());
    // The order counts too: it is that of first appearance with the file names sorted.
    // eng-cat_valencia gives en and ca, eu-en adds eu, and hbs-eng adds sh. Spanish is absent
    // because eng-spa-morph is no pair.
    EXPECT_EQ(engine.supportedLanguages(), (std::vector<std::string>{"en", "ca", "eu", "sh"}));
    struct Case {
        const char* source;
        const char* target;
        PairStatus status;
    };
    // Croatian, Bosnian and Serbian in Latin script are all served by the one hbs-eng mode, and
    // en-GB falls back to en. A pair works just in the direction its file name gives.
    const Case cases[] = {
        {"en", "ca", PairStatus::installed},   {"ca", "en", PairStatus::unsupported},  // one way only
        {"eu", "en", PairStatus::installed},   {"en", "eu", PairStatus::unsupported},
        {"hr", "en", PairStatus::installed},   {"sr-Latn", "en", PairStatus::installed},
        {"bs", "en", PairStatus::installed},   {"en-GB", "ca", PairStatus::installed},
        {"en", "es", PairStatus::unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "-" + c.target);
        EXPECT_EQ(engine.status(c.source, c.target), c.status);
    }
    // A folder that doesn't exist means no languages, not an exception.
    EXPECT_TRUE(ApertiumEngine(home() / "missing").supportedLanguages().empty());
}

TEST_F(FakeModesTest, modeProgramsRunWithoutAShellInNullFlushMode)
{
    // Quotes go but the blank inside them stays, $2 disappears and $1 becomes -n. Each program
    // gets -z directly after its name, and the third, which already has it, does not get a second
    // one.
    mode("eng-spa", "lt-proc '/a b/x.bin' | apertium-tagger -g $2 '/p/y.prob' | lt-proc -z $1 '/g.bin'\n");
    EXPECT_EQ(ApertiumEngine::pipelinePrograms(home() / "eng-spa.mode"),
              (std::vector<std::vector<std::string>>{{"lt-proc", "-z", "/a b/x.bin"},
                                                     {"apertium-tagger", "-z", "-g", "/p/y.prob"},
                                                     {"lt-proc", "-z", "-n", "/g.bin"}}));
    // Brackets in the text are escaped and the line break is wrapped in brackets of its own. Then
    // ".[]", a line break and a NUL end the record; the explicit length of 16 keeps that NUL in
    // the expected string. Decoding takes off just the added ending: of the two dots in "c..", the
    // text's own one stays.
    EXPECT_EQ(ApertiumEngine::encode("a [b]\nc"), std::string("a \\[b\\][\n]c.[]\n\0", 16));
    EXPECT_EQ(ApertiumEngine::decode("Un \\[b\\][\n]c..[]\n"), "Un [b]\nc.");
}

TEST_F(FakeModesTest, aPipelineThatFailsOrFallsSilentFailsItsTextAndStartsAgain)
{
    // GNU sed reads and writes NUL-ended records with -z and flushes with -u.
    mode("eng-spa", "sed -u 's/house/casa/g'");
    mode("eng-fra", "sed -u -n 's/x/y/'");  // never answers
    mode("eng-deu", "false");
    mode("eng-ita", "quillo-no-such-program");
    // Only the silent pipeline waits out its time-out: the others fail or
    // answer long before a generous one, however busy the machine is.
    ApertiumEngine impatient(home(), std::chrono::milliseconds(200));
    ApertiumEngine engine(home(), std::chrono::seconds(30));
    // Makes a new session for each call, so what carries over between calls, such as a running
    // pipeline, has to live in the engine.
    auto translate = [](ApertiumEngine& on, const char* target, const std::string& text) {
        return syncWait(on.makeSession({"en", target})->translate(text)).targetText;
    };
    // The brackets come back unchanged although they are escaped on the way through sed, and the
    // next line shows that a text with a line break still gets one whole answer.
    EXPECT_EQ(translate(engine, "es", "the house, the [house]"), "the casa, the [casa]");
    EXPECT_EQ(translate(engine, "es", "one house\ntwo houses"), "one casa\ntwo casas");

    // Gives the error code of a failed translation, or nothing when it succeeds. Another kind of
    // exception passes through and fails the test.
    auto errorOf = [&](ApertiumEngine& on, const char* target) -> std::optional<TranslationError> {
        try {
            translate(on, target, "text");
        } catch (const TranslationFailure& failure) {
            return failure.code;
        }
        return std::nullopt;
    };
    EXPECT_EQ(errorOf(impatient, "fr"), TranslationError::timedOut);
    EXPECT_EQ(errorOf(impatient, "fr"), TranslationError::timedOut);  // restarted, silent again
    // A program that exits at once and one that can't be started give the same error, while a
    // language without a mode file is refused as an unsupported pair.
    EXPECT_EQ(errorOf(engine, "de"), TranslationError::engineFailed);
    EXPECT_EQ(errorOf(engine, "it"), TranslationError::engineFailed);
    EXPECT_EQ(errorOf(engine, "pt"), TranslationError::unsupportedPair);
    EXPECT_EQ(translate(engine, "es", "house"), "casa");  // the others' failures left it running
}

TEST(LanguageRecognizerTest, onlyReliableAnswersCount)
{
    struct Case {
        const char* text;
        std::optional<std::string> language;
    };
    // Text without content and bytes that are not valid UTF-8 (FF and FE never occur in it) must
    // give no language rather than a guess.
    const Case cases[] = {
        {"The quick brown fox jumps over the lazy dog near the river bank", "en"},
        {"El perro come la comida en la cocina de la casa grande", "es"},
        {"הכלב אוכל את האוכל במטבח של הבית הגדול", "he"},  // not the withdrawn "iw"
        {"", std::nullopt},
        {"\xFF\xFE broken", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LanguageRecognizer::dominantLanguage(c.text), c.language);
    }
}

}  // namespace
}  // namespace quillo::translation
