#pragma once

#include "platform/translation/TranslationEngine.h"

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillo::translation::test {

// Holds the fake's batches until opened: a test can change things while a
// batch is in the session.
struct Gate {
    bool isOpen = false;
    std::vector<std::coroutine_handle<>> waiting;
    void open()
    {
        isOpen = true;
        for (auto h : std::exchange(waiting, {}))
            h.resume();
    }
    // Awaited through a pointer: the awaiter must be trivially destructible.
    struct Wait {
        Gate* gate;
        bool await_ready() const noexcept { return gate->isOpen; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept { }
    };
    Wait wait() { return {this}; }
};

// An engine whose languages and pair statuses a test sets, and whose sessions
// answer at once (on the caller's executor): "<target>:<text>" unless told
// otherwise. Every session's configuration and every batch is recorded.
class FakeTranslationEngine final : public TranslationEngine {
public:
    std::vector<std::string> languages;
    std::map<std::pair<std::string, std::string>, PairStatus> statuses;  // unsupported when missing
    std::optional<std::exception_ptr> batchError;   // thrown by translations()
    std::optional<std::size_t> failingBatch;         // when set, only that batch (from 0) throws batchError
    std::optional<std::exception_ptr> singleError;  // thrown by translate()
    bool dropClientIdentifiers = false;
    std::shared_ptr<Gate> gate;  // when set, batches wait for it

    std::vector<TranslationConfiguration> sessions;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> singles;

    mutable int languageQueries = 0;

    std::vector<std::string> supportedLanguages() const override
    {
        ++languageQueries;
        return languages;
    }
    PairStatus status(const std::string& source, const std::string& target) const override
    {
        const auto found = statuses.find({source, target});
        return found == statuses.end() ? PairStatus::unsupported : found->second;
    }
    std::shared_ptr<TranslationSession> makeSession(const TranslationConfiguration& configuration) override;

    std::string answer(const TranslationConfiguration& c, const std::string& text) const
    {
        return c.target + ":" + text;
    }
};

class FakeTranslationSession final : public TranslationSession {
public:
    FakeTranslationSession(FakeTranslationEngine& engine, TranslationConfiguration configuration)
        : m_engine(engine), m_configuration(std::move(configuration))
    {
    }
    concurrency::Task<void> prepareTranslation() override { co_return; }
    concurrency::Task<std::vector<TranslationResponse>> translations(std::vector<TranslationRequest> requests) override
    {
        std::vector<std::string> batch;
        for (const auto& r : requests)
            batch.push_back(r.sourceText);
        m_engine.batches.push_back(batch);
        const std::size_t number = m_engine.batches.size() - 1;
        if (auto gate = m_engine.gate)
            co_await gate->wait();
        if (m_engine.batchError && (!m_engine.failingBatch || *m_engine.failingBatch == number))
            std::rethrow_exception(*m_engine.batchError);
        std::vector<TranslationResponse> out;
        for (auto& r : requests)
            out.push_back({r.sourceText, m_engine.answer(m_configuration, r.sourceText),
                           m_engine.dropClientIdentifiers ? std::nullopt : r.clientIdentifier});
        co_return out;
    }
    concurrency::Task<TranslationResponse> translate(std::string text) override
    {
        m_engine.singles.push_back(text);
        if (m_engine.singleError)
            std::rethrow_exception(*m_engine.singleError);
        co_return TranslationResponse{text, m_engine.answer(m_configuration, text), std::nullopt};
    }

private:
    FakeTranslationEngine& m_engine;
    TranslationConfiguration m_configuration;
};

inline std::shared_ptr<TranslationSession> FakeTranslationEngine::makeSession(const TranslationConfiguration& c)
{
    sessions.push_back(c);
    return std::make_shared<FakeTranslationSession>(*this, c);
}

}  // namespace quillo::translation::test
