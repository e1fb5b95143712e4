/*
 * Text read by the camera enters through ingest() and ends up in a map from source text to
 * translation. ingest() notes when an untranslated text was first seen, detects the language and
 * lets sendPending() push the due texts as one batch into the stream of the newest run(). That
 * coroutine waits on the stream, asks its session and writes the answers back. Both sides share
 * m_inFlight, which holds a text back for up to four seconds while its answer is awaited. New
 * languages produce a new configuration, and a run started for an earlier one drops its answers.
 */
#include "quillo/translate/LiveTranslateModel.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <coroutine>
#include <deque>
#include <set>

namespace quillo::translate {

namespace unicode = foundation::unicode;
using translation::TranslationConfiguration;

namespace {

// The code and the flag are separate because only setTarget() writes them: a target picked by
// followDefaultTarget() is never stored, so it can move again with the source.
constexpr const char* kTargetKey = "translate.target";
constexpr const char* kTargetChosenKey = "translate.targetChosen";

// Counts graphemes, not bytes: "日本" is six bytes of UTF-8 but two characters, enough to be
// translated and too short to feed detection.
std::size_t characters(const std::string& text) { return unicode::graphemeCount(text); }

}  // namespace

// The batches between the scanner's side and the session's: unbounded, read
// by one run at a time on the main thread.
struct LiveTranslateModel::Stream {
    std::deque<std::vector<std::string>> batches;
    bool finished = false;
    std::coroutine_handle<> waiter;
    // Set together with waiter, so wake() may dereference it whenever a waiter is present.
    const concurrency::detail::ChainContext* chain = nullptr;

    void wake()
    {
        if (!waiter)
            return;
        // The handle is cleared before it is scheduled, so a second push() before the run resumes
        // cannot schedule the same coroutine twice.
        const auto handle = std::exchange(waiter, {});
        concurrency::detail::scheduleResume(&concurrency::MainExecutor::shared(), handle, *chain);
    }
    void push(std::vector<std::string> batch)
    {
        if (finished)
            return;  // a stream that has ended drops it
        batches.push_back(std::move(batch));
        wake();
    }
    void finish()
    {
        // Batches still queued stay readable: NextBatch reports the end only once the queue is
        // empty.
        finished = true;
        wake();
    }
};

// Awaits the next batch of a stream; none once it has finished.
class LiveTranslateModel::NextBatch {
public:
    explicit NextBatch(Stream& stream) : m_stream(stream) { }
    // Does not suspend when a batch is queued or the stream has ended, as no later wake() might
    // come for it.
    bool await_ready() const noexcept { return !m_stream.batches.empty() || m_stream.finished; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        m_stream.waiter = handle;
        m_stream.chain = concurrency::detail::chainOf(handle);
    }
    std::optional<std::vector<std::string>> await_resume()
    {
        if (m_stream.batches.empty())
            return std::nullopt;
        auto batch = std::move(m_stream.batches.front());
        m_stream.batches.pop_front();
        return batch;
    }

private:
    // Only a reference: run() keeps the stream alive through the shared pointer in its own frame.
    Stream& m_stream;
};

LiveTranslateModel::LiveTranslateModel(TranslationCatalogue& catalogue, foundation::UserDefaults& defaults,
                                       const concurrency::Clock& clock, std::function<void()> noteUsage)
    : m_catalogue(catalogue), m_defaults(defaults), m_clock(clock), m_noteUsage(std::move(noteUsage))
{
    if (m_defaults.contains(kTargetKey))
        m_target = TranslationLanguage{m_defaults.getString(kTargetKey, "en")};
}

LiveTranslateModel::~LiveTranslateModel()
{
    // Sets the flag without wake(), so no coroutine is scheduled from the destructor. A suspended
    // run is still woken by its cancellation callback, which holds the stream weakly and not the
    // model.
    if (m_continuation)
        m_continuation->finished = true;
}

void LiveTranslateModel::changed(Property property)
{
    if (onChange)
        onChange(property);
}

template <class T>
void LiveTranslateModel::assign(T& field, T value, Property property)
{
    // An equal value is not reported, so callers can build a whole new map and assign it without
    // causing needless notifications.
    if (field == value)
        return;
    field = std::move(value);
    changed(property);
}

std::optional<std::string> LiveTranslateModel::effectiveSource() const
{
    if (m_source.fixed)
        return m_source.fixed->code;
    if (m_detected)
        return m_detected->code;
    return std::nullopt;
}

void LiveTranslateModel::ingest(std::vector<capture::LiveTextItem> items)
{
    const TimePoint now = m_clock.now();
    auto seen = m_lastChanged;
    // The first sighting is kept: a text that flickers out of view and back does not start its
    // settle time again.
    for (const auto& item : items)
        if (!m_translations.contains(item.transcript) && !seen.contains(item.transcript))
            seen[item.transcript] = now;
    assign(m_lastChanged, std::move(seen), Property::lastChanged);
    std::vector<std::string> texts;
    // Has to run before items is moved from below. Detection takes texts of three characters or
    // more, while needsTranslation() accepts two.
    for (const auto& item : items)
        if (characters(item.transcript) > 2)
            texts.push_back(item.transcript);
    assign(m_items, std::move(items), Property::items);
    // Detection goes before sending, so that sendPending() compares the newest source with the
    // target.
    detectLanguage(texts);
    sendPending();
}

bool LiveTranslateModel::needsTranslation(const std::string& text, TimePoint now) const
{
    if (characters(text) < 2 || m_translations.contains(text) || m_inFlight.contains(text))
        return false;
    const auto first = m_lastChanged.find(text);
    // No timer fires when a text settles; it is picked up by the first sendPending() after that.
    // First seen at 0 ms, it is refused at 250 ms, as the comparison is strict, and accepted at
    // 251 ms.
    return first != m_lastChanged.end() && now - first->second > settleTime;
}

void LiveTranslateModel::sendPending()
{
    const auto source = effectiveSource();
    if (source && *source == m_target.code)
        return;
    const TimePoint now = m_clock.now();
    auto young = m_inFlight;
    // An entry of four seconds or more is forgotten, so a text whose answer never came can be sent
    // again.
    std::erase_if(young, [&](const auto& entry) { return !(now - entry.second < inFlightLimit); });
    assign(m_inFlight, std::move(young), Property::inFlight);

    std::vector<std::string> batch;
    std::set<std::string> taken;
    for (const auto& item : m_items) {
        if (batch.size() == batchLimit)
            break;
        // The same text can stand in several places of the scene; one request is enough, since
        // answers are kept by text.
        if (taken.contains(item.transcript) || !needsTranslation(item.transcript, now))
            continue;
        taken.insert(item.transcript);
        batch.push_back(item.transcript);
    }
    // Without a run nothing is marked in flight, so the texts remain due and go out when run()
    // calls this itself. With 15 due texts, 12 go now and the other three at a later call, when
    // the first 12 are skipped as in flight or translated.
    if (batch.empty() || !m_continuation)
        return;
    auto inFlight = m_inFlight;
    for (const auto& text : batch)
        inFlight[text] = now;
    assign(m_inFlight, std::move(inFlight), Property::inFlight);
    m_continuation->push(std::move(batch));
}

concurrency::Task<void> LiveTranslateModel::run(std::shared_ptr<translation::TranslationSession> session)
{
    auto stream = std::make_shared<Stream>();
    // Ends the previous run's stream, so that it leaves its loop once its queue is drained; from
    // here on new batches reach this run only.
    if (m_continuation)
        m_continuation->finish();
    m_continuation = stream;
    // Answers are applied only while the configuration this run serves is
    // the model's: a batch answered after the target changed would otherwise
    // write text of the old language.
    const auto served = m_configuration;
    auto isCurrent = [this, served] {
        // The generation is compared beside the languages, so a configuration for the same pair
        // but of another generation counts as a different one.
        return served.has_value() == m_configuration.has_value()
               && (!served || (*served == *m_configuration && served->generation == m_configuration->generation));
    };

    // What an earlier run had in flight is released, so the sendPending() below can give those
    // texts to this session at once.
    m_inFlight.clear();
    changed(Property::inFlight);
    assign(m_isReady, true, Property::isReady);
    assign(m_failure, std::optional<std::string>{}, Property::failure);
    sendPending();

    const auto token = co_await concurrency::currentCancellation();
    std::weak_ptr<Stream> weak = stream;
    // Without this, a run cancelled while waiting for a batch would stay suspended. The finish is
    // posted because the stream belongs to the main thread, and the weak pointer lets a
    // cancellation that arrives late find no stream.
    const auto callback = token.onCancel([weak] {
        concurrency::MainExecutor::shared().post([weak] {
            if (const auto s = weak.lock())
                s->finish();
        });
    });

    for (;;) {
        auto batch = co_await NextBatch(*stream);
        if (!batch || token.isCancelled())
            break;
        std::exception_ptr error;
        std::vector<translation::TranslationResponse> responses;
        try {
            co_await session->prepareTranslation();
            std::vector<translation::TranslationRequest> requests;
            // The text doubles as the identifier, so each answer can be filed under its source
            // text whatever order the answers come in.
            for (const auto& text : *batch)
                requests.push_back({text, text});
            responses = co_await session->translations(std::move(requests));
        } catch (const concurrency::CancellationError&) {
            break;
        } catch (...) {
            // C++ allows no co_await inside a handler, so the error is kept and the retries happen
            // after the block.
            error = std::current_exception();
        }
        // The languages may have changed during the awaits. The run goes on to the next wait
        // instead of ending, as its end comes from the stream or from cancellation.
        if (!isCurrent())
            continue;
        if (!error) {
            auto translations = m_translations;
            auto inFlight = m_inFlight;
            for (auto& response : responses) {
                const std::string key = response.clientIdentifier.value_or(response.sourceText);
                translations[key] = std::move(response.targetText);
                inFlight.erase(key);
            }
            // Translations are published before the in-flight marks go, so at no point does an
            // answered text look due. A text left without an answer keeps its mark until it
            // expires.
            assign(m_translations, std::move(translations), Property::translations);
            assign(m_inFlight, std::move(inFlight), Property::inFlight);
            if (!responses.empty() && m_noteUsage)
                m_noteUsage();
            assign(m_failure, std::optional<std::string>{}, Property::failure);
            continue;
        }

        // The batch failed: one text at a time, each failure dropped.
        int successes = 0;
        for (const auto& text : *batch) {
            if (!isCurrent())
                break;
            auto inFlight = m_inFlight;
            // Released before the attempt, so a text that fails can be batched again by a later
            // sendPending().
            inFlight.erase(text);
            assign(m_inFlight, std::move(inFlight), Property::inFlight);
            try {
                auto response = co_await session->translate(text);
                if (!isCurrent())
                    break;
                auto translations = m_translations;
                translations[text] = std::move(response.targetText);
                assign(m_translations, std::move(translations), Property::translations);
                ++successes;
            } catch (...) {
            }
        }
        if (!isCurrent())
            continue;
        // One success out of twelve is enough to clear the failure; the message is for a batch
        // where nothing came through, and it describes the batch's error, not those of the single
        // attempts.
        if (successes == 0) {
            std::string description;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                description = e.what();
            } catch (...) {
                description = "Translation failed.";
            }
            auto text = co_await failureText(description);
            if (isCurrent())
                assign(m_failure, std::optional<std::string>{std::move(text)}, Property::failure);
        } else {
            assign(m_failure, std::optional<std::string>{}, Property::failure);
        }
    }
    token.removeCallback(callback);
    // m_continuation may still point here, and the flag makes push() drop whatever is sent to a
    // run that has ended.
    stream->finished = true;
}

void LiveTranslateModel::detectLanguage(const std::vector<std::string>& texts)
{
    if (!m_source.isAutomatic())
        return;
    std::string joined;
    for (const auto& t : texts)
        joined += (joined.empty() ? "" : " ") + t;
    if (characters(joined) <= 2)
        return;
    const auto code = TranslationCatalogue::detectLanguage(joined);
    if (!code || (m_detected && m_detected->code == *code))
        return;
    const TimePoint now = m_clock.now();
    // Only a switch of language sets m_lastDetection, so this spaces out switches, not detector
    // calls. After a switch at 10 s, another language is ignored at 11.5 s and accepted at 12.5 s.
    if (!(now - m_lastDetection > detectionInterval))
        return;
    assign(m_lastDetection, now, Property::lastDetection);
    assign(m_detected, std::optional<TranslationLanguage>{TranslationLanguage{*code}}, Property::detected);
    refreshConfiguration();
}

void LiveTranslateModel::refreshConfiguration()
{
    TranslationConfiguration next{effectiveSource(), m_target.code};
    // The same pair still has to be announced, so the existing configuration is invalidated in
    // place. For another pair the generation carries on from the old one, 3 becoming 4, instead of
    // starting over.
    if (m_configuration && *m_configuration == next) {
        m_configuration->invalidate();
        changed(Property::configuration);
        return;
    }
    if (m_configuration)
        next.generation = m_configuration->generation + 1;
    m_configuration = next;
    changed(Property::configuration);
}

void LiveTranslateModel::setTarget(const TranslationLanguage& language)
{
    if (language.code == m_target.code)
        return;
    m_defaults.set(kTargetKey, std::string_view(language.code));
    // Stored before the target is replaced, so a followDefaultTarget() suspended in the catalogue
    // sees the choice when it resumes and gives way.
    m_defaults.set(kTargetChosenKey, true);
    replaceTarget(language);
}

bool LiveTranslateModel::targetChosen() const { return m_defaults.getBool(kTargetChosenKey, false); }

concurrency::Task<void> LiveTranslateModel::followDefaultTarget()
{
    if (targetChosen())
        co_return;
    const auto source = effectiveSource();
    std::optional<TranslationLanguage> from;
    if (source)
        from = TranslationLanguage{*source};
    const TranslationLanguage target = co_await m_catalogue.installedDefaultTarget(std::move(from));
    // Chosen meanwhile, or another language came: the run for that one decides.
    if (targetChosen() || effectiveSource() != source || target.code == m_target.code)
        co_return;
    replaceTarget(target);
}

void LiveTranslateModel::replaceTarget(const TranslationLanguage& language)
{
    assign(m_target, language, Property::target);
    // The map's keys carry no language, so old answers would pass for the new target's.
    // m_lastChanged is kept: texts that have already settled need not wait again.
    m_translations.clear();
    changed(Property::translations);
    m_inFlight.clear();
    changed(Property::inFlight);
    refreshConfiguration();
}

// The detected language is left alone, so going back to automatic starts from the last one
// recognised.
void LiveTranslateModel::setSource(TranslationSource source) { assign(m_source, std::move(source), Property::source); }

void LiveTranslateModel::setFailure(std::optional<std::string> failure)
{
    assign(m_failure, std::move(failure), Property::failure);
}

concurrency::Task<std::string> LiveTranslateModel::failureText(std::string description)
{
    const auto source = effectiveSource();
    if (!source)
        co_return foundation::localized("liveTranslate.couldNotTellLanguage",
                                        "Couldn't tell what language this is. Pick it above instead of Auto.");
    // Copied before the await, so the status and the names in the sentence speak of the same pair
    // even if the target changes meanwhile.
    const std::string target = m_target.code;
    const auto status = co_await m_catalogue.status(*source, target);
    const std::string s = TranslationLanguage{*source}.name(), t = TranslationLanguage{target}.name();
    switch (status) {
    case translation::PairStatus::installed:
        co_return foundation::localizedFormat("liveTranslate.translationFailedFormat", "%@ to %@ failed: %@", s, t,
                                              description);
    case translation::PairStatus::supported:
        co_return foundation::localizedFormat(
            "liveTranslate.needsDownloadingFormat",
            "%@ to %@ needs installing. Add its translation pair with the system's package manager.", s, t);
    case translation::PairStatus::unsupported:
        co_return foundation::localizedFormat("liveTranslate.unsupportedPairFormat",
                                              "This device can't translate %@ to %@.", s, t);
    }
    co_return description;
}

}  // namespace quillo::translate
