// Markup annotations: notes, highlights, underlines, strike-throughs and boxes.

#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PDFMark.h"

#include "platform/graphics/Canvas.h"
#include "platform/pdf/PageGeometry.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillo::pdf {

namespace {

// The default appearance string in annotationOf repeats this size; change both together.
constexpr double kNoteFontSize = 12;
constexpr double kNoteBackgroundAlpha = 0.25;
constexpr double kHighlightAlpha = 0.45;
constexpr double kBoxLineWidth = 2;

// Packs the colour as 0xRRGGBB: red 1, green 0.5, blue 0 gives 0xFF8000. Alpha has no place in it
// and goes separately as the annotation's opacity.
std::uint32_t hexOf(const graphics::Color& color)
{
    auto byte = [](double c) {
        // NaN becomes 0 first, because std::clamp lets it through and rounding it to an integer
        // has no defined result.
        return static_cast<std::uint32_t>(std::lround(std::clamp(std::isnan(c) ? 0.0 : c, 0.0, 1.0) * 255));
    };
    return byte(color.red) << 16 | byte(color.green) << 8 | byte(color.blue);
}

graphics::Color withAlpha(graphics::Color color, double alpha)
{
    color.alpha = alpha;
    return color;
}

// Where a mark goes on its page: its rectangle in page space, and the way
// from the upright picture of the mark (origin bottom-left, y up, the size
// the user saw) into the annotation's own space, whose origin is the page
// rectangle's bottom-left corner. On a turned page the two differ by the turn.
struct Placement {
    graphics::Rect rect;        // page space
    graphics::Size shown;       // the mark as the user saw it, in points
    graphics::AffineTransform toAnnotation;
    std::vector<double> quad;   // page space: top-left, top-right, bottom-left, bottom-right as seen
};

// Works out the same mark twice: upright as seen, to draw its picture, and in page space, to place
// the annotation. The inverse of the page's display transform links the two.
Placement placement(const PDFMark& mark, const pdfdoc::Page& page)
{
    Placement p;
    p.rect = PDFGeometry::pageRect(mark.frame, page).standardized();
    const graphics::Size size = PDFGeometry::displaySize(page);
    const NormalizedRect n = mark.frame.clamped();
    // The mark in the upright page's space, y up.
    const graphics::Rect seen {size.width * n.x, size.height - size.height * (n.y + n.height), size.width * n.width,
                               size.height * n.height};
    p.shown = seen.size();
    const graphics::AffineTransform toPage =
        pdfdoc::pageToDisplayTransform(page.rotation(), page.bounds(pdfdoc::Box::media))
            .inverted()
            .value_or(graphics::AffineTransform{});
    // Applied in this order: from the picture's origin to its place on the upright page, from
    // there into page space, then back by the rectangle's corner. The turn must come between the
    // two shifts, since the first is measured upright and the second in page space.
    p.toAnnotation = graphics::AffineTransform::translation(seen.x, seen.y)
                         .then(toPage)
                         .then(graphics::AffineTransform::translation(-p.rect.x, -p.rect.y));
    // Corner by corner, so that on a turned page the order still follows what the reader sees; the
    // page-space rectangle alone doesn't tell which edge is up.
    for (const graphics::Point corner : {graphics::Point {seen.minX(), seen.maxY()}, graphics::Point {seen.maxX(), seen.maxY()},
                                         graphics::Point {seen.minX(), seen.minY()}, graphics::Point {seen.maxX(), seen.minY()}}) {
        const graphics::Point q = toPage.apply(corner);
        p.quad.push_back(q.x);
        p.quad.push_back(q.y);
    }
    return p;
}

// The annotation's entries, without its appearance.
pdfdoc::NewAnnotation annotationOf(const PDFMark& mark, const Placement& at)
{
    pdfdoc::NewAnnotation a;
    a.rect = at.rect;
    a.color = hexOf(mark.color);
    // The last branch takes whatever kind isn't named before it, here and in drawAppearance; a new
    // kind needs a branch in both or it becomes a box.
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, PDFMark::Note>) {
                a.subtype = "FreeText";
                a.contents = kind.text;
                a.defaultAppearance = "/Helv 12 Tf 0 g";
                // The background alone is translucent (in the appearance): a
                // constant opacity would fade the text with it.
            } else if constexpr (std::is_same_v<K, PDFMark::Highlight>) {
                a.subtype = "Highlight";
                // A fixed strength whatever the colour's own alpha; underline, strike-out and box
                // use the colour's alpha instead.
                a.opacity = kHighlightAlpha;
                a.quadPoints = at.quad;
            } else if constexpr (std::is_same_v<K, PDFMark::Underline>) {
                a.subtype = "Underline";
                a.opacity = mark.color.alpha;
                a.quadPoints = at.quad;
            } else if constexpr (std::is_same_v<K, PDFMark::Strikeout>) {
                a.subtype = "StrikeOut";
                a.opacity = mark.color.alpha;
                a.quadPoints = at.quad;
            } else {
                a.subtype = "Square";
                a.opacity = mark.color.alpha;
                a.borderWidth = kBoxLineWidth;
            }
        },
        mark.kind);
    return a;
}

// Draws the mark as the user saw it on a canvas of its size (origin
// top-left, y down).
void drawAppearance(const PDFMark& mark, graphics::Canvas& canvas, graphics::Size size)
{
    const graphics::Rect all {0, 0, size.width, size.height};
    // Grows with the mark's height: 28 points give a line of 2, and anything up to 14 points keeps
    // a line of 1.
    const double lineWidth = std::max(1.0, size.height / 14);
    canvas.save();
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, PDFMark::Note>) {
                canvas.setFillColor(withAlpha(mark.color, kNoteBackgroundAlpha));
                canvas.fillRect(all);
                graphics::TextStyle style;
                style.font = {graphics::FontFace::system, {}, kNoteFontSize, 400, false};
                style.color = graphics::Color::black();
                style.wraps = true;
                // Text too long for the note is cut at its edge.
                canvas.clipToRect(all);
                // The padding is 2 points but never more than a quarter of a side: a note 4 points
                // wide gets 1 and keeps 2 for text.
                canvas.drawText(kind.text, style, all.insetBy(std::min(2.0, size.width / 4), std::min(2.0, size.height / 4)));
            } else if constexpr (std::is_same_v<K, PDFMark::Highlight>) {
                canvas.setBlendMode(graphics::BlendMode::multiply);
                // Full alpha here and in the strokes below, because the annotation carries the
                // opacity; applied in both places, 0.5 would show as 0.25.
                canvas.setFillColor(withAlpha(mark.color, 1));
                canvas.fillRect(all);
            } else if constexpr (std::is_same_v<K, PDFMark::Underline> || std::is_same_v<K, PDFMark::Strikeout>) {
                // With y pointing down, the underline's centre lies one line width above the lower
                // edge: for a height of 28 it is at 26 and covers 25 to 27, wholly inside the
                // picture.
                const double y = std::is_same_v<K, PDFMark::Underline> ? size.height - lineWidth : size.height / 2;
                canvas.setStrokeColor(withAlpha(mark.color, 1));
                canvas.setLineWidth(lineWidth);
                canvas.beginPath();
                canvas.moveTo({0, y});
                canvas.lineTo({size.width, y});
                canvas.strokePath();
            } else {
                canvas.setStrokeColor(withAlpha(mark.color, 1));
                canvas.setLineWidth(kBoxLineWidth);
                // A stroke spreads to both sides of its path; moving it in by half its width keeps
                // the outer half from being cut off.
                canvas.strokeRect(all.insetBy(kBoxLineWidth / 2, kBoxLineWidth / 2));
            }
        },
        mark.kind);
    canvas.restore();
}

// NaN fails the comparisons and infinity the finite checks. A mark that fails still becomes an
// annotation, only without a picture.
bool drawable(graphics::Size size)
{
    return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
}


}  // namespace

Task<std::filesystem::path> PDFEngine::addMarks(std::vector<PDFMark> marks, std::filesystem::path file,
                                                std::optional<std::string> password, std::string outputName,
                                                ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    const auto document = openDocument(file, password);
    if (marks.empty())
        throw PDFEngineFailure::emptyPageSelection();

    // First every appearance, one page each, as vectors in a file of their
    // own; then each mark becomes an annotation whose appearance is its page.
    struct Planned {
        // The index into marks, kept because passed-over marks make planned shorter than marks.
        std::size_t mark;
        pdfdoc::Page page;
        Placement at;
        int picture = -1;  // page of the appearance file; -1 for none
    };
    std::vector<Planned> planned;
    // Declared before the document that reads this file, so on every way out that document is
    // released first and the file removed after it.
    const files::RemoveOnExit pictures {temporaryURL(outputName + " marks", "pdf")};
    int drawn = 0;
    {
        // The block ends the context before the file is opened for reading below.
        graphics::PDFContext context(pictures.file);
        if (!context.isValid())
            throw PDFEngineFailure(PDFEngineError::writeFailed, pictures.file);
        try {
            for (std::size_t i = 0; i < marks.size(); ++i) {
                cancellation.check();
                const PDFMark& mark = marks[i];
                // Checked before the cast to int, which could otherwise turn a huge index into
                // that of a real page.
                if (mark.pageIndex < 0 || mark.pageIndex > std::numeric_limits<int>::max())
                    continue;
                const auto page = document->page(static_cast<int>(mark.pageIndex));
                if (!page)
                    continue;
                Planned plan {i, *page, placement(mark, *page)};
                if (drawable(plan.at.shown)) {
                    graphics::Canvas& canvas = context.beginPage(plan.at.shown);
                    drawAppearance(mark, canvas, plan.at.shown);
                    // Counts pages begun, not marks: if the second of three marks can't be drawn,
                    // the pictures are 0, -1 and 1.
                    plan.picture = drawn++;
                }
                planned.push_back(std::move(plan));
            }
        } catch (...) {
            context.finish();
            throw;
        }
        // A failed finish matters only if something was drawn; with no pages the file isn't
        // needed.
        if (!context.finish() && drawn > 0)
            throw PDFEngineFailure(PDFEngineError::writeFailed, pictures.file);
    }
    const auto appearances = drawn > 0 ? pdfdoc::Document::open(pictures.file) : nullptr;

    const double count = static_cast<double>(marks.size());
    for (const Planned& plan : planned) {
        const PDFMark& mark = marks[plan.mark];
        const pdfdoc::NewAnnotation annotation = annotationOf(mark, plan.at);
        std::optional<pdfdoc::Page> picture;
        if (appearances && plan.picture >= 0)
            picture = appearances->page(plan.picture);
        if (picture) {
            const pdfdoc::PageLayer layers[] = {{*picture, plan.at.toAnnotation}};
            // Annotations are added through a copy because planned is walked as const; the change
            // reaches the output by way of the document written below.
            pdfdoc::Page(plan.page).addAnnotation(annotation, layers);
        } else {
            pdfdoc::Page(plan.page).addAnnotation(annotation);
        }
        // Uses the mark's place in the full list, so passed-over marks count as done: the third of
        // four gives 3 / 4 × 0.9 = 0.675.
        concurrency::report(progress, double(plan.mark + 1) / count * 0.9);
    }

    const auto location = temporaryURL(outputName, "pdf");
    // The result goes to a new temporary file, written once after all marks are in.
    write(*document, location, {}, password);
    concurrency::report(progress, 1.0);
    co_return location;
}

}  // namespace quillo::pdf
