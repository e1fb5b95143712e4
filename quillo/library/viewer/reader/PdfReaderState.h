#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace quillo::viewer {

// What a reader last loaded. Two stamps are equal when the file, its size,
// its modification time and the caller's revision all are.
struct PdfReaderStamp {
    // Stands for a modification time that could not be read.
    static constexpr std::int64_t distantPast = std::numeric_limits<std::int64_t>::min();

    std::filesystem::path file;
    std::int64_t size = 0;                  // 0 when it cannot be read
    std::int64_t modifiedNanoseconds = distantPast;
    std::int64_t revision = 0;

    friend bool operator==(const PdfReaderStamp&, const PdfReaderStamp&) = default;
};

// The file's size and modification time in one metadata read; a file that
// is gone or cannot be read gives 0 and distantPast.
PdfReaderStamp currentStamp(const std::filesystem::path& file, std::int64_t revision);

// When a reader opens its file again and where it goes after a (re)load,
// kept apart from the view that draws the pages. The view opens the file on
// `reloadRequested`, reports what it got with documentLoaded(), tells the
// page at the top of its viewport with setCurrentPage(), and scrolls on
// `jumpRequested`.
//
// The rule: an update reloads when the stamp differs from the loaded one or
// no document shows, so a file that failed to open is retried at every
// update. After a reload the reader goes back to the page the user was on,
// clamped to the new page count; the opening page wins once, at the first
// load that can use it, and never again. Updates come from a change of
// `url`, `revision` or `openingPage`, from update() (the view calls it when
// it comes back into sight) and from a change of the file on disk.
// Main thread only.
class PdfReaderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(qint64 revision READ revision WRITE setRevision NOTIFY revisionChanged)
    // A zero-based page index; undefined for none.
    Q_PROPERTY(QVariant openingPage READ openingPageValue WRITE setOpeningPageValue NOTIFY openingPageChanged)
    // The file the view opens on `reloadRequested`: `url` with a query that
    // differs at every load.
    Q_PROPERTY(QUrl source READ source NOTIFY reloadRequested)
    // The view shows a document with at least one page.
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY hasDocumentChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY hasDocumentChanged)
    // No document shows because the file was not there at the last load
    // (deleted or moved behind the app), not because it did not open.
    Q_PROPERTY(bool isMissing READ isMissing NOTIFY hasDocumentChanged)
    Q_PROPERTY(bool hasJumped READ hasJumped NOTIFY hasJumpedChanged)
    // Between a reload request and the view's report of what it opened.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // How many times the file was opened.
    Q_PROPERTY(int loadCount READ loadCount NOTIFY reloadRequested)
    // The page a requested load shows at the top (zero-based, not yet
    // clamped to the page count it will find).
    Q_PROPERTY(int startPage READ startPage NOTIFY reloadRequested)
    // The zoom, in pixels per PDF point: fitted to the width after every
    // (re)load, never below that fit, at most maximumScale.
    Q_PROPERTY(qreal scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(qreal minimumScale READ minimumScale NOTIFY scaleChanged)
    Q_PROPERTY(qreal maximumScale READ maximumScale CONSTANT)
    Q_PROPERTY(bool fitted READ fitted NOTIFY scaleChanged)
    // The width the pages are laid out in, in pixels.
    Q_PROPERTY(qreal viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewportWidthChanged)

public:
    explicit PdfReaderState(QObject* parent = nullptr);
    ~PdfReaderState() override;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    qint64 revision() const { return m_revision; }
    void setRevision(qint64 revision);
    std::optional<std::int64_t> openingPage() const { return m_openingPage; }
    void setOpeningPage(std::optional<std::int64_t> page);
    QVariant openingPageValue() const;
    void setOpeningPageValue(const QVariant& page);

    QUrl source() const { return m_source; }
    bool hasDocument() const { return m_pageCount > 0; }
    int pageCount() const { return m_pageCount; }
    bool isMissing() const { return m_missing; }
    bool hasJumped() const { return m_hasJumped; }
    int loadCount() const { return m_loadCount; }
    int startPage() const;
    bool isLoading() const { return m_awaitingLoad; }
    qreal scale() const { return m_scale; }
    // Clamped to [minimumScale, maximumScale]; ignored before the first fit.
    void setScale(qreal scale);
    qreal minimumScale() const { return m_minimumScale; }
    static constexpr qreal maximumScale() { return 5.0; }
    // The scale that fits a page this wide (in points) to the viewport.
    static qreal fittedScale(qreal viewportWidth, qreal widestPageWidth)
    {
        return std::min(viewportWidth / widestPageWidth, maximumScale());
    }
    bool fitted() const { return m_fitted; }
    qreal viewportWidth() const { return m_viewportWidth; }
    // A width that differs lays the pages out again; an unfitted document
    // (loaded while the view had no width) is fitted at the first width.
    void setViewportWidth(qreal width);
    const std::optional<PdfReaderStamp>& loaded() const { return m_loaded; }
    std::optional<int> currentPage() const { return m_currentPage; }

    // Applies the reload rule now.
    Q_INVOKABLE void update();
    // What the view's document holds after a (re)load: its page count, or 0
    // when the file did not open as a PDF (damaged, needs a password, gone),
    // and the width of its widest page in points, as shown (rotation applied).
    Q_INVOKABLE void documentLoaded(int pageCount, qreal widestPageWidth);
    // The page at the top of the viewport; -1 for none.
    Q_INVOKABLE void setCurrentPage(int page);

signals:
    void urlChanged();
    void revisionChanged();
    void openingPageChanged();
    void reloadRequested();
    void hasDocumentChanged();
    void hasJumpedChanged();
    void isLoadingChanged();
    // Show this page (zero-based, within the document) at the top.
    void jumpRequested(int page);
    void scaleChanged();
    void viewportWidthChanged();

private:
    void setHasJumped();
    // Fits the widest page to the viewport's width when both are known.
    void refit();
    void watch(const std::filesystem::path& file);

    QUrl m_url;
    qint64 m_revision = 0;
    std::optional<std::int64_t> m_openingPage;
    QUrl m_source;
    std::optional<PdfReaderStamp> m_loaded;
    // Where the pending load goes once its document is known.
    std::optional<std::int64_t> m_target;
    bool m_awaitingLoad = false;
    std::optional<int> m_currentPage;
    int m_pageCount = 0;
    bool m_missing = false;
    int m_loadCount = 0;
    bool m_hasJumped = false;
    qreal m_widestPageWidth = 0;
    qreal m_viewportWidth = 0;
    qreal m_scale = 1;
    qreal m_minimumScale = 1;
    bool m_fitted = false;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

}  // namespace quillo::viewer
