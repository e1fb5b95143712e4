#pragma once

#include "platform/concurrency/Spawn.h"
#include "platform/translation/TranslationEngine.h"

#include <functional>
#include <memory>
#include <optional>

namespace quillo::translation {

// Runs an action with a session of the current configuration: every new
// configuration, or the same one invalidated, cancels the last run and starts
// the action again with a new session; no configuration runs nothing. Lives
// on the main thread, like the models that own it.
class TranslationTask {
public:
    using Action = std::function<concurrency::Task<void>(std::shared_ptr<TranslationSession>)>;

    TranslationTask(TranslationEngine& engine, Action action);
    ~TranslationTask();
    TranslationTask(const TranslationTask&) = delete;
    TranslationTask& operator=(const TranslationTask&) = delete;

    void setConfiguration(const std::optional<TranslationConfiguration>& configuration);
    // Cancels the run and forgets the configuration.
    void stop();

    // How many sessions have been started so far.
    int runCount() const { return m_runs; }

private:
    TranslationEngine& m_engine;
    Action m_action;
    std::optional<TranslationConfiguration> m_configuration;
    concurrency::TaskHandle m_running;
    concurrency::TaskScope m_scope;
    int m_runs = 0;
};

}  // namespace quillo::translation
