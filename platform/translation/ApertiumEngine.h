#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/translation/TranslationEngine.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillo::translation {

// The machine translation of the installed Apertium language pairs: one pair
// per mode file of the modes folder, named source-target ("eng-spa",
// "eng-cat_valencia", "hbs-eng"). Each pair used gets one long-lived pipeline
// of the mode's programs, spawned directly (no shell) in null-flush mode, so a
// text costs milliseconds instead of a start-up of every program. Texts go in
// one at a time, each as its own stream, so no word moves between texts.
class ApertiumEngine final : public TranslationEngine {
public:
    static constexpr const char* defaultModesFolder = "/usr/share/apertium/modes";
    static constexpr std::chrono::seconds defaultSilence{30};

    explicit ApertiumEngine(std::filesystem::path modesFolder = defaultModesFolder,
                            std::chrono::milliseconds silence = defaultSilence);
    ~ApertiumEngine() override;
    ApertiumEngine(const ApertiumEngine&) = delete;
    ApertiumEngine& operator=(const ApertiumEngine&) = delete;

    std::vector<std::string> supportedLanguages() const override;
    PairStatus status(const std::string& source, const std::string& target) const override;
    std::shared_ptr<TranslationSession> makeSession(const TranslationConfiguration& configuration) override;

    // The code a pair's language is listed under: the part before "_" of a
    // mode's side, three-letter codes turned into their two-letter ones
    // ("eng" → "en", "hbs" → "sh"); others unchanged.
    static std::string languageOfModeSide(std::string_view side);
    // The pair language a language code is translated with: its base code,
    // Croatian, Serbian and Bosnian by the Serbo-Croatian pairs.
    static std::string pairLanguage(std::string_view code);

    // The programs of a mode file, each with its arguments, in null-flush
    // mode and with unknown words left unmarked. Empty when the file cannot
    // be read or holds no program.
    static std::vector<std::vector<std::string>> pipelinePrograms(const std::filesystem::path& modeFile);

    // The stream format of one text and back.
    static std::string encode(std::string_view text);
    static std::string decode(std::string_view answer);

    // Translates one text with the pair's pipeline, blocking; for sessions,
    // on the engine's executor.
    std::string translateNow(const std::string& source, const std::string& target, std::string_view text);
    // Starts the pair's pipeline when it is not running.
    void prepareNow(const std::string& source, const std::string& target);

    concurrency::SerialExecutor& executor() { return m_executor; }

private:
    class Pipeline;
    Pipeline& pipeline(const std::string& source, const std::string& target);

    std::filesystem::path m_folder;
    std::chrono::milliseconds m_silence;
    std::map<std::pair<std::string, std::string>, std::filesystem::path> m_pairs;  // by pair languages
    std::vector<std::string> m_languages;
    std::map<std::filesystem::path, std::unique_ptr<Pipeline>> m_pipelines;  // only on the executor
    // Last, so it is destroyed first: once it is idle nothing uses the pipelines.
    concurrency::SerialExecutor m_executor{"apertium"};
};

}  // namespace quillo::translation
