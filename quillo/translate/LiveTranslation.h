#pragma once

#include "platform/translation/TranslationTask.h"
#include "quillo/translate/LiveTranslateModel.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::translate {

// The live translation model as the camera screen, its overlay and its
// language sheet see it, with the translation task that serves it a session
// for every configuration. Made by the camera screen. Main thread only.
class LiveTranslation final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The camera screen makes the live translation.")
    // Each item: id, transcript, translation, hasTranslation, fontSize and
    // the label's box (x, y, width, height).
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY itemsChanged)
    Q_PROPERTY(QString targetCode READ targetCode NOTIFY targetChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY targetChanged)
    Q_PROPERTY(bool targetIsRightToLeft READ targetIsRightToLeft NOTIFY targetChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY failureChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    // The language sheet: its search text and its rows (code, label, isTarget).
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY languagesChanged)

public:
    LiveTranslation(TranslationCatalogue& catalogue, foundation::UserDefaults& defaults,
                    const concurrency::Clock& clock, QObject* parent = nullptr);
    ~LiveTranslation() override;

    LiveTranslateModel& model() { return m_model; }

    QVariantList items() const;
    int lineCount() const { return static_cast<int>(m_model.items().size()); }
    QString targetCode() const { return QString::fromStdString(m_model.target().code); }
    QString targetName() const { return QString::fromStdString(m_model.target().name()); }
    bool targetIsRightToLeft() const { return m_model.target().isRightToLeft(); }
    QString failure() const { return QString::fromStdString(m_model.failure().value_or("")); }
    bool hasFailure() const { return m_model.failure().has_value(); }
    bool isReady() const { return m_model.isReady(); }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QVariantList languages() const;

    // Loads the catalogue, then configures the session, or shows why there
    // is no translation here.
    Q_INVOKABLE void start();
    // Stops serving; the model keeps its items and translations.
    Q_INVOKABLE void stop();
    // The sheet's row: the language becomes the target (the current one
    // changes nothing).
    Q_INVOKABLE void chooseTarget(const QString& code);
    // A fresh sheet starts with an empty query.
    Q_INVOKABLE void resetQuery() { setQuery({}); }

signals:
    void itemsChanged();
    void targetChanged();
    // The fixed source, or the language recognised while it is automatic.
    void sourceChanged();
    void failureChanged();
    void isReadyChanged();
    void queryChanged();
    void languagesChanged();

private:
    void changed(LiveTranslateModel::Property property);

    TranslationCatalogue& m_catalogue;
    LiveTranslateModel m_model;
    translation::TranslationTask m_task;  // after the model: stopped before it goes
    QString m_query;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::translate
