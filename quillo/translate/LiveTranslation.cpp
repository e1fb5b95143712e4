/*
 * Passes the model's property changes on as Qt signals and turns its items and languages into
 * lists of maps that QML can read. Control runs in a loop: a configuration change in the model
 * goes to the task, and the task hands the session it gets back to the model's run(). start()
 * loads the catalogue before it asks the model for a configuration, while stop() ends only the
 * serving task and leaves coroutines spawned in m_tasks alone.
 */
#include "quillo/translate/LiveTranslation.h"

#include "quillo/record/AchievementStore.h"
#include "quillo/translate/LiveTranslateViews.h"

#include <QVariantMap>

namespace quillo::translate {

LiveTranslation::LiveTranslation(TranslationCatalogue& catalogue, foundation::UserDefaults& defaults,
                                 const concurrency::Clock& clock, QObject* parent)
    : QObject(parent),
      m_catalogue(catalogue),
      m_model(catalogue, defaults, clock, [] { record::AchievementStore::post(record::RecordEvent::liveTranslated()); }),
      m_task(catalogue.engine(), [this](std::shared_ptr<translation::TranslationSession> session) {
          return m_model.run(std::move(session));
      })
{
    // Set in the body, once m_task exists, because a configuration change is passed straight on to
    // it.
    m_model.onChange = [this](LiveTranslateModel::Property p) { changed(p); };
}

LiveTranslation::~LiveTranslation()
{
    // Silenced before the task stops, so that a late change can't emit signals or reach the task
    // during teardown.
    m_model.onChange = nullptr;
    m_task.stop();
}

void LiveTranslation::changed(LiveTranslateModel::Property property)
{
    using P = LiveTranslateModel::Property;
    switch (property) {
    // Both share one signal because each row of items() joins an item with its translation.
    case P::items:
    case P::translations: emit itemsChanged(); break;
    case P::target:
        emit targetChanged();
        // The language rows carry isTarget, so they go stale whenever the target changes.
        emit languagesChanged();
        break;
    case P::source:
    case P::detected:
        emit sourceChanged();
        m_tasks.spawn(m_model.followDefaultTarget());
        break;
    case P::failure: emit failureChanged(); break;
    case P::isReady: emit isReadyChanged(); break;
    case P::configuration: m_task.setConfiguration(m_model.configuration()); break;
    default: break;
    }
}

QVariantList LiveTranslation::items() const
{
    QVariantList out;
    std::vector<graphics::Rect> rects;
    for (const auto& item : m_model.items())
        rects.push_back(item.rect);
    const auto labels = overlayLabels(rects);
    // Labels are matched to items by position, so overlayLabels has to keep the order of rects.
    // Translations are looked up by transcript: two items with the same text share one entry.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto& item = m_model.items()[i];
        const auto found = m_model.translations().find(item.transcript);
        const auto& label = labels[i];
        QVariantMap row;
        row.insert(QStringLiteral("id"), QString::fromStdString(item.id));
        row.insert(QStringLiteral("transcript"), QString::fromStdString(item.transcript));
        row.insert(QStringLiteral("hasTranslation"), found != m_model.translations().end());
        row.insert(QStringLiteral("translation"),
                   found != m_model.translations().end() ? QString::fromStdString(found->second) : QString());
        row.insert(QStringLiteral("fontSize"), label.fontSize);
        row.insert(QStringLiteral("x"), label.box.x);
        row.insert(QStringLiteral("y"), label.box.y);
        row.insert(QStringLiteral("width"), label.box.width);
        row.insert(QStringLiteral("height"), label.box.height);
        out.push_back(row);
    }
    return out;
}

void LiveTranslation::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    // The rows are filtered by the query, so they change with it.
    emit languagesChanged();
}

QVariantList LiveTranslation::languages() const
{
    QVariantList out;
    for (const auto& language : filteredLanguages(m_catalogue.languages(), m_query.toStdString())) {
        QVariantMap row;
        row.insert(QStringLiteral("code"), QString::fromStdString(language.code));
        row.insert(QStringLiteral("label"), QString::fromStdString(language.label()));
        row.insert(QStringLiteral("isTarget"), language.code == m_model.target().code);
        out.push_back(row);
    }
    return out;
}

void LiveTranslation::start()
{
    // The object is passed as a parameter rather than captured: a parameter is kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    m_tasks.spawn([](LiveTranslation& self) -> concurrency::Task<void> {
        co_await self.m_catalogue.load();
        emit self.languagesChanged();
        if (!self.m_catalogue.isAvailable()) {
            self.m_model.setFailure(std::string(TranslationCatalogue::unavailableMessage));
            co_return;
        }
        self.m_model.refreshConfiguration();
        co_await self.m_model.followDefaultTarget();
    }(*this));
}

void LiveTranslation::stop() { m_task.stop(); }

void LiveTranslation::chooseTarget(const QString& code) { m_model.setTarget(TranslationLanguage{code.toStdString()}); }

}  // namespace quillo::translate
