#pragma once

#include "quillo/navigation/EditorRequest.h"
#include "quillo/kit/AllDocumentsSheet.h"
#include "quillo/kit/WorkOrder.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quillo::navigation {
class ToolRouter;
}
namespace quillo::kit {
class LibraryListing;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
}
namespace quillo::kit {
class AppLock;
}

namespace quillo::kit {

class DocumentListModel;

// The first screen of every flow: the work order, the newest three of the
// documents it is given, the ways to bring one in (Files, Photos, Scan) and
// the locked vault, whose documents show only once AppLock is unlocked. Its
// one result is the document handed to `onChoose`. Main thread only.
class DocumentPickerStep final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    // title, description, input, output
    Q_PROPERTY(QVariantMap workOrder READ workOrderMap CONSTANT)
    Q_PROPERTY(QString resultPage READ resultPageName CONSTANT)
    Q_PROPERTY(QString resultPageText READ resultPageText CONSTANT)
    // The newest three (DocumentListModel).
    Q_PROPERTY(QObject* recentDocuments READ recentObject CONSTANT)
    Q_PROPERTY(bool showsAllFilesButton READ showsAllFilesButton NOTIFY documentsChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY documentsChanged)
    // The vault: its card while locked, its rows once unlocked.
    Q_PROPERTY(bool showsVault READ showsVault NOTIFY protectedChanged)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY unlockedChanged)
    Q_PROPERTY(QString protectedCountText READ protectedCountText NOTIFY protectedChanged)
    // The vault's documents once it is unlocked, none while it is locked
    // (DocumentListModel).
    Q_PROPERTY(QObject* protectedDocuments READ protectedObject CONSTANT)
    Q_PROPERTY(QString unlockMethod READ unlockMethod CONSTANT)
    Q_PROPERTY(bool showsAllFiles READ showsAllFiles WRITE setShowsAllFiles NOTIFY showsAllFilesChanged)
    Q_PROPERTY(QObject* allDocuments READ allDocumentsObject CONSTANT)
    Q_PROPERTY(bool isBuilding READ isBuilding NOTIFY isBuildingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)

public:
    using OnChoose = std::function<void(const storage::StoredDocument&)>;

    struct Services {
        kit::LibraryListing& library;
        storage::DocumentStore& store;
        kit::AppLock& lock;
        pdf::PDFEngine& engine;
        navigation::ToolRouter* router = nullptr;  // none: Scan does nothing
    };
    struct Setup {
        std::string title;
        std::string subtitle;
        std::string symbol;
        std::optional<WorkOrder> workOrder;  // none: the default order
        ResultPage resultPage;
        std::optional<navigation::ScanReturn> scanReturn;
        std::function<void()> onImport;
        OnChoose onChoose;
    };

    // The picker of a flow of one kind: the kind's title, subtitle and
    // symbol, the order (none: the default one), the result page, and a scan
    // that comes back to the flow.
    static Setup forFlow(navigation::ToolFlowKind kind, std::function<void()> onImport, OnChoose onChoose,
                         std::optional<WorkOrder> order = std::nullopt,
                         ResultPage page = ResultPage{ResultPage::Kind::generic, {}});

    DocumentPickerStep(Setup setup, Services services, QObject* parent = nullptr);
    ~DocumentPickerStep() override;

    void setDocuments(std::vector<storage::StoredDocument> documents);
    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    std::vector<storage::StoredDocument> recentDocuments() const;
    // The vault as last listed, whether or not it is unlocked.
    const std::vector<storage::StoredDocument>& protectedDocuments() const { return m_protected; }
    const WorkOrder& workOrder() const { return m_order; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    concurrency::Task<void> loadProtected();
    concurrency::Task<void> unlockProtected();
    // One PDF of the picked images, a page each, imported and chosen.
    concurrency::Task<void> importPhotos(std::vector<std::filesystem::path> images);

    QString title() const;
    QString subtitle() const;
    QString symbol() const;
    QVariantMap workOrderMap() const;
    QString resultPageName() const;
    QString resultPageText() const;
    DocumentListModel& recentRows() const { return *m_recentRows; }
    QObject* recentObject() const;
    bool showsAllFilesButton() const { return m_documents.size() > 3; }
    bool isEmpty() const { return m_documents.empty(); }
    bool showsVault() const { return !m_protected.empty(); }
    bool isUnlocked() const;
    QString protectedCountText() const;
    DocumentListModel& protectedRows() const { return *m_protectedRows; }
    QObject* protectedObject() const;
    QString unlockMethod() const { return m_unlockMethod; }
    bool showsAllFiles() const { return m_showsAllFiles; }
    void setShowsAllFiles(bool shows);
    QObject* allDocumentsObject() const { return m_allDocuments; }
    AllDocumentsSheet& allDocuments() const { return *m_allDocuments; }
    bool isBuilding() const { return m_building; }
    QString errorText() const;
    bool hasError() const { return m_errorMessage.has_value(); }

    Q_INVOKABLE void appear();
    Q_INVOKABLE void chooseRecent(int row);
    Q_INVOKABLE void chooseProtected(int row);
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void startImport();
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void importPhotoUrls(const QStringList& files);
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void documentsChanged();
    void protectedChanged();
    void unlockedChanged();
    void showsAllFilesChanged();
    void isBuildingChanged();
    void errorMessageChanged();

private:
    void setProtected(std::vector<storage::StoredDocument> documents);
    void showProtected();
    void setBuilding(bool building);
    void setErrorMessage(std::optional<std::string> message);

    Setup m_setup;
    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    WorkOrder m_order;
    QString m_unlockMethod;
    std::vector<storage::StoredDocument> m_documents;
    std::vector<storage::StoredDocument> m_protected;
    bool m_showsAllFiles = false;
    AllDocumentsSheet* m_allDocuments = nullptr;
    DocumentListModel* m_recentRows = nullptr;     // a child
    DocumentListModel* m_protectedRows = nullptr;  // a child
    bool m_building = false;
    std::optional<std::string> m_errorMessage;
    concurrency::TaskScope m_tasks;
};

// Local paths of file-chooser results ("file:" URLs or plain paths).
std::vector<std::filesystem::path> localPaths(const QStringList& files);

}  // namespace quillo::kit
