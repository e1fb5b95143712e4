#pragma once

#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/WorkOrder.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::kit {

// The document a flow works on and the way to it: the picker over the
// library, the file chooser's imports and the document the router hands
// over. A flow hears of each choice and of each import that failed; what a
// choice starts is the flow's own. Main thread only.
class ChosenDocument final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* picker READ pickerObject CONSTANT)
    Q_PROPERTY(bool isChosen READ isChosen NOTIFY chosenChanged)
    Q_PROPERTY(QString name READ name NOTIFY chosenChanged)
    Q_PROPERTY(QString relativePath READ relativePath NOTIFY chosenChanged)
    // The file chooser is up.
    Q_PROPERTY(bool isImporting READ isImporting WRITE setImporting NOTIFY isImportingChanged)

public:
    // Where the documents come from: the window's library listing, reloaded
    // (the app's list follows), or every document of the store.
    enum class Listing { library, store };

    struct Setup {
        navigation::ToolFlowKind kind = navigation::ToolFlowKind::watermark;
        std::optional<WorkOrder> workOrder;  // none: the default order
        ResultPage resultPage{ResultPage::Kind::generic, {}};
        Listing listing = Listing::store;
        // Each choice (a pick, an import, the router's hand-off), once it is
        // the chosen document, even when it was chosen already.
        std::function<void(const storage::StoredDocument&)> onChoose;
        // An import that failed, in the person's words.
        std::function<void(const std::string&)> onFailure;
    };
    using Services = DocumentPickerStep::Services;
    // The part of a flow's services the choice needs.
    template <class FlowServices>
    static Services of(const FlowServices& services)
    {
        return {services.library, services.store, services.lock, services.engine, services.router};
    }

    // Owned by its parent, never by QML.
    ChosenDocument(Setup setup, Services services, QObject* parent = nullptr);
    ~ChosenDocument() override;

    DocumentPickerStep& picker() const { return *m_picker; }
    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    const std::optional<storage::StoredDocument>& chosen() const { return m_chosen; }
    // The chosen document is one the router handed over as made for the
    // flow (a scan), so a result may take its place.
    bool isMadeForTheFlow() const { return m_madeForTheFlow; }

    // The documents as listed now, then a document the router holds for the
    // flow, taken once while nothing is chosen.
    concurrency::Task<void> loadLibrary();
    void choose(const storage::StoredDocument& document);
    // Nothing chosen: the picker again.
    void clear();
    // Each file into the library in turn, at the top of the list, and chosen;
    // a failure is reported and the rest still come in. The imports are not
    // tied to the flow: when it is gone, what came in stays in the library
    // and nothing is reported.
    concurrency::TaskHandle importFiles(std::vector<std::filesystem::path> files);

    QObject* pickerObject() const { return m_picker; }
    bool isChosen() const { return m_chosen.has_value(); }
    QString name() const;
    QString relativePath() const;
    bool isImporting() const { return m_importing; }
    void setImporting(bool importing);

    Q_INVOKABLE void appear();
    // The file chooser's answer ("file:" URLs or paths); none: cancelled.
    Q_INVOKABLE void importFileUrls(const QStringList& files);

signals:
    void chosenChanged();
    void isImportingChanged();

private:
    void setDocuments(std::vector<storage::StoredDocument> documents);
    void take(const storage::StoredDocument& document, bool madeForTheFlow);
    void add(const storage::StoredDocument& imported);
    void fail(const std::string& failure);
    static concurrency::Task<void> importInTurn(storage::DocumentStore& store,
                                                std::vector<std::filesystem::path> files,
                                                QPointer<ChosenDocument> owner);

    Setup m_setup;
    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    DocumentPickerStep* m_picker = nullptr;
    std::vector<storage::StoredDocument> m_documents;
    std::optional<storage::StoredDocument> m_chosen;
    bool m_madeForTheFlow = false;
    bool m_importing = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::kit
