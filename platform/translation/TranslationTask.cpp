/*
 * Keeps at most one current run of the action, tied to the configuration it was started for. Each
 * real change cancels the old run before a new session is made and spawned; stopping is the change
 * to no configuration.
 */
#include "platform/translation/TranslationTask.h"

namespace quillo::translation {

TranslationTask::TranslationTask(TranslationEngine& engine, Action action)
    : m_engine(engine), m_action(std::move(action))
{
}

TranslationTask::~TranslationTask() { m_running.cancel(); }

void TranslationTask::setConfiguration(const std::optional<TranslationConfiguration>& configuration)
{
    // Equality of configurations ignores the generation, so it is compared separately: going from
    // generation 0 to 1 on the same languages still restarts.
    const bool same = configuration.has_value() == m_configuration.has_value()
                      && (!configuration || (*configuration == *m_configuration
                                             && configuration->generation == m_configuration->generation));
    if (same)
        return;
    m_configuration = configuration;
    m_running.cancel();
    if (!configuration)
        return;
    ++m_runs;
    auto session = m_engine.makeSession(*configuration);
    m_running = m_scope.spawn(m_action(std::move(session)));
}

void TranslationTask::stop() { setConfiguration(std::nullopt); }

}  // namespace quillo::translation
