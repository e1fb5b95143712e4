#pragma once

#include "platform/translation/TranslationTask.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/translate/TranslateModel.h"
#include "quillo/translate/TranslationBlockEditor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

namespace quillo::translate {

// The document translation model as the translation screen and its sheets
// see it, with the translation task that serves it a session for every
// configuration (on the app's engine) and the arrival screen of a save.
// Page pictures are shown through the "translatedpage" image provider, which
// decodes the model's bytes. Made by the translate flow. Main thread only.
class DocumentTranslation final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The translate flow makes the document translation.")
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(int visiblePage READ visiblePage NOTIFY visiblePageChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY countsChanged)
    Q_PROPERTY(QString translatedCountText READ translatedCountText NOTIFY countsChanged)
    Q_PROPERTY(int translatedCount READ translatedCount NOTIFY countsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY countsChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY countsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY phaseChanged)
    Q_PROPERTY(bool showsFailure READ showsFailure NOTIFY phaseChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY phaseChanged)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY languagesChanged)
    Q_PROPERTY(bool sourceIsPlaceholder READ sourceIsPlaceholder NOTIFY languagesChanged)
    Q_PROPERTY(bool canSwap READ canSwap NOTIFY languagesChanged)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY languagesChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY languagesChanged)
    Q_PROPERTY(bool targetIsRightToLeft READ targetIsRightToLeft NOTIFY languagesChanged)
    Q_PROPERTY(int layoutIndex READ layoutIndex WRITE setLayoutIndex NOTIFY layoutChanged)
    Q_PROPERTY(bool showsSource READ showsSource NOTIFY showsSourceChanged)
    // Bumped whenever a page picture or the blocks change: bindings that
    // call pageImage() or hitAreas() pass it so that they are read again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // The editor of one block, with its own verbs.
    Q_PROPERTY(quillo::translate::TranslationBlockEditor* blockEditor READ blockEditor CONSTANT)
    // Each: source, translation, sourceIsRightToLeft.
    Q_PROPERTY(QVariantList readingPairs READ readingPairs NOTIFY countsChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY countsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY finishedChanged)

public:
    struct Services {
        TranslateModel::Services model;
        translation::TranslationEngine& engine;  // serves the sessions
        kit::ArrivalScreen::Services arrival;
        std::function<void()> dismiss;  // closes the whole tool flow
    };

    DocumentTranslation(storage::StoredDocument document, Services services, QObject* parent = nullptr);
    ~DocumentTranslation() override;

    TranslateModel& model() { return m_model; }
    kit::ArrivalScreen* arrival() const { return m_arrival; }

    int pageCount() const { return m_model.pageCount(); }
    int visiblePage() const { return m_model.visiblePage(); }
    QString counterText() const;
    QString translatedCountText() const;
    int translatedCount() const { return m_model.translatedCount(); }
    bool canSave() const;
    bool isExporting() const { return m_model.isExporting(); }
    QString statusText() const;
    bool showsFailure() const;
    QString failureText() const;
    QString sourceLabel() const;
    bool sourceIsPlaceholder() const;
    bool canSwap() const;
    QString targetLabel() const;
    QString targetName() const;
    bool targetIsRightToLeft() const;
    int layoutIndex() const;
    void setLayoutIndex(int index);
    bool showsSource() const { return m_model.showsSource(); }
    int revision() const { return m_revision; }
    TranslationBlockEditor* blockEditor() { return &m_blockEditor; }
    QVariantList readingPairs() const;
    QString shareText() const;
    QString errorMessage() const;
    bool hasError() const { return m_model.errorMessage().has_value(); }
    QObject* arrivalObject() const { return m_arrival; }

    // The launch task: reads the document, once per screen.
    Q_INVOKABLE void appear();
    // A page reached the top of the column: it is the visible page.
    Q_INVOKABLE void showPage(int page);
    // A page's row was made: its picture, and its preview once translated.
    Q_INVOKABLE void preparePage(int page);
    // The picture a page shows now ("" while there is none).
    Q_INVOKABLE QString pageImage(int page, int revision) const;
    // A page's height over its width; `revision` makes a binding read it
    // again once the pages are measured.
    Q_INVOKABLE double pageAspect(int page, int revision) const;
    double pageAspect(int page) const;
    // The tap targets of a page drawn `width` wide: id, x, y, width, height, label.
    Q_INVOKABLE QVariantList hitAreas(int page, double width, int revision) const;
    // The picker's rows: automatic, code, title, subtitle, isChosen.
    Q_INVOKABLE QVariantList pickerRows(bool pickingSource, const QString& query) const;
    Q_INVOKABLE void chooseLanguage(bool pickingSource, bool automatic, const QString& code);
    Q_INVOKABLE void swapLanguages();
    Q_INVOKABLE void holdMoved();
    Q_INVOKABLE void holdEnded();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void save();
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void closeArrival();
    // There is no share sheet here: the reading sheet's share copies the text.
    Q_INVOKABLE void copyShareText() const;
    // Loads the catalogue for the picker.
    Q_INVOKABLE void loadLanguages();

signals:
    void pagesChanged();
    void visiblePageChanged();
    void countsChanged();
    void phaseChanged();
    void languagesChanged();
    void layoutChanged();
    void showsSourceChanged();
    void revisionChanged();
    void errorMessageChanged();
    void finishedChanged();

private:
    void changed(TranslateModel::Property property);
    void bump();

    Services m_services;
    TranslateModel m_model;
    TranslationBlockEditor m_blockEditor{m_model};
    translation::TranslationTask m_task;  // after the model: stopped before it goes
    QPointer<kit::ArrivalScreen> m_arrival;
    int m_revision = 0;
    bool m_appeared = false;
    QString m_imageKey;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::translate
