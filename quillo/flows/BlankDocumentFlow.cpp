/*
 * Lets a blank PDF be set up, previewed, made and handed to the editor. The setters keep the
 * choices and emit a signal only on a real change, and the row and text getters are worked out
 * from those choices at each read. previewMarks turns the ruling into scaled marks and then into
 * path strings. createDocument starts create, which saves the engine's document and, on success,
 * closes the flow and leaves the editor request to handOff, a coroutine that can outlive the flow.
 * The working flag spans that whole run and turns a second creation away.
 */
#include "quillo/flows/BlankDocumentFlow.h"

#include "quillo/design/QtStrings.h"

#include "quillo/design/ErrorText.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/AutoName.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <QPointer>

#include <algorithm>
#include <charconv>

namespace quillo::flows {

namespace {


// Both spacings are in points, millimetres × 72 / 25.4, so they scale by the same factor as the
// page width.
constexpr double kSevenMillimetres = 19.84251968503937;
constexpr double kFiveMillimetres = 14.173228346456694;
// A spacing at or below this many canvas units draws nothing.
constexpr double kFinestSpacing = 1.5;

// Writes two fixed decimals, so 19.8425 becomes "19.84". A value too long for the buffer is
// written as 0, which keeps the path data well formed.
void appendNumber(std::string& out, double value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error == std::errc())
        out.append(buffer, end);
    else
        out += '0';
}

concurrency::Clock& clockOf(const ToolFlow::Services& services)
{
    return services.clock ? *services.clock : concurrency::Clock::system();
}

// After the flow's presentation closed: the flow itself may be gone, so
// nothing here reads it but through `flow`.
concurrency::Task<void> handOff(QPointer<BlankDocumentFlow> flow, QPointer<navigation::ToolRouter> router,
                                concurrency::Clock& clock, storage::StoredDocument document,
                                std::function<void()> done)
{
    // Runs on its own arguments alone. The clock is held by reference, so it has to outlast the
    // wait.
    try {
        co_await clock.sleep(BlankDocumentFlow::kHandOffDelay);
    } catch (const concurrency::CancellationError&) {
        // A cancelled wait goes on at once.
    }
    // The router may have gone during the wait; the request is then dropped, while the document
    // stays saved.
    if (router)
        router->setEditorRequest(navigation::EditorRequest{navigation::EditorTool::text, std::move(document)});
    // Checked only after the request, because done captures the raw flow pointer and must not run
    // once the flow is destroyed.
    if (flow)
        done();
}

}  // namespace

RulingMarks rulingMarks(pdf::PageRuling ruling, graphics::Size canvas, double pageWidth)
{
    RulingMarks marks;
    // Written as a negated comparison so that a NaN width is turned away along with zero and
    // negative ones, before the division below.
    if (ruling == pdf::PageRuling::plain || !(pageWidth > 0))
        return marks;
    // The scale comes from the width alone. A 300 unit canvas for a 600 point page gives 0.5, so
    // lined spacing is about 9.92 units; the canvas height only decides how many marks fit.
    const double scale = canvas.width / pageWidth;
    const double spacing = scale * (ruling == pdf::PageRuling::lined ? kSevenMillimetres : kFiveMillimetres);
    // Besides hiding marks too dense to read, this keeps the loops below bounded, since a spacing
    // near zero would make them run almost without end. A 40 unit canvas for a 600 point page
    // gives about 1.32 for lined and draws nothing.
    if (!(spacing > kFinestSpacing))
        return marks;
    const double w = canvas.width;
    const double h = canvas.height;
    marks.spacing = spacing;
    // Each mark's position is a whole multiple of the spacing, never a sum
    // of them: a long page gathers no rounding.
    switch (ruling) {
    case pdf::PageRuling::plain: break;
    case pdf::PageRuling::lined:
        marks.lineWidth = 0.5;
        // Starting at 2 leaves a blank band at the top. With a spacing of 9.92 on a canvas 300
        // wide, the first line lies at y 19.84 and runs from x 9.92 to 290.08.
        for (int i = 2; i * spacing < h; ++i)
            marks.lines.push_back({{spacing, i * spacing}, {w - spacing, i * spacing}});
        break;
    case pdf::PageRuling::grid:
        marks.lineWidth = 0.4;
        // Starts at 1 and stops short of the far edge, so no line falls on the page's border; the
        // columns follow the same rule.
        for (int i = 1; i * spacing < h; ++i)
            marks.lines.push_back({{0, i * spacing}, {w, i * spacing}});
        for (int i = 1; i * spacing < w; ++i)
            marks.lines.push_back({{i * spacing, 0}, {i * spacing, h}});
        break;
    case pdf::PageRuling::dotted:
        marks.dotDiameter = 1.2;
        for (int j = 1; j * spacing < h; ++j)
            for (int i = 1; i * spacing < w; ++i)
                marks.dots.push_back({i * spacing, j * spacing});
        break;
    }
    return marks;
}

std::string rulingLinesPath(const RulingMarks& marks)
{
    std::string path;
    // Only a size estimate: a segment such as "M9.92 19.84L290.08 19.84" takes 24 characters, and
    // longer ones just make the string grow.
    path.reserve(marks.lines.size() * 28);
    for (const auto& line : marks.lines) {
        path += 'M';
        appendNumber(path, line.from.x);
        path += ' ';
        appendNumber(path, line.from.y);
        path += 'L';
        appendNumber(path, line.to.x);
        path += ' ';
        appendNumber(path, line.to.y);
    }
    return path;
}

std::string rulingDotsPath(const RulingMarks& marks)
{
    // Each dot as two half-circle arcs from its left edge.
    std::string path;
    const double r = marks.dotDiameter / 2;
    // Every dot has the same radius, so its text is formatted once. With a diameter of 1.2, a dot
    // at 10, 10 becomes "M9.40 10.00a0.60 0.60 0 1 0 1.20 0a0.60 0.60 0 1 0 -1.20 0z".
    std::string arc;
    appendNumber(arc, r);
    for (const auto& dot : marks.dots) {
        path += 'M';
        appendNumber(path, dot.x - r);
        path += ' ';
        appendNumber(path, dot.y);
        path += 'a' + arc + ' ' + arc + " 0 1 0 ";
        appendNumber(path, 2 * r);
        path += " 0a" + arc + ' ' + arc + " 0 1 0 ";
        appendNumber(path, -2 * r);
        path += " 0z";
    }
    return path;
}

std::string rulingTitle(pdf::PageRuling ruling)
{
    switch (ruling) {
    case pdf::PageRuling::plain: return foundation::localized("flow.blankDocument.ruling.plain", "Plain");
    case pdf::PageRuling::lined: return foundation::localized("flow.blankDocument.ruling.lined", "Lined");
    case pdf::PageRuling::grid: return foundation::localized("flow.blankDocument.ruling.grid", "Grid");
    case pdf::PageRuling::dotted: return foundation::localized("flow.blankDocument.ruling.dotted", "Dotted");
    }
    // Reached only by a value outside the enum.
    return {};
}

// The default name is built from m_services, not from the parameter, which has already been moved
// from. This relies on m_services being declared before m_name.
BlankDocumentFlow::BlankDocumentFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_name(storage::autoName(storage::AutoNameKind::document, clockOf(m_services).now()))
{
}

BlankDocumentFlow::~BlankDocumentFlow() = default;

void BlankDocumentFlow::setPaper(pdf::PaperSize paper)
{
    if (m_paper == paper)
        return;
    m_paper = paper;
    emit pageChanged();
}

void BlankDocumentFlow::setLandscape(bool landscape)
{
    if (m_landscape == landscape)
        return;
    m_landscape = landscape;
    emit pageChanged();
}

void BlankDocumentFlow::setRuling(pdf::PageRuling ruling)
{
    if (m_ruling == ruling)
        return;
    m_ruling = ruling;
    emit rulingChanged();
}

void BlankDocumentFlow::setPages(int pages)
{
    // Clamped before the comparison, so 0 becomes 1 and 80 becomes 50, and asking for 80 when
    // already at 50 emits nothing.
    pages = std::clamp(pages, kMinPages, kMaxPages);
    if (m_pages == pages)
        return;
    m_pages = pages;
    emit pagesChanged();
}

void BlankDocumentFlow::setName(std::string name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit nameChanged();
}

void BlankDocumentFlow::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
}

void BlankDocumentFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

graphics::Size BlankDocumentFlow::pageSize() const
{
    const graphics::Size portrait = pdf::pointSize(m_paper);
    return m_landscape ? graphics::Size{portrait.height, portrait.width} : portrait;
}

concurrency::Task<void> BlankDocumentFlow::create()
{
    // The flag is tested and set before the first suspension, so a second call on the main thread
    // cannot slip in between.
    if (m_working)
        co_return;
    setWorking(true);
    // The trimmed name is local and m_name keeps what was typed. A name of blanks alone takes the
    // fallback, and the same result goes to both the engine and the store.
    std::string name = foundation::unicode::trimmingWhitespaceAndNewlines(m_name);
    if (name.empty())
        name = foundation::localized("flow.blankDocument.untitledFallback", "Untitled");
    // Copied because the page count can change while the save is awaited; the usage event must
    // report the count that was made.
    const int pages = m_pages;
    auto saved = co_await storage::saveMadeFile(
        m_services.store, m_services.engine.makeBlankDocument(pageSize(), pages, m_ruling, name), name);
    if (!saved.document) {
        setErrorMessage(std::move(saved.failure));
        // Ending the working state here lets the user try again with the same choices.
        setWorking(false);
        co_return;
    }
    auto& document = saved.document;
    // Kept as a copy, because the document itself is moved into the hand-off below.
    m_created = document;
    // The import noted the made document; this is the blank one's own.
    const auto event = record::RecordEvent::createdBlank(pages);
    // The sink is copied into the closure, so the posted work does not depend on the flow still
    // being there.
    concurrency::MainExecutor::shared().post([sink = m_services.usage, event] {
        if (sink)
            sink(event);
        else
            record::AchievementStore::post(event);
    });
    // Not tied to the flow: its screen closes now, and nothing after the
    // dismissal reads the flow but through the guarded pointer.
    auto next = handOff(this, m_services.router, clockOf(m_services), std::move(*document),
                        [this] { setWorking(false); });
    // The hand-off is built before this call because its arguments read the flow's members, and
    // dismissing may destroy the flow. The working flag stays set through the delay, until done
    // clears it, so the button cannot start another creation meanwhile.
    if (m_services.dismiss)
        m_services.dismiss();
    // Detached rather than spawned in m_tasks, which belongs to the flow and goes with it.
    concurrency::detach(std::move(next));
}

QString BlankDocumentFlow::title() const
{
    return design::toQString(navigation::title(navigation::ToolFlowKind::blankDocument));
}

QString BlankDocumentFlow::paperName() const { return design::toQString(pdf::rawValue(m_paper)); }

void BlankDocumentFlow::setPaperName(const QString& name)
{
    // An unknown name is ignored and the present paper stays.
    if (const auto paper = pdf::paperSizeFromRawValue(name.toStdString()))
        setPaper(*paper);
}

QString BlankDocumentFlow::rulingName() const { return design::toQString(pdf::rawValue(m_ruling)); }

void BlankDocumentFlow::setRulingName(const QString& name)
{
    if (const auto ruling = pdf::pageRulingFromRawValue(name.toStdString()))
        setRuling(*ruling);
}

QVariantList BlankDocumentFlow::paperRows() const
{
    // The selected mark is part of each row, so the whole list is rebuilt on a read and
    // pageChanged has to cover it.
    QVariantList rows;
    for (const pdf::PaperSize paper : pdf::pageSizes())
        rows.append(QVariantMap{{QStringLiteral("value"), design::toQString(pdf::rawValue(paper))},
                                {QStringLiteral("title"), design::toQString(pdf::title(paper))},
                                {QStringLiteral("detail"), design::toQString(pdf::dimensionLabel(paper))},
                                {QStringLiteral("selected"), paper == m_paper}});
    return rows;
}

QVariantList BlankDocumentFlow::rulingRows() const
{
    QVariantList rows;
    for (const pdf::PageRuling ruling : pdf::kAllPageRulings)
        rows.append(QVariantMap{{QStringLiteral("value"), design::toQString(pdf::rawValue(ruling))},
                                {QStringLiteral("title"), design::toQString(rulingTitle(ruling))},
                                {QStringLiteral("selected"), ruling == m_ruling}});
    return rows;
}

double BlankDocumentFlow::aspectRatio() const
{
    const graphics::Size size = pageSize();
    // A page without height counts as square, which avoids a division by zero.
    return size.height > 0 ? size.width / size.height : 1;
}

QString BlankDocumentFlow::pageCountText() const
{
    // One page has its own key, and the count is widened to match the %lld in the format.
    return design::toQString(m_pages == 1 ? foundation::localized("flow.blankDocument.pageCount.one", "1 page")
                           : foundation::localizedFormat("flow.blankDocument.pageCount.other", "%lld pages",
                                                         static_cast<long long>(m_pages)));
}

QString BlankDocumentFlow::badgeText() const
{
    if (m_pages < 2)
        return {};
    return design::toQString(foundation::localizedFormat("flow.blankDocument.pagesBadge", "%lld PAGES",
                                          static_cast<long long>(m_pages)));
}

QString BlankDocumentFlow::createTitle() const
{
    return design::toQString(m_working ? foundation::localized("flow.blankDocument.creating", "Creating\u2026")
                        : foundation::localized("flow.blankDocument.createAndEdit", "Create and Edit"));
}

QVariantMap BlankDocumentFlow::previewMarks(double width, double height) const
{
    // Uses the oriented width, so turning the page changes the density: lined spacing in a 300
    // unit preview is about 9.92 for a page 600 points wide and 7.44 for one 800 wide.
    const RulingMarks marks = rulingMarks(m_ruling, {width, height}, pageSize().width);
    return {{QStringLiteral("lines"), design::toQString(rulingLinesPath(marks))},
            {QStringLiteral("dots"), design::toQString(rulingDotsPath(marks))},
            {QStringLiteral("lineWidth"), marks.lineWidth},
            {QStringLiteral("dotDiameter"), marks.dotDiameter}};
}

void BlankDocumentFlow::createDocument()
{
    // create makes the same check for callers that await it directly; testing here avoids spawning
    // a task that would end at once.
    if (m_working)
        return;
    m_tasks.spawn(create());
}

}  // namespace quillo::flows
