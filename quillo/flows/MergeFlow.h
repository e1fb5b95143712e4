#pragma once

#include "quillo/flows/ToolFlow.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <string>
#include <vector>

namespace quillo::kit {
class DocumentListModel;
}

namespace quillo::flows {

class PDFPagePreview;

// Merge: two or more documents chosen in the order they are tapped, put in
// order by dragging, merged into a file of the workspace, looked at, named
// and saved as a new document, the sources deleted when asked. Documents can
// be brought in on the way (PDF files, pictures, a scan). "Merge Documents"
// and "Save to Files" are ignored while either works: a second merge would
// make a second file, a second save would fail on the file the first moved.
// Main thread only.
class MergeFlow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The flow host makes the merge flow.")
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    // "Close" in the first step, "Back" after it.
    Q_PROPERTY(QString leadingTitle READ leadingTitle NOTIFY stepChanged)
    // The library's documents, each marked `isSelected` while chosen
    // (DocumentListModel).
    Q_PROPERTY(QObject* available READ availableObject CONSTANT)
    // The chosen documents in their order (DocumentListModel).
    Q_PROPERTY(QObject* chosen READ chosenObject CONSTANT)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY documentsChanged)
    // "Merge (3)"; "" below two.
    Q_PROPERTY(QString mergeCountTitle READ mergeCountTitle NOTIFY documentsChanged)
    Q_PROPERTY(bool keepsOriginals READ keepsOriginals WRITE setKeepsOriginals NOTIFY keepsOriginalsChanged)
    Q_PROPERTY(QString documentName READ documentNameText WRITE setDocumentNameText NOTIFY documentNameChanged)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setImporting NOTIFY isImportingChanged)
    Q_PROPERTY(bool showsPhotos READ showsPhotos WRITE setShowsPhotos NOTIFY showsPhotosChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool isBuilding READ isBuilding NOTIFY isBuildingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QObject* preview READ previewObject CONSTANT)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY savedChanged)

public:
    // Choosing the documents, putting them in order, the merged preview.
    enum class Step { Choose, Order, Preview };
    Q_ENUM(Step)

    explicit MergeFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~MergeFlow() override;

    Step step() const { return m_step; }
    const std::vector<storage::StoredDocument>& available() const { return m_available; }
    const std::vector<storage::StoredDocument>& chosen() const { return m_chosen; }
    const std::optional<std::filesystem::path>& mergedFile() const { return m_merged; }
    const std::optional<storage::StoredDocument>& saved() const { return m_saved; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const std::string& documentName() const { return m_name; }
    void setDocumentName(std::string name);
    PDFPagePreview& preview() const { return *m_preview; }
    kit::ArrivalScreen* arrival() const { return m_arrival; }

    // The library without the vault, newest first, and a scanned document
    // the router left for the flow, chosen.
    concurrency::Task<void> loadDocuments();
    // First in the list and last in the order, each at most once.
    void add(const storage::StoredDocument& document);
    // Chosen: out of the order; else at its end.
    void toggle(const storage::StoredDocument& document);
    // Moves the document at `from` in the order to `to`.
    void move(int from, int to);
    // Each file into the library in turn; a failure shows its text and the
    // rest still come in.
    concurrency::Task<void> importFiles(std::vector<std::filesystem::path> locations);
    // One document of the pictures (up to twelve), added.
    concurrency::Task<void> importPhotos(std::vector<std::filesystem::path> images);
    // The order's files into one new workspace file, then the preview step;
    // a failure stays on the order step.
    concurrency::Task<void> merge();
    // The merged file into the library under the name, then the sources
    // deleted unless kept; a failure keeps the file and every source.
    concurrency::Task<void> save();

    QString title() const;
    QString leadingTitle() const;
    kit::DocumentListModel& availableRows() const { return *m_availableRows; }
    kit::DocumentListModel& chosenRows() const { return *m_chosenRows; }
    QObject* availableObject() const;
    QObject* chosenObject() const;
    int chosenCount() const { return static_cast<int>(m_chosen.size()); }
    QString mergeCountTitle() const;
    bool keepsOriginals() const { return m_keepsOriginals; }
    void setKeepsOriginals(bool keeps);
    QString documentNameText() const { return QString::fromStdString(m_name); }
    void setDocumentNameText(const QString& name) { setDocumentName(name.toStdString()); }
    bool isImporting() const { return m_importing; }
    void setImporting(bool importing);
    bool showsPhotos() const { return m_showsPhotos; }
    void setShowsPhotos(bool shows);
    bool isWorking() const { return m_working; }
    bool isBuilding() const { return m_building; }
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* previewObject() const;
    QObject* arrivalObject() const;

    Q_INVOKABLE void appear();
    Q_INVOKABLE void toggleAt(int row);
    Q_INVOKABLE void moveChosen(int from, int to) { move(from, to); }
    Q_INVOKABLE void goToOrder();
    // "Back" one step, or "Close" from the first.
    Q_INVOKABLE void leading();
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void importFileUrls(const QStringList& files);
    Q_INVOKABLE void importPhotoUrls(const QStringList& files);
    Q_INVOKABLE void startMerge();
    Q_INVOKABLE void startSave();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void stepChanged();
    void documentsChanged();
    void keepsOriginalsChanged();
    void documentNameChanged();
    void isImportingChanged();
    void showsPhotosChanged();
    void isWorkingChanged();
    void isBuildingChanged();
    void errorMessageChanged();
    void savedChanged();

private:
    void setStep(Step step);
    void setWorking(bool working);
    void setBuilding(bool building);
    void setErrorMessage(std::optional<std::string> message);
    // The lists' rows brought to the documents, then documentsChanged.
    void showDocuments();

    ToolFlow::Services m_services;
    Step m_step = Step::Choose;
    std::vector<storage::StoredDocument> m_available;
    std::vector<storage::StoredDocument> m_chosen;
    bool m_keepsOriginals = true;
    bool m_importing = false;
    bool m_showsPhotos = false;
    bool m_working = false;
    bool m_building = false;
    std::optional<std::string> m_errorMessage;
    std::optional<std::filesystem::path> m_merged;
    std::optional<storage::StoredDocument> m_saved;
    std::string m_name;
    kit::DocumentListModel* m_availableRows = nullptr;  // children
    kit::DocumentListModel* m_chosenRows = nullptr;
    PDFPagePreview* m_preview = nullptr;
    kit::ArrivalScreen* m_arrival = nullptr;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
