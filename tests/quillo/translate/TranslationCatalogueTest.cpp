/*
 * Checks language names, the catalogue's one-time load, language recognition and default targets.
 * A fake engine supplies codes and pair statuses and counts language queries, so the load test can
 * tell a kept list from a new query. The fixture switches the locale to English for each test and
 * puts the earlier one back.
 */
#include "quillo/translate/TranslationCatalogue.h"

#include "platform/concurrency/Spawn.h"
#include "tests/platform/translation/FakeTranslation.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::translate {
namespace {

using concurrency::syncWait;

class TranslationCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string because setenv may invalidate the pointer getenv returned. If the
        // variable was not set, m_was stays empty and TearDown unsets it again.
        if (const char* was = std::getenv("LC_ALL"))
            m_was = was;
        setenv("LC_ALL", "en_US.UTF-8", 1);  // an English-speaking user
    }
    void TearDown() override
    {
        if (m_was)
            setenv("LC_ALL", m_was->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> m_was;
};

std::vector<std::string> codes(const std::vector<TranslationLanguage>& languages)
{
    std::vector<std::string> out;
    for (const auto& l : languages)
        out.push_back(l.code);
    return out;
}

TEST_F(TranslationCatalogueTest, namesLabelsAndDirection)
{
    struct Case {
        const char* code;
        std::string name, nativeName, label;
        bool rtl;
    };
    // Names come from the base language, so "ar-SA" reads like "ar". The label joins both names
    // only where they differ: "en" and "xx" show a single one.
    const Case cases[] = {
        {"en", "English", "English", "English", false},
        {"ar", "Arabic", "العربية", "العربية · Arabic", true},
        {"ar-SA", "Arabic", "العربية", "العربية · Arabic", true},
        {"zh", "Chinese", "中文", "中文 · Chinese", false},
        {"de", "German", "Deutsch", "Deutsch · German", false},
        {"sh", "Serbo-Croatian", "Srpskohrvatski", "Srpskohrvatski · Serbo-Croatian", false},
        {"xx", "xx", "xx", "xx", false},  // no locale data: the code throughout
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const TranslationLanguage language{c.code};
        EXPECT_EQ(language.name(), c.name);
        EXPECT_EQ(language.nativeName(), c.nativeName);
        EXPECT_EQ(language.label(), c.label);
        EXPECT_EQ(language.isRightToLeft(), c.rtl);
    }
    EXPECT_EQ(TranslationLanguage{"pt-BR"}.baseCode(), "pt");
    // Equality takes the whole code, region included, even where the base codes agree.
    EXPECT_NE(TranslationLanguage{"en"}, TranslationLanguage{"en-US"});
}

TEST_F(TranslationCatalogueTest, loadsOnceInDisplayOrderOneEntryPerBaseCode)
{
    translation::test::FakeTranslationEngine engine;
    engine.languages = {"fr", "en", "zh-Hans", "de", "zh-Hant", "ar", "pt-BR", "pt-PT"};
    TranslationCatalogue catalogue(engine);
    int changes = 0;
    catalogue.onChange = [&] { ++changes; };
    EXPECT_FALSE(catalogue.isLoaded());
    syncWait(catalogue.load());
    EXPECT_TRUE(catalogue.isLoaded());
    EXPECT_TRUE(catalogue.isAvailable());
    // Eight codes become six entries: zh-Hans and zh-Hant merge into zh, pt-BR and pt-PT into pt.
    // The order isn't the engine's.
    EXPECT_EQ(codes(catalogue.languages()), (std::vector<std::string>{"ar", "en", "zh", "fr", "de", "pt"}) );
    syncWait(catalogue.load());
    // The second load neither asks the engine again nor calls onChange.
    EXPECT_EQ(engine.languageQueries, 1);
    EXPECT_EQ(changes, 1);

    translation::test::FakeTranslationEngine none;
    TranslationCatalogue empty(none);
    syncWait(empty.load());
    // An empty list still counts as loaded; isAvailable tells that it holds no languages.
    EXPECT_TRUE(empty.isLoaded());
    EXPECT_FALSE(empty.isAvailable());

    // Unlike the language list, a pair's status isn't kept, so a change in the fake must show in
    // the next answer.
    engine.statuses[{"en", "es"}] = translation::PairStatus::supported;
    EXPECT_EQ(syncWait(catalogue.status("en", "es")), translation::PairStatus::supported);
    engine.statuses[{"en", "es"}] = translation::PairStatus::installed;  // asked afresh
    EXPECT_EQ(syncWait(catalogue.status("en", "es")), translation::PairStatus::installed);
}

TEST_F(TranslationCatalogueTest, recognitionAndDefaultTargets)
{
    EXPECT_EQ(TranslationCatalogue::detectLanguage("abc"), std::nullopt);
    EXPECT_EQ(TranslationCatalogue::detectLanguage("  \n \n "), std::nullopt);
    EXPECT_EQ(TranslationCatalogue::detectLanguage("The weather is lovely today in the city"), "en");

    struct Case {
        std::optional<TranslationLanguage> source;
        const char* target;
    };
    // No source, or Arabic with or without a region, leads to English; French leads to Arabic.
    const Case cases[] = {{std::nullopt, "en"}, {TranslationLanguage{"ar"}, "en"}, {TranslationLanguage{"ar-EG"}, "en"},
                          {TranslationLanguage{"fr"}, "ar"}};
    for (const auto& c : cases)
        EXPECT_EQ(TranslationCatalogue::defaultTarget(c.source).code, c.target);
}

}  // namespace
}  // namespace quillo::translate
