#pragma once

#include "quillo/navigation/EditorRequest.h"

#include "platform/concurrency/Spawn.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::storage {
class DocumentStore;
}

namespace quillo::navigation {
class ToolRouter;
}

namespace quillo::app {

// Turns the router's requests into what the window presents, one cover at a
// time: the Wi-Fi share screen, the camera, a flow, the merge flow, the
// editor's document picker, the editor, a document opened in the editor and
// the review of imported images, in that order of precedence; the file
// importer, the photo picker and the message alert beside them. Closing a
// cover writes none (or false) into the field that presented it. It also owns
// what happens to picked files: PDFs go into the library, images into a page
// review. Main thread only.
class ToolRoutes final : public QObject {
    Q_OBJECT
    // The cover showing now.
    Q_PROPERTY(Route route READ route NOTIFY routeChanged)
    // What the cover shows: the mode, the flow, the tool, the document's name.
    Q_PROPERTY(QString routeDetail READ routeDetail NOTIFY routeChanged)
    Q_PROPERTY(QString pickerTool READ pickerTool NOTIFY routeChanged)
    // The pictures' review under way, "" for none: it lasts while another
    // cover shows over it (an editor a hand-off opens), so that what the
    // review came to (its arrival screen) is what shows again after.
    Q_PROPERTY(QString imageImportKey READ imageImportKey NOTIFY routeChanged)

public:
    // The covers, in their order of precedence; `NoRoute` while none shows.
    enum Route { NoRoute, NetworkShare, Camera, Flow, Merge, EditorPicker, Editor, Document, ImageReview };
    Q_ENUM(Route)

    // Reads image files into capture-session pages and says how many pages
    // the session holds afterwards.
    using PageReview = std::function<concurrency::Task<std::size_t>(QList<QByteArray> images)>;
    static constexpr qint64 kMaxImageBytes = 100 * 1024 * 1024;
    // The most pictures one Import Images takes.
    static constexpr std::size_t kMaxPickedImages = 12;

    ToolRoutes(navigation::ToolRouter& router, storage::DocumentStore* store, PageReview review,
               concurrency::Clock* clock = nullptr, QObject* parent = nullptr);
    ~ToolRoutes() override;

    struct ImageImport {
        QString id;
        std::size_t pageCount = 0;
    };

    Route route() const;
    // A cover is up, or the picked document's editor is about to come up.
    bool presents() const { return route() != NoRoute || m_picking; }
    QString routeDetail() const;
    QString pickerTool() const;
    QString imageImportKey() const { return m_imageImport ? m_imageImport->id : QString(); }
    const std::optional<navigation::EditorRequest>& editorPick() const { return m_editorPick; }
    const std::optional<ImageImport>& imageImport() const { return m_imageImport; }
    // The request the picker shows: the router's request while it names no document.
    std::optional<navigation::EditorRequest> pickerRequest() const;

    // The presented screen closed itself.
    Q_INVOKABLE void close();
    // The picker's choice: closes the picker at once and opens the editor on
    // the document with the picker's tool 0.32 s later.
    void pick(const storage::StoredDocument& document);
    // Picked files: PDFs into the library in order (a failure skips the
    // file), then the images, read whole, into one page review.
    concurrency::Task<void> importFiles(std::vector<std::filesystem::path> locations);
    Q_INVOKABLE void importFileUrls(const QStringList& localFiles);
    // Pictures chosen for Import Images, the first twelve of them, read
    // whole into one page review.
    Q_INVOKABLE void importImageUrls(const QStringList& localFiles);
    // Images become the pages of one new review; none read gives a message.
    concurrency::Task<void> reviewImages(QList<QByteArray> images);

signals:
    void routeChanged();

private:
    void watchEditorRequest();
    void watchPendingImages();
    void setEditorPick(std::optional<navigation::EditorRequest> request);
    void setImageImport(std::optional<ImageImport> batch);
    void routeMayHaveChanged();

    navigation::ToolRouter& m_router;
    storage::DocumentStore* m_store;
    PageReview m_review;
    concurrency::Clock& m_clock;
    std::optional<navigation::EditorRequest> m_editorPick;
    std::optional<ImageImport> m_imageImport;
    Route m_lastRoute = NoRoute;
    QString m_lastDetail;
    bool m_picking = false;
    QString m_lastImageImport;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::app
