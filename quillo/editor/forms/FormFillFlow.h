#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/navigation/EditorTool.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillo::forms {
class FormFillScreen;
}

namespace quillo::kit {
class DocumentPickerStep;
}

namespace quillo::flows {

// The fill-a-form tool: a PDF is picked, imported or handed over by the
// router; one with form fields turns into the form fill screen, a flat one
// offers the editor's fields or forms tool instead, and one that does not
// open says why and goes back to the picker. The filled copy's arrival
// screen ends the flow. Main thread only.
class FormFillFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject* picker READ pickerObject CONSTANT)
    // "picking", "testing", "filling" or "flat".
    Q_PROPERTY(QString step READ step NOTIFY stepChanged)
    // relativePath, name of the chosen document; empty while picking.
    Q_PROPERTY(QVariantMap chosen READ chosenMap NOTIFY stepChanged)
    Q_PROPERTY(QObject* screen READ screenObject NOTIFY stepChanged)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The filled copy's arrival screen; null until it is saved.
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY arrivalChanged)

public:
    // Between the flow's closing and the editor's request, so that the
    // editor opens once the flow's cover has gone.
    static constexpr std::chrono::milliseconds kEditorDelay{280};

    explicit FormFillFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~FormFillFlow() override;

    kit::DocumentPickerStep& picker() const { return *m_picker; }
    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    const std::optional<storage::StoredDocument>& chosenDocument() const { return m_chosen; }
    const std::optional<bool>& hasFields() const { return m_hasFields; }
    forms::FormFillScreen* screen() const { return m_screen; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    // The library, then a document the router holds for this flow, taken once.
    concurrency::Task<void> loadDocuments();
    void choose(const storage::StoredDocument& document);
    concurrency::Task<void> checkForFields(storage::StoredDocument document);
    concurrency::Task<void> importPicked(std::filesystem::path file);
    // Closes the flow, then asks the router for the editor on the document
    // with `tool`.
    void openEditor(navigation::EditorTool tool);

    QString title() const;
    QObject* pickerObject() const;
    QString step() const;
    QVariantMap chosenMap() const;
    QObject* screenObject() const;
    bool isImporting() const { return m_importing; }
    void setImporting(bool importing);
    QString errorText() const;
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* arrivalObject() const;

    Q_INVOKABLE void appear();
    // The importer's answer: the first file is imported; none changes nothing.
    Q_INVOKABLE void importFileUrls(const QStringList& files);
    Q_INVOKABLE void addFields() { openEditor(navigation::EditorTool::fields); }
    Q_INVOKABLE void writeOnIt() { openEditor(navigation::EditorTool::forms); }
    Q_INVOKABLE void chooseDifferentFile();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void stepChanged();
    void isImportingChanged();
    void errorMessageChanged();
    void arrivalChanged();

private:
    void setChosen(std::optional<storage::StoredDocument> document, std::optional<bool> hasFields);
    void setErrorMessage(std::optional<std::string> message);
    void makeScreen();
    void showArrival();

    ToolFlow::Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    kit::DocumentPickerStep* m_picker = nullptr;
    std::vector<storage::StoredDocument> m_documents;
    std::optional<storage::StoredDocument> m_chosen;
    std::optional<bool> m_hasFields;
    bool m_importing = false;
    std::optional<std::string> m_errorMessage;
    forms::FormFillScreen* m_screen = nullptr;
    kit::ArrivalScreen* m_arrival = nullptr;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
