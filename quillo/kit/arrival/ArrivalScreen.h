#pragma once

#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Geometry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
}
namespace quillo::navigation {
class ToolRouter;
}

namespace quillo::kit {

class MailHandoff;

// The label of a page's paper: "A4 · 210 × 297 MM" when the size in
// millimetres is within 3 mm of a named paper size either way round, else
// the measure alone; nothing for a size that is not a finite, sensible number.
std::optional<std::string> makePaperLabel(graphics::Size displayedPoints);

// The three corners of the fold on a page card's top-trailing corner: top
// left, top right, bottom right of the rectangle (y grows downward).
std::array<graphics::Point, 3> cornerFoldPath(graphics::Rect rect);

// The screen every tool lands on with its new document: the saved stamp, the
// first page, its facts and paper, renaming, mail, the text of the document
// and the hand-offs to the next tool. A next step that opens another tool
// closes the screen first and writes the router 0.3 s later, so the next
// cover opens after this one has gone. Main thread only.
class ArrivalScreen final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A flow makes the arrival screen of its result.")
    Q_PROPERTY(QString name READ name NOTIFY documentChanged)
    Q_PROPERTY(QString factsLine READ factsLine NOTIFY documentChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY documentChanged)
    // How many sheets show behind the page: 0, 1 or 2.
    Q_PROPERTY(int sheetsBehind READ sheetsBehind NOTIFY documentChanged)
    Q_PROPERTY(QString paperLabel READ paperLabelText NOTIFY paperLabelChanged)
    // The first page as a data: URL, empty until it is rendered.
    Q_PROPERTY(QString pageImage READ pageImage NOTIFY pageImageChanged)
    Q_PROPERTY(int liveItemCount READ liveItemCount CONSTANT)
    Q_PROPERTY(QString liveCountText READ liveCountText CONSTANT)
    Q_PROPERTY(bool showsReturn READ showsReturn NOTIFY returnChanged)
    Q_PROPERTY(QString returnTitle READ returnTitle NOTIFY returnChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY extractingChanged)
    Q_PROPERTY(bool isExtracting READ isExtracting NOTIFY extractingChanged)
    // The sheet over the screen: none, or the extracted text.
    Q_PROPERTY(Sheet presented READ presented NOTIFY presentedChanged)
    Q_PROPERTY(QString presentedText READ presentedText NOTIFY presentedChanged)
    Q_PROPERTY(bool mailUnavailable READ mailUnavailable WRITE setMailUnavailable NOTIFY mailUnavailableChanged)
    // How the last mail hand-off went: "", "attached" or "folderOpened".
    Q_PROPERTY(QString mailOutcome READ mailOutcome NOTIFY mailOutcomeChanged)
    Q_PROPERTY(bool isRenaming READ isRenaming WRITE setRenaming NOTIFY renamingChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)

public:
    enum Sheet { NoSheet, TextSheet };
    Q_ENUM(Sheet)

    struct Services {
        storage::DocumentStore& store;
        pdf::PDFEngine& engine;
        navigation::ToolRouter* router = nullptr;  // none: the next steps only close
        MailHandoff* mail = nullptr;        // none: mail is not set up
        concurrency::Clock* clock = nullptr;  // the system clock when none
        std::function<void()> requestReviewIfDue;
        // Share: this desktop has no share sheet, so the file is shown in
        // its folder for the user to hand on.
        std::function<void(const std::filesystem::path&)> showInFolder;
    };
    // A tile of the grid, in grid order.
    enum class Tile { word, jpg, protect, compress, translate, split, sign, email, text };
    static constexpr int tileCount = 9;
    // The symbol drawn on the tile.
    static std::string_view symbol(Tile tile);

    ArrivalScreen(storage::StoredDocument document, int liveItemCount, std::function<void()> onClose,
                  Services services, QObject* parent = nullptr);
    ~ArrivalScreen() override;

    const storage::StoredDocument& document() const { return m_document; }
    const std::optional<std::string>& paperLabel() const { return m_paperLabel; }
    bool hasPageImage() const { return !m_pageImage.isEmpty(); }

    // The first page and its paper label; failures leave both as they were.
    concurrency::Task<void> loadPreview();
    // One extraction at a time; its text, or an empty one on failure, opens
    // the text sheet.
    concurrency::Task<void> runTextExtraction();
    concurrency::Task<void> commitRename();
    // Closes now and hands the document to the tile's tool 0.3 s later.
    void activate(Tile tile);

    QString name() const;
    QString factsLine() const;
    int pageCount() const { return static_cast<int>(m_document.pageCount); }
    int sheetsBehind() const;
    QString paperLabelText() const;
    QString pageImage() const { return m_pageImage; }
    int liveItemCount() const { return m_liveItemCount; }
    QString liveCountText() const;
    bool showsReturn() const;
    QString returnTitle() const;
    QVariantList tiles() const;
    bool isExtracting() const { return m_extracting; }
    Sheet presented() const { return m_presented ? TextSheet : NoSheet; }
    QString presentedText() const;
    bool mailUnavailable() const { return m_mailUnavailable; }
    void setMailUnavailable(bool unavailable);
    QString mailOutcome() const { return m_mailOutcome; }
    bool isRenaming() const { return m_renaming; }
    void setRenaming(bool renaming);
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString& text);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void close();
    Q_INVOKABLE void activateTile(int index);
    Q_INVOKABLE void keepEditing();
    Q_INVOKABLE void continueAfterScan();
    Q_INVOKABLE void startRename();
    Q_INVOKABLE void saveRename();
    Q_INVOKABLE void composeMail();
    Q_INVOKABLE void dismissSheet();
    Q_INVOKABLE void share();

signals:
    void documentChanged();
    void paperLabelChanged();
    void pageImageChanged();
    void returnChanged();
    void extractingChanged();
    void presentedChanged();
    void mailUnavailableChanged();
    void mailOutcomeChanged();
    void renamingChanged();
    void renameTextChanged();

private:
    void closeThenRoute(std::function<void(navigation::ToolRouter&)> step);
    void openFlow(navigation::ToolFlowKind kind);
    void openEditor(navigation::EditorTool tool);
    void setPresented(std::optional<std::string> text);
    std::filesystem::path file() const;

    storage::StoredDocument m_document;
    int m_liveItemCount = 0;
    std::function<void()> m_onClose;
    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    QString m_pageImage;
    std::optional<std::string> m_paperLabel;
    std::optional<std::string> m_presented;
    bool m_extracting = false;
    bool m_mailUnavailable = false;
    QString m_mailOutcome;
    bool m_renaming = false;
    QString m_renameText;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::kit
