#pragma once

#include "platform/concurrency/Task.h"
#include "platform/translation/TranslationEngine.h"
#include "quillo/translate/TranslationLanguage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::translate {

// The languages this machine translates (those of its installed pairs, one
// per base code, in display order), the status of a pair, and recognition of
// a text's language. Lives on the main thread; loads once.
class TranslationCatalogue {
public:
    explicit TranslationCatalogue(translation::TranslationEngine& engine);

    // The app's catalogue over the app's engine (Apertium's installed pairs).
    static TranslationCatalogue& shared();
    static translation::TranslationEngine& sharedEngine();

    static constexpr const char* unavailableMessage =
        "Translation isn't available on this device: no translation languages are installed.";

    const std::vector<TranslationLanguage>& languages() const { return m_languages; }
    bool isLoaded() const { return m_isLoaded; }
    bool isAvailable() const { return !m_languages.empty(); }

    // Fills the languages the first time; later calls return at once.
    concurrency::Task<void> load();
    // Asked afresh every time: a pair installed meanwhile reads installed.
    concurrency::Task<translation::PairStatus> status(std::string source, std::string target);

    translation::TranslationEngine& engine() { return m_engine; }

    // The language of a text of four characters or more (trimmed), when
    // recognised reliably.
    static std::optional<std::string> detectLanguage(std::string_view text);
    // The target when the user has chosen none: Arabic for a source other
    // than Arabic, English otherwise.
    static TranslationLanguage defaultTarget(const std::optional<TranslationLanguage>& source);
    // The target when the user has chosen none, as the translations use it:
    // the usual default above where its pair from `source` is installed, else
    // the first language (in the catalogue's order) that `source` has an
    // installed pair into, else the usual default.
    concurrency::Task<TranslationLanguage> installedDefaultTarget(std::optional<TranslationLanguage> source);

    // Called after load() changed the languages.
    std::function<void()> onChange;

private:
    translation::TranslationEngine& m_engine;
    std::vector<TranslationLanguage> m_languages;
    bool m_isLoaded = false;
};

}  // namespace quillo::translate
