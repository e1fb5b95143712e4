#pragma once

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Task.h"
#include "platform/translation/TranslationEngine.h"
#include "quillo/capture/LiveTextScanner.h"
#include "quillo/translate/TranslationCatalogue.h"
#include "quillo/translate/TranslationLanguage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::translate {

// Turns the text the live camera reads into translations drawn over the
// preview: keeps the scanner's latest items, sends each text once it has
// stayed untranslated for a quarter second, in batches of at most twelve, one
// batch in the session at a time, keeps the answers by source text, recognises
// the scene's language while the source is automatic, and keeps the session's
// configuration in step with the languages. Main thread only; time comes from
// the injected clock.
class LiveTranslateModel {
public:
    enum class Property {
        items, translations, isReady, failure, source, target, detected, configuration, lastDetection, inFlight,
        lastChanged
    };
    using TimePoint = concurrency::Clock::TimePoint;

    static constexpr std::size_t batchLimit = 12;
    static constexpr auto settleTime = std::chrono::milliseconds(250);
    static constexpr auto inFlightLimit = std::chrono::seconds(4);
    static constexpr auto detectionInterval = std::chrono::seconds(2);

    // `noteUsage` is called once per batch that translated something.
    LiveTranslateModel(TranslationCatalogue& catalogue, foundation::UserDefaults& defaults,
                       const concurrency::Clock& clock, std::function<void()> noteUsage = {});
    ~LiveTranslateModel();
    LiveTranslateModel(const LiveTranslateModel&) = delete;
    LiveTranslateModel& operator=(const LiveTranslateModel&) = delete;

    const std::vector<capture::LiveTextItem>& items() const { return m_items; }
    const std::map<std::string, std::string>& translations() const { return m_translations; }
    bool isReady() const { return m_isReady; }
    const std::optional<std::string>& failure() const { return m_failure; }
    const TranslationSource& source() const { return m_source; }
    const TranslationLanguage& target() const { return m_target; }
    const std::optional<TranslationLanguage>& detected() const { return m_detected; }
    const std::optional<translation::TranslationConfiguration>& configuration() const { return m_configuration; }
    TimePoint lastDetection() const { return m_lastDetection; }
    const std::map<std::string, TimePoint>& inFlight() const { return m_inFlight; }
    const std::map<std::string, TimePoint>& lastChanged() const { return m_lastChanged; }

    // The code of the fixed source, else of the detected language.
    std::optional<std::string> effectiveSource() const;

    void ingest(std::vector<capture::LiveTextItem> items);
    // Serves one session until its task is cancelled or a newer run starts.
    concurrency::Task<void> run(std::shared_ptr<translation::TranslationSession> session);
    void refreshConfiguration();
    // The user's choice: stored, and followed from now on.
    void setTarget(const TranslationLanguage& language);
    // While the user has chosen no target, the target follows the source as
    // in document translation (TranslationCatalogue::installedDefaultTarget);
    // run on every change of the effective source.
    concurrency::Task<void> followDefaultTarget();
    bool targetChosen() const;
    // Takes effect at the next refreshConfiguration().
    void setSource(TranslationSource source);
    // The camera screen's text when the catalogue has no languages.
    void setFailure(std::optional<std::string> failure);

    // Told of every real change, after it happened.
    std::function<void(Property)> onChange;

    // The sentence for a failed batch (error's text `description`).
    concurrency::Task<std::string> failureText(std::string description);

private:
    struct Stream;
    class NextBatch;

    // The new target, its translations dropped and the session reconfigured.
    void replaceTarget(const TranslationLanguage& language);
    bool needsTranslation(const std::string& text, TimePoint now) const;
    void sendPending();
    void detectLanguage(const std::vector<std::string>& texts);
    void changed(Property property);
    template <class T>
    void assign(T& field, T value, Property property);

    TranslationCatalogue& m_catalogue;
    foundation::UserDefaults& m_defaults;
    const concurrency::Clock& m_clock;
    std::function<void()> m_noteUsage;

    std::vector<capture::LiveTextItem> m_items;
    std::map<std::string, std::string> m_translations;
    bool m_isReady = false;
    std::optional<std::string> m_failure;
    TranslationSource m_source;
    TranslationLanguage m_target = TranslationLanguage::english();
    std::optional<TranslationLanguage> m_detected;
    std::optional<translation::TranslationConfiguration> m_configuration;
    TimePoint m_lastDetection{};  // the distant past
    std::map<std::string, TimePoint> m_inFlight;
    std::shared_ptr<Stream> m_continuation;
    std::map<std::string, TimePoint> m_lastChanged;
};

}  // namespace quillo::translate
