#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/PaperSize.h"

#include "platform/graphics/Geometry.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillo::flows {

// The marks of a ruling drawn over a preview of `canvas` units showing a page
// `pageWidth` points wide: lines 7 mm apart from the second spacing down,
// kept one spacing clear of each side; a 5 mm grid over the whole page; or
// 5 mm dots. Nothing for plain, for a page without width, or where a spacing
// would measure 1.5 units or less. A picture of the ruling, not of the
// engine's page, which draws with its own margins and weights.
struct RulingLine {
    graphics::Point from;
    graphics::Point to;
    friend bool operator==(const RulingLine&, const RulingLine&) = default;
};
struct RulingMarks {
    double spacing = 0;
    double lineWidth = 0;    // of `lines`
    double dotDiameter = 0;  // of `dots`
    std::vector<RulingLine> lines;
    std::vector<graphics::Point> dots;  // centres
};
RulingMarks rulingMarks(pdf::PageRuling ruling, graphics::Size canvas, double pageWidth);
// The marks as SVG path data: the lines as segments to stroke, the dots as
// closed circles to fill ("" for none). Numbers without the locale.
std::string rulingLinesPath(const RulingMarks& marks);
std::string rulingDotsPath(const RulingMarks& marks);

// The ruling's title ("Plain", "Lined", "Grid", "Dotted").
std::string rulingTitle(pdf::PageRuling ruling);

// Create a PDF: the paper, its orientation, the ruling, the page count and
// a name, then one blank document made by the engine, imported, the flow
// closed and, a moment later, the editor asked to open it with the text
// tool. A screen of its own: there is no document to choose. The button is
// the only guard against a second creation, so a tap while one works is
// ignored. Main thread only.
class BlankDocumentFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString paper READ paperName WRITE setPaperName NOTIFY pageChanged)
    Q_PROPERTY(bool isLandscape READ isLandscape WRITE setLandscape NOTIFY pageChanged)
    Q_PROPERTY(QString ruling READ rulingName WRITE setRulingName NOTIFY rulingChanged)
    Q_PROPERTY(int pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(QString name READ nameText WRITE setNameText NOTIFY nameChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // One row per paper: value, title, detail ("210 × 297 mm"), selected.
    Q_PROPERTY(QVariantList papers READ paperRows NOTIFY pageChanged)
    // One row per ruling: value, title, selected.
    Q_PROPERTY(QVariantList rulings READ rulingRows NOTIFY rulingChanged)
    // The oriented page in points, and width over height.
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY pageChanged)
    Q_PROPERTY(double pageHeight READ pageHeight NOTIFY pageChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY pageChanged)
    Q_PROPERTY(QString pageCountText READ pageCountText NOTIFY pagesChanged)
    // "3 PAGES" from two pages on; "" for one.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY pagesChanged)
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY isWorkingChanged)

public:
    static constexpr int kMinPages = 1;
    static constexpr int kMaxPages = 50;
    // Between the flow's closing and the editor's request, so that the one
    // presentation is gone before the next comes.
    static constexpr std::chrono::milliseconds kHandOffDelay{280};

    explicit BlankDocumentFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~BlankDocumentFlow() override;

    pdf::PaperSize paper() const { return m_paper; }
    void setPaper(pdf::PaperSize paper);
    pdf::PageRuling ruling() const { return m_ruling; }
    void setRuling(pdf::PageRuling ruling);
    // Held within 1 … 50.
    int pages() const { return m_pages; }
    void setPages(int pages);
    const std::string& name() const { return m_name; }
    void setName(std::string name);
    // The paper's size in points, width and height swapped for landscape.
    graphics::Size pageSize() const;
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const std::optional<storage::StoredDocument>& created() const { return m_created; }

    // Makes, imports and hands over the document; a failure shows its text
    // and keeps every choice. Ignored while one works.
    concurrency::Task<void> create();

    QString title() const;
    QString paperName() const;
    void setPaperName(const QString& name);
    bool isLandscape() const { return m_landscape; }
    void setLandscape(bool landscape);
    QString rulingName() const;
    void setRulingName(const QString& name);
    QString nameText() const { return QString::fromStdString(m_name); }
    void setNameText(const QString& name) { setName(name.toStdString()); }
    bool isWorking() const { return m_working; }
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }
    QVariantList paperRows() const;
    QVariantList rulingRows() const;
    double pageWidth() const { return pageSize().width; }
    double pageHeight() const { return pageSize().height; }
    double aspectRatio() const;
    QString pageCountText() const;
    QString badgeText() const;
    QString createTitle() const;

    // The ruling's marks for a preview of that size: lines, dots (SVG path
    // data), lineWidth and dotDiameter.
    Q_INVOKABLE QVariantMap previewMarks(double width, double height) const;
    Q_INVOKABLE void createDocument();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void pageChanged();
    void rulingChanged();
    void pagesChanged();
    void nameChanged();
    void isWorkingChanged();
    void errorMessageChanged();

private:
    void setWorking(bool working);
    void setErrorMessage(std::optional<std::string> message);

    ToolFlow::Services m_services;
    pdf::PaperSize m_paper = pdf::PaperSize::a4;
    bool m_landscape = false;
    pdf::PageRuling m_ruling = pdf::PageRuling::plain;
    int m_pages = 1;
    std::string m_name;
    bool m_working = false;
    std::optional<std::string> m_errorMessage;
    std::optional<storage::StoredDocument> m_created;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
