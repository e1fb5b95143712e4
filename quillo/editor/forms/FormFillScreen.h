#pragma once

#include "quillo/editor/forms/FormFillModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::forms {

// How a field is named in the answer panel: its label, its guessed label or
// its cleaned name, else "Field".
std::string panelTitle(const pdf::PDFFormField& field);
// The same in the list of questions, whose last resort is the bare name.
std::string rowTitle(const pdf::PDFFormField& field);
// The answer of a question in the list: "Signed", "Ticked", a radio's
// on-state with "_" as spaces, the text itself, "Empty" and so on.
std::string answerSummary(const pdf::PDFFormField& field, const FormFillModel& model);
// The first `limit` user-perceived characters of `text`; all of it for a
// limit below 1.
std::string cutToLength(const std::string& text, std::int64_t limit);
// "N of M filled": questions filled against questions.
std::string progressText(const FormFillModel& model);
// The save dialog's message for the answers as they are.
std::string saveExplanation(const FormFillModel& model);

// The form fill screen's state and what its controls do: the model of the
// document, the field being signed (its signature sheet), the save dialog
// and the keyboard flag, and everything the page boxes, the answer panel and
// the list rows show, as plain values for the view. Main thread only.
class FormFillScreen final : public QObject {
    Q_OBJECT
    // Bumped on every change of what the header, boxes, panel and rows show.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int renderRevision READ renderRevision NOTIFY rendersChanged)
    Q_PROPERTY(QString documentName READ documentName CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressLine NOTIFY changed)
    Q_PROPERTY(int progressValue READ progressValue NOTIFY changed)
    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
    Q_PROPERTY(QString requiredBadge READ requiredBadge NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // Close asks first while this holds.
    Q_PROPERTY(bool hasUnsavedAnswers READ hasUnsavedAnswers NOTIFY changed)
    Q_PROPERTY(bool hasPanel READ hasPanel NOTIFY changed)
    Q_PROPERTY(QVariantMap panel READ panel NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool showsList READ showsList WRITE setShowsList NOTIFY changed)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool typing READ typing WRITE setTyping NOTIFY typingChanged)
    Q_PROPERTY(bool showsSaveOptions READ showsSaveOptions WRITE setShowsSaveOptions NOTIFY showsSaveOptionsChanged)
    // title, flatten: the save dialog's buttons before its Cancel.
    Q_PROPERTY(QVariantList saveOptions READ saveOptions NOTIFY changed)
    Q_PROPERTY(QString saveMessage READ saveMessage NOTIFY changed)
    Q_PROPERTY(bool isSigning READ isSigning NOTIFY signingChanged)
    // The signature sheet's model while it shows; null when no sheet is
    // offered (the view then shows its own stand-in).
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY signingChanged)
    Q_PROPERTY(QString sheetView READ sheetView CONSTANT)

public:
    // Called once by the sheet: the PNG it made, or nothing when cancelled.
    using SheetDone = std::function<void(std::optional<std::vector<std::uint8_t>>)>;
    using SheetFactory = std::function<QObject*(SheetDone done, QObject* parent)>;
    struct Sheet {
        std::string viewUrl;
        SheetFactory factory;
    };

    FormFillScreen(storage::StoredDocument document, FormFillServices services, Sheet sheet = {},
                   QObject* parent = nullptr);
    ~FormFillScreen() override;

    FormFillModel& model() const { return *m_model; }
    const std::optional<pdf::PDFFormField>& signing() const { return m_signing; }

    int revision() const { return m_revision; }
    int renderRevision() const { return m_renderRevision; }
    QString documentName() const;
    int pageCount() const { return m_model->pageCount(); }
    QString progressLine() const;
    int progressValue() const { return m_model->filledCount(); }
    int progressTotal() const;
    QString requiredBadge() const;
    bool canSave() const;
    bool hasUnsavedAnswers() const { return m_model->hasUnsavedAnswers(); }
    bool hasPanel() const;
    QVariantMap panel() const;
    QVariantList rows() const;
    bool showsList() const { return m_model->showsList(); }
    void setShowsList(bool shows) { m_model->setShowsList(shows); }
    bool isWorking() const { return m_model->isWorking(); }
    QString errorText() const;
    bool hasError() const { return m_model->errorMessage().has_value(); }
    bool typing() const { return m_typing; }
    void setTyping(bool typing);
    bool showsSaveOptions() const { return m_showsSaveOptions; }
    void setShowsSaveOptions(bool shows);
    QVariantList saveOptions() const;
    QString saveMessage() const;
    bool isSigning() const { return m_signing.has_value(); }
    QObject* sheet() const { return m_sheet; }
    QString sheetView() const { return QString::fromStdString(m_sheetSetup.viewUrl); }

    // Starts loading.
    Q_INVOKABLE void appear();
    // Height ÷ width of a page; 1.414 while unknown.
    Q_INVOKABLE double pageAspect(int page) const;
    // A data URL of the page's image; empty while there is none.
    Q_INVOKABLE QString pageImage(int page) const;
    // id, kind, x, y, width, height (fractions of the page), focused, on,
    // text, rtl, enabled, accessibleName, accessibleValue, signature
    Q_INVOKABLE QVariantList fieldsOnPage(int page) const;
    // A page came on screen: it is the visible one and is rendered.
    Q_INVOKABLE void pageAppeared(int page);
    Q_INVOKABLE void tapField(const QString& id);
    Q_INVOKABLE void chooseRow(const QString& id);
    Q_INVOKABLE void toggleList();
    Q_INVOKABLE void back();
    // "Next", or "Finish" on the last stop.
    Q_INVOKABLE void next();
    // Return in the one-line text input.
    Q_INVOKABLE void submitText();
    // The focused field's answer, cut to its length limit.
    Q_INVOKABLE void setAnswer(const QString& text);
    Q_INVOKABLE void toggleFocused();
    Q_INVOKABLE void toggleOption(const QString& id);
    Q_INVOKABLE void startSigning();
    Q_INVOKABLE void removeSignature();
    // The sheet is swiped away: it closes and nothing is stored.
    Q_INVOKABLE void dismissSheet();
    Q_INVOKABLE void save(bool flatten);
    Q_INVOKABLE void clearError() { m_model->setErrorMessage(std::nullopt); }

    // The sheet's answer for the field it was opened for.
    void sheetDone(std::optional<std::vector<std::uint8_t>> png);

signals:
    void changed();
    void rendersChanged();
    void typingChanged();
    void showsSaveOptionsChanged();
    void signingChanged();
    // The focus moved to a field on `page`: the page list brings it into view.
    void focusMoved(int page);
    // The filled copy is in the library.
    void finished();

private:
    std::optional<pdf::PDFFormField> fieldWithID(const QString& id) const;
    bool isLast() const;
    void startSigning(const pdf::PDFFormField& field);
    void closeSheet();
    void bump();

    FormFillModel* m_model = nullptr;
    Sheet m_sheetSetup;
    std::optional<pdf::PDFFormField> m_signing;
    QObject* m_sheet = nullptr;
    bool m_showsSaveOptions = false;
    bool m_typing = false;
    int m_revision = 0;
    int m_renderRevision = 0;
};

}  // namespace quillo::forms
