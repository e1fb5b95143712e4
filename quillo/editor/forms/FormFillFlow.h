#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/navigation/EditorTool.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillo::forms {
class FormFillScreen;
}

namespace quillo::kit {
class ChosenDocument;
}
namespace quillo::flows {


// The fill-a-form tool: a PDF is picked, imported or handed over by the
// router; one with form fields turns into the form fill screen, a flat one
// offers the editor's fields or forms tool instead, and one that does not
// open says why and goes back to the picker. The filled copy's arrival
// screen ends the flow. Main thread only.
class FormFillFlow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The flow host makes the fill-a-form flow.")
    Q_PROPERTY(QString title READ title CONSTANT)
    // The picker, the store's documents and the chosen one.
    Q_PROPERTY(QObject* document READ documentObject CONSTANT)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QObject* screen READ screenObject NOTIFY stepChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The filled copy's arrival screen; null until it is saved.
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY arrivalChanged)

public:
    // Picking a document, testing it for form fields, filling them, or
    // offering the editor for a flat one.
    enum Step { Picking, Testing, Filling, Flat };
    Q_ENUM(Step)

    // Between the flow's closing and the editor's request, so that the
    // editor opens once the flow's cover has gone.
    static constexpr std::chrono::milliseconds kEditorDelay{280};

    explicit FormFillFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~FormFillFlow() override;

    // Each choice is tested for form fields.
    kit::ChosenDocument& document() const { return *m_document; }
    const std::optional<bool>& hasFields() const { return m_hasFields; }
    forms::FormFillScreen* screen() const { return m_screen; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    concurrency::Task<void> checkForFields(storage::StoredDocument document);
    // Closes the flow, then asks the router for the editor on the document
    // with `tool`.
    void openEditor(navigation::EditorTool tool);

    QString title() const;
    QObject* documentObject() const;
    Step step() const;
    QObject* screenObject() const;
    QString errorText() const;
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* arrivalObject() const;

    Q_INVOKABLE void addFields() { openEditor(navigation::EditorTool::fields); }
    Q_INVOKABLE void writeOnIt() { openEditor(navigation::EditorTool::forms); }
    Q_INVOKABLE void chooseDifferentFile();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void stepChanged();
    void errorMessageChanged();
    void arrivalChanged();

private:
    void setHasFields(std::optional<bool> hasFields);
    void setErrorMessage(std::optional<std::string> message);
    void makeScreen();
    void showArrival();

    ToolFlow::Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    std::optional<bool> m_hasFields;
    std::optional<std::string> m_errorMessage;
    forms::FormFillScreen* m_screen = nullptr;
    kit::ArrivalScreen* m_arrival = nullptr;
    concurrency::TaskScope m_tasks;
    kit::ChosenDocument* m_document = nullptr;
};

}  // namespace quillo::flows
