/*
 * Answers which languages the engine offers, whether a pair is installed, what language a text is
 * in and which target to suggest. The language list is filled by the first load and then kept,
 * while pair status is asked of the engine each time, so a newly installed pair can show up
 * without another load.
 */
#include "quillo/translate/TranslationCatalogue.h"

#include "platform/foundation/Unicode.h"
#include "platform/translation/ApertiumEngine.h"
#include "platform/translation/LanguageRecognizer.h"

#include <algorithm>

namespace quillo::translate {

TranslationCatalogue::TranslationCatalogue(translation::TranslationEngine& engine) : m_engine(engine) { }

translation::TranslationEngine& TranslationCatalogue::sharedEngine()
{
    static translation::ApertiumEngine engine;
    return engine;
}

TranslationCatalogue& TranslationCatalogue::shared()
{
    // The catalogue keeps a reference to the engine, which is constructed first and therefore
    // destroyed after it.
    static TranslationCatalogue catalogue(sharedEngine());
    return catalogue;
}

concurrency::Task<void> TranslationCatalogue::load()
{
    if (m_isLoaded)
        co_return;
    std::vector<TranslationLanguage> found;
    for (const auto& code : m_engine.supportedLanguages()) {
        // Codes are cut to their base code, so variants of one language become a single entry.
        TranslationLanguage language{TranslationLanguage{code}.baseCode()};
        if (language.code.empty() || std::find(found.begin(), found.end(), language) != found.end())
            continue;
        found.push_back(std::move(language));
    }
    found = TranslationLanguage::sorted(std::move(found));
    const bool changed = found != m_languages || !m_isLoaded;
    m_languages = std::move(found);
    // Set before onChange, so a listener that calls load again returns at once.
    m_isLoaded = true;
    if (changed && onChange)
        onChange();
}

concurrency::Task<translation::PairStatus> TranslationCatalogue::status(std::string source, std::string target)
{
    co_return m_engine.status(source, target);
}

std::optional<std::string> TranslationCatalogue::detectLanguage(std::string_view text)
{
    const std::string trimmed = foundation::unicode::trimmingWhitespaceAndNewlines(text);
    // Counts user-perceived characters after trimming: " oui " has 3 and gives no answer.
    if (foundation::unicode::graphemeCount(trimmed) < 4)
        return std::nullopt;
    return translation::LanguageRecognizer::dominantLanguage(trimmed);
}

TranslationLanguage TranslationCatalogue::defaultTarget(const std::optional<TranslationLanguage>& source)
{
    // English serves an unknown or Arabic source; any other source, English included, gets Arabic.
    if (!source || source->code.starts_with("ar"))
        return TranslationLanguage::english();
    return TranslationLanguage::arabic();
}

concurrency::Task<TranslationLanguage> TranslationCatalogue::installedDefaultTarget(
    std::optional<TranslationLanguage> source)
{
    const TranslationLanguage usual = defaultTarget(source);
    if (!source)
        co_return usual;
    if (co_await status(source->code, usual.code) == translation::PairStatus::installed)
        co_return usual;
    co_await load();
    // A copy, because the loop can suspend at each status check.
    const std::vector<TranslationLanguage> languages = m_languages;
    for (const auto& language : languages) {
        // The list holds base codes, so the source is compared by its base code, though the status
        // check uses its full code.
        if (language.code == source->baseCode())
            continue;
        if (co_await status(source->code, language.code) == translation::PairStatus::installed)
            co_return language;
    }
    // Nothing is installed for this source, so the result may name a pair that still has to be
    // downloaded.
    co_return usual;
}

}  // namespace quillo::translate
