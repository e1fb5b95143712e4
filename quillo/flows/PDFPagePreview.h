#pragma once

#include "platform/concurrency/Spawn.h"

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::pdf {
class PDFEngine;
}

namespace quillo::flows {

// The first pages of a PDF that is not in the library yet, to look at
// before saving it: at most kMaxPages, rendered at 110 dpi, shown one at a
// time or all in a grid. A page that does not render is left out, so the
// counter counts only the pages shown; a file that does not open shows no
// pages at all. The file is never changed. Main thread only.
class PDFPagePreview final : public QObject {
    Q_OBJECT
    // Its pictures' key in PagePreviewImages; every load gets a new one, so
    // no view shows a cached page of an earlier file.
    Q_PROPERTY(QString key READ key NOTIFY pagesChanged)
    Q_PROPERTY(int count READ count NOTIFY pagesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY pagesChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool usesGrid READ usesGrid WRITE setUsesGrid NOTIFY usesGridChanged)
    // "3/12"; "" while there are no pages.
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)
    Q_PROPERTY(QString layoutSymbol READ layoutSymbol NOTIFY usesGridChanged)
    Q_PROPERTY(QString layoutLabel READ layoutLabel NOTIFY usesGridChanged)

public:
    static constexpr int kMaxPages = 30;
    static constexpr double kDPI = 110;

    explicit PDFPagePreview(pdf::PDFEngine& engine, QObject* parent = nullptr);
    ~PDFPagePreview() override;

    // Another file: its pages load; the position and the layout stay.
    void setFile(std::filesystem::path file);
    const std::filesystem::path& file() const { return m_file; }
    const std::vector<QImage>& pages() const { return m_pages; }

    // Renders the pages on the engine's executor and shows them all at
    // once; cancelled with the preview or by another file.
    concurrency::Task<void> load(std::filesystem::path file);

    QString key() const { return QString::fromStdString(boardKey()); }
    int count() const { return static_cast<int>(m_pages.size()); }
    bool isLoading() const { return m_pages.empty(); }
    int index() const { return m_index; }
    void setIndex(int index);
    bool usesGrid() const { return m_usesGrid; }
    void setUsesGrid(bool usesGrid);
    QString counterText() const;
    QString layoutSymbol() const;
    QString layoutLabel() const;

    // A grid cell's tap: the pager on that page.
    Q_INVOKABLE void showPage(int index);
    Q_INVOKABLE void toggleLayout() { setUsesGrid(!m_usesGrid); }

signals:
    void pagesChanged();
    void indexChanged();
    void usesGridChanged();
    void counterChanged();

private:
    void setPages(std::vector<QImage> pages);
    std::string boardKey() const { return m_key + "-" + std::to_string(m_version); }

    pdf::PDFEngine& m_engine;
    std::string m_key;
    std::uint64_t m_version = 0;
    std::filesystem::path m_file;
    std::vector<QImage> m_pages;
    int m_index = 0;
    bool m_usesGrid = false;
    concurrency::TaskHandle m_loading;
    concurrency::TaskScope m_tasks;
};

// Serves the previews' pages as "image://quillopreview/<key>/<index>" from
// the pictures in memory, for whichever thread Qt asks on.
class PagePreviewProvider final : public QQuickImageProvider {
public:
    static constexpr const char* kName = "quillopreview";

    PagePreviewProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// `PagePreviewImages.source(key, index)` in QML: the URL of a preview's page.
// An engine without the provider is given one on first use.
class PagePreviewImages final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString source(const QString& key, int index) const;
};

}  // namespace quillo::flows
