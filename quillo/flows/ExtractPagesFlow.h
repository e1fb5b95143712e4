#pragma once

#include "quillo/flows/ToolFlow.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillo::flows {

// The selection chips, in the row's order.
enum class PageChip { all, none, odd, even, firstHalf, secondHalf };
// The chips a document of `pageCount` pages shows: the halves from 3 pages on.
std::vector<PageChip> pageChips(int pageCount);
std::string chipTitle(PageChip chip);
std::string_view rawValue(PageChip chip);
std::optional<PageChip> pageChipFromRawValue(std::string_view raw);
// The 0-based pages a chip selects; "odd" and "even" count as the user
// does, from 1, and the middle page of an odd count is in the second half.
std::set<int> chipSelection(PageChip chip, int pageCount);

// The selected pages in words, from 1: runs of consecutive pages as "1–3",
// joined with ", "; from seven runs on the first five and "…".
std::string pageListText(const std::set<int>& selected);
// What "Extract" will make of the selection, or the hint for none.
std::string outcomeText(const std::set<int>& selected, bool splitsApart);

// The pages of the chosen document as the grid shows them: number, the
// thumbnail once made and whether the page is selected; one row changes at
// a time.
class ExtractPageModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { numberRole = Qt::UserRole + 1, thumbnailRole, selectedRole };

    explicit ExtractPageModel(QObject* parent = nullptr);

    int count() const { return m_count; }
    // `count` pages, none selected, no thumbnails.
    void reset(int count);
    void setThumbnail(int page, QByteArray png);
    bool hasThumbnail(int page) const { return m_thumbnails.contains(page); }
    const std::map<int, QByteArray>& thumbnails() const { return m_thumbnails; }
    void setSelected(std::set<int> selected);
    const std::set<int>& selected() const { return m_selected; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void selectionChanged();

private:
    void rowChanged(int page, int role);

    int m_count = 0;
    std::map<int, QByteArray> m_thumbnails;
    std::set<int> m_selected;
};

// Extract Pages, a screen of its own over the picker: the chosen document's
// pages to select, then one new document of them or one per page, imported
// as made documents (into the source's folder when the source is locked)
// and landed on the arrival screen with the first. The source is never
// changed. Thumbnails are made only for cells that ask, once a page. Main
// thread only.
class ExtractPagesFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject* picker READ pickerObject CONSTANT)
    Q_PROPERTY(QObject* pages READ pagesObject CONSTANT)
    Q_PROPERTY(bool isChosen READ isChosen NOTIFY chosenChanged)
    // One row per chip of the document: value, title.
    Q_PROPERTY(QVariantList chips READ chipRows NOTIFY chipsChanged)
    Q_PROPERTY(bool splitsApart READ splitsApart WRITE setSplitsApart NOTIFY splitsApartChanged)
    Q_PROPERTY(QString outcomeText READ outcome NOTIFY outcomeChanged)
    Q_PROPERTY(bool canExtract READ canExtract NOTIFY outcomeChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY savedChanged)

public:
    static constexpr double kThumbnailSize = 300;
    // Brings one finished file into the library as a result of `source`.
    using Importer = std::function<concurrency::Task<storage::StoredDocument>(
        std::filesystem::path file, std::string name, storage::StoredDocument source)>;

    explicit ExtractPagesFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~ExtractPagesFlow() override;

    kit::DocumentPickerStep& picker() const { return *m_picker; }
    ExtractPageModel& pageModel() const { return *m_pages; }
    const std::optional<storage::StoredDocument>& chosen() const { return m_chosen; }
    const std::set<int>& selected() const { return m_pages->selected(); }
    const std::optional<storage::StoredDocument>& saved() const { return m_saved; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    kit::ArrivalScreen* arrival() const { return m_arrival; }
    // The default imports through importResult; a test puts its own here.
    void setImporter(Importer importer) { m_import = std::move(importer); }

    // The library, and a document the router left for the flow while none
    // is chosen.
    concurrency::Task<void> prepare();
    // Once per flow: the picker does not come back.
    void choose(const storage::StoredDocument& document);
    // The page count (0 when the document does not open, without a message);
    // clears the selection and the thumbnails.
    concurrency::Task<void> loadPages(storage::StoredDocument document);
    concurrency::Task<void> importPicked(std::filesystem::path location);
    // A page of no thumbnail yet; a failure leaves none, and the next ask
    // tries again.
    concurrency::Task<void> loadThumbnail(int page);
    void toggle(int page);
    void applyChip(PageChip chip);
    // Ignored without a document or a selection, and while one works.
    concurrency::Task<void> extract();

    QString title() const;
    QObject* pickerObject() const;
    QObject* pagesObject() const { return m_pages; }
    bool isChosen() const { return m_chosen.has_value(); }
    QVariantList chipRows() const;
    bool splitsApart() const { return m_splitsApart; }
    void setSplitsApart(bool splits);
    QString outcome() const;
    bool canExtract() const { return !m_working && !selected().empty(); }
    bool isWorking() const { return m_working; }
    bool isImporting() const { return m_importing; }
    void setImporting(bool importing);
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* arrivalObject() const;

    Q_INVOKABLE void appear();
    Q_INVOKABLE void toggleAt(int page) { toggle(page); }
    Q_INVOKABLE void chip(const QString& value);
    // A cell came on screen, or left it before its thumbnail was made.
    Q_INVOKABLE void cellShown(int page);
    Q_INVOKABLE void cellHidden(int page);
    Q_INVOKABLE void importFileUrls(const QStringList& files);
    Q_INVOKABLE void startExtract();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void chosenChanged();
    void chipsChanged();
    void splitsApartChanged();
    void outcomeChanged();
    void isWorkingChanged();
    void isImportingChanged();
    void errorMessageChanged();
    void savedChanged();

private:
    void setWorking(bool working);
    void setErrorMessage(std::optional<std::string> message);
    void setSaved(storage::StoredDocument document);

    ToolFlow::Services m_services;
    kit::DocumentPickerStep* m_picker = nullptr;
    ExtractPageModel* m_pages = nullptr;
    Importer m_import;
    std::vector<storage::StoredDocument> m_documents;
    std::optional<storage::StoredDocument> m_chosen;
    bool m_splitsApart = false;
    bool m_working = false;
    bool m_importing = false;
    std::optional<std::string> m_errorMessage;
    std::optional<storage::StoredDocument> m_saved;
    kit::ArrivalScreen* m_arrival = nullptr;
    std::map<int, concurrency::TaskHandle> m_thumbnailTasks;
    // The chosen document, opened once on the engine's executor for all its
    // thumbnails and only touched there.
    struct OpenDocument;
    std::shared_ptr<OpenDocument> m_open;
    std::uint64_t m_pagesGeneration = 0;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
