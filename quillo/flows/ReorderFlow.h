#pragma once

#include "quillo/flows/ToolFlow.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillo::flows {

// One page of the result: which source page, the quarter turns the user
// added, and its thumbnail once made (the page as stored, the user's turn not
// applied). Ids never repeat within a flow.
struct ReorderPage {
    std::uint64_t id = 0;
    int sourceIndex = 0;
    int rotation = 0;  // 0, 90, 180 or 270, clockwise
    std::optional<QByteArray> thumbnail;
    friend bool operator==(const ReorderPage&, const ReorderPage&) = default;
};

// The pages as the grid shows them, in result order. Every rule of the grid
// lives here and works by id: a view only reports which tile a drag entered,
// and a thumbnail lands in the entry that asked for it, or nowhere once that
// entry is gone.
class ReorderPageModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // -1 for none.
    Q_PROPERTY(int selectedPosition READ selectedPosition NOTIFY selectionChanged)

public:
    enum Role { idRole = Qt::UserRole + 1, thumbnailRole, rotationRole, badgeRole, selectedRole, draggingRole };

    explicit ReorderPageModel(QObject* parent = nullptr);

    const std::vector<ReorderPage>& pages() const { return m_pages; }
    int count() const { return static_cast<int>(m_pages.size()); }
    std::optional<int> selected() const { return m_selected; }
    int selectedPosition() const { return m_selected.value_or(-1); }
    std::optional<std::uint64_t> dragging() const { return m_dragging; }

    // One entry per page, in page order, unturned and without thumbnails.
    void reset(int pageCount);
    // Into the entry with this id, wherever it is now; nothing when it is gone.
    void setThumbnail(std::uint64_t id, QByteArray png);
    std::optional<int> positionOf(std::uint64_t id) const;

    // The selection is a position, not a page: a move keeps it in place.
    Q_INVOKABLE void select(int position);
    Q_INVOKABLE void rotate(int position);
    Q_INVOKABLE void remove(int position);
    Q_INVOKABLE void startDrag(quint64 id);
    // The dragged entry takes the place of the one whose tile it entered.
    Q_INVOKABLE void dragEntered(quint64 targetId);
    // A drop anywhere ends the drag; the drop itself moves nothing.
    Q_INVOKABLE void endDrag();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void selectionChanged();

private:
    void setSelected(std::optional<int> position);
    void rowChanged(int position);

    std::vector<ReorderPage> m_pages;
    std::optional<int> m_selected;
    std::optional<std::uint64_t> m_dragging;
    std::uint64_t m_nextId = 1;
};

// The reorder tool, a screen of its own: the picker until a document is
// chosen, then its pages to drag, turn and remove, and the save of a new
// document from that plan (the chosen one is never changed), imported like
// every tool's result, into a locked folder for a locked document's pages.
// Main thread only.
class ReorderFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject* picker READ pickerObject CONSTANT)
    Q_PROPERTY(QObject* pages READ pagesObject CONSTANT)
    Q_PROPERTY(bool isChosen READ isChosen NOTIFY chosenChanged)
    Q_PROPERTY(QString name READ nameText WRITE setNameText NOTIFY nameChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY saveTitleChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY savedChanged)

public:
    static constexpr double kThumbnailSize = 200;

    explicit ReorderFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~ReorderFlow() override;

    kit::DocumentPickerStep& picker() const { return *m_picker; }
    ReorderPageModel& pageModel() const { return *m_pages; }
    const std::optional<storage::StoredDocument>& chosen() const { return m_chosen; }
    const std::string& name() const { return m_name; }
    void setName(std::string name);
    const std::optional<storage::StoredDocument>& saved() const { return m_saved; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    kit::ArrivalScreen* arrival() const { return m_arrival; }

    concurrency::Task<void> loadDocuments();
    // The editor for the document, its name "<name> — reordered", and its
    // pages loading.
    void choose(const storage::StoredDocument& document);
    // The page count, then each thumbnail in turn; a document that does not
    // open shows no pages and no message.
    concurrency::Task<void> loadPages(storage::StoredDocument document);
    // Ignored while a save works, and for no pages.
    concurrency::Task<void> save();

    QString title() const;
    QObject* pickerObject() const;
    QObject* pagesObject() const { return m_pages; }
    bool isChosen() const { return m_chosen.has_value(); }
    QString nameText() const { return QString::fromStdString(m_name); }
    void setNameText(const QString& name) { setName(name.toStdString()); }
    QString saveTitle() const;
    bool isWorking() const { return m_working; }
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* arrivalObject() const;

    Q_INVOKABLE void appear();
    Q_INVOKABLE void saveResult();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void chosenChanged();
    void nameChanged();
    void saveTitleChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void savedChanged();

private:
    void setWorking(bool working);
    void setErrorMessage(std::optional<std::string> message);
    // loadPages' work: it reads the flow only through `self`, which it looks
    // at after every wait, so it may run on after the flow has gone.
    static concurrency::Task<void> loadPagesOf(QPointer<ReorderFlow> self, pdf::PDFEngine& engine,
                                               std::filesystem::path file);

    ToolFlow::Services m_services;
    kit::DocumentPickerStep* m_picker = nullptr;
    ReorderPageModel* m_pages = nullptr;
    std::optional<storage::StoredDocument> m_chosen;
    std::string m_name;
    bool m_working = false;
    std::optional<std::string> m_errorMessage;
    std::optional<storage::StoredDocument> m_saved;
    kit::ArrivalScreen* m_arrival = nullptr;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
