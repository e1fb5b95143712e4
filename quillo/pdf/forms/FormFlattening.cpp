/*
 * Collects the pages that have answers and a usable size, draws their answers as pages of a
 * scratch document, and reads those back as form objects numbered for this file. Each form is then
 * hooked into its page by rewriting the page's resources and content list. The page edits go
 * through one BodyEdits, so removing the widgets afterwards builds on the rewritten pages instead
 * of replacing them. The file's update is committed as the last step, after everything that can
 * fail in drawing or placing.
 */
#include "quillo/pdf/forms/FormFlattening.h"

#include "platform/graphics/Canvas.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/PageGeometry.h"
#include "quillo/pdf/forms/FormObjectEdits.h"
#include "quillo/pdf/forms/ScratchDrawings.h"
#include "quillo/pdf/objects/PDFFormWriter.h"

#include <cmath>
#include <set>

namespace quillo::pdf::FormFlattening {

namespace {

using formedits::BodyEdits;
using formedits::inherited;
using formedits::numbers;
using formedits::resolved;
using formedits::referenceText;
using formedits::settingValue;
using Kind = PDFSource::Value::Kind;

// How far up the page tree an inherited attribute is looked for.
constexpr int kMaxTreeDepth = 64;

// The page's media box (612 by 792 points when it has none) and its
// rotation folded to a quarter turn.
struct PageBox {
    graphics::Rect media{0, 0, 612, 792};
    int rotation = 0;
};

PageBox boxOf(const PDFSource& source, std::string_view page)
{
    PageBox box;
    if (const auto media = inherited(source, page, "MediaBox", kMaxTreeDepth); media && media->kind == Kind::array) {
        // The corners may come in any order: [0 792 612 0] first gives a height of -792, which
        // standardizing turns into the box 0, 0, 612, 792. An array without exactly four numbers
        // leaves the default.
        if (const auto c = numbers(media->text); c.size() == 4)
            box.media = graphics::Rect{c[0], c[1], c[2] - c[0], c[3] - c[1]}.standardized();
    }
    // The remainder is taken before the cast, so a huge stored value still fits an int; a value
    // that is not an integer counts as 0.
    if (const auto rotate = inherited(source, page, "Rotate", kMaxTreeDepth))
        box.rotation = pdfdoc::normalizedRotation(static_cast<int>(rotate->asInteger().value_or(0) % 360));
    return box;
}

// A dictionary value (followed when it is a reference) as text; "<< >>" when
// there is none.
std::string dictionaryText(const PDFSource& source, const std::optional<PDFSource::Value>& value)
{
    if (!value)
        return "<< >>";
    const PDFSource::Value v = resolved(source, *value);
    // Falling back to an empty dictionary for a missing or mistyped value means the caller can add
    // an entry to the result without a special case.
    return v.kind == Kind::dictionary ? std::string(v.text) : std::string("<< >>");
}

// The items of the page's content as an array's inside: the streams it names,
// in order.
std::string contentItems(const PDFSource& source, std::string_view page)
{
    const auto contents = PDFSource::value("Contents", page);
    if (!contents || contents->value.kind == Kind::none)
        return {};
    if (contents->value.kind == Kind::array)
        return std::string(contents->value.text);
    // A reference may lead to a stream or to an array of streams. The array's items are taken out,
    // because a content array may hold streams but not another array; a stream is listed by its
    // own reference.
    if (const auto ref = contents->value.asReference()) {
        if (const auto body = source.body(*ref)) {
            const auto [target, end] = PDFSource::readValue(*body, 0);
            if (target.kind == Kind::array)
                return std::string(target.text);
        }
        return referenceText(*ref);
    }
    return {};
}

std::string streamBody(std::string_view data)
{
    // The length counts the data alone, not the line break before "endstream": "q\n" is written
    // with /Length 2.
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + std::string(data) + "\nendstream";
}

// Places form `form` over the page through `matrix`: the page's content is
// wrapped in q … Q (the "q" stream is shared by every page), the form drawn
// after it, and the form named in the page's own resources.
void place(const PDFSource& source, BodyEdits& edits, std::int64_t page, std::int64_t form,
           const graphics::AffineTransform& matrix, std::int64_t saveStream)
{
    // flatten has already found this page's body, so it is present here. Resources are looked up
    // through the page tree and copied into the page, because a page's own /Resources replaces an
    // inherited one whole; with the new form alone in it, the existing content would lose its
    // fonts and images. Working on a copy also leaves a resource dictionary shared with other
    // pages untouched.
    std::string body = *edits.body(page);
    std::string resources = dictionaryText(source, inherited(source, body, "Resources", kMaxTreeDepth));
    const auto xobjectEntry = PDFSource::value("XObject", resources);
    std::string xobjects = dictionaryText(
        source, xobjectEntry && xobjectEntry->value.kind != Kind::none ? std::optional(xobjectEntry->value)
                                                                       : std::nullopt);
    std::string name;
    // Takes the first free name: with QFlat0 already in the dictionary the form becomes QFlat1, so
    // the page's own drawing keeps its objects.
    for (int n = 0;; ++n) {
        name = "QFlat" + std::to_string(n);
        if (const auto taken = PDFSource::value(name, xobjects); !taken || taken->value.kind == Kind::none)
            break;
    }
    xobjects = ObjectWriter::addingEntry("/" + name + " " + referenceText(form), xobjects);
    resources = settingValue("XObject", xobjects, resources);

    using PDFFormWriter::number;
    // The first Q closes the q of the shared stream and brings back the state from before the
    // page's content; the inner q … Q pair then confines the matrix to this form.
    const std::string drawing = "Q q " + number(matrix.a) + " " + number(matrix.b) + " " + number(matrix.c) + " "
        + number(matrix.d) + " " + number(matrix.tx) + " " + number(matrix.ty) + " cm /" + name + " Do Q\n";
    const std::int64_t after = edits.writer().takeNumber();
    edits.set(after, streamBody(drawing));

    const std::string items = contentItems(source, body);
    body = settingValue("Resources", resources, body);
    // The items were read before this replaces them. With save stream 20, old content 5 and new
    // stream 21 the entry becomes [ 20 0 R 5 0 R 21 0 R ]; the order matters, as the streams are
    // run as one.
    body = settingValue("Contents",
                        "[ " + referenceText(saveStream) + " " + items + (items.empty() ? "" : " ")
                            + referenceText(after) + " ]",
                        body);
    edits.set(page, std::move(body));
}

// One page to be changed. The answers pointer refers into the map passed to flatten and is valid
// only while that map lives.
struct Placement {
    std::int64_t page = 0;
    graphics::Size size;
    graphics::AffineTransform toPage;  // the drawing's space into the page's
    const std::vector<FormFlattenRenderer::Answer>* answers = nullptr;
};

// Every answered page's answers drawn as pages of `scratch`, one each, read
// back as forms numbered in the update: the forms first, in order, then what
// they need.
std::vector<pdfdoc::Page::NumberedObject> drawnForms(const std::vector<Placement>& placements,
                                                     const std::filesystem::path& scratch, BodyEdits& edits)
{
    std::vector<graphics::Size> sizes;
    for (const Placement& placement : placements)
        sizes.push_back(placement.size);
    const auto drawings = scratch::draw(scratch, sizes, [&](std::size_t i, graphics::Canvas& canvas) {
        FormFlattenRenderer::draw(*placements[i].answers, canvas, placements[i].size);
    });
    std::vector<pdfdoc::Page> pages;
    for (int i = 0; i < drawings->document().pageCount(); ++i) {
        auto page = drawings->document().page(i);
        if (!page)
            throw PDFFormWriter::Failure::unsupportedLayout();
        pages.push_back(std::move(*page));
    }
    auto objects = pdfdoc::Page::formObjects(pages, [&] { return edits.writer().takeNumber(); });
    // flatten pairs objects[i] with placements[i], so a list shorter than the placements is
    // refused before it can be indexed.
    if (objects.size() < placements.size())
        throw PDFFormWriter::Failure::unsupportedLayout();
    return objects;
}

}  // namespace

void flatten(const std::filesystem::path& file, const std::map<int, std::vector<FormFlattenRenderer::Answer>>& answers,
             const std::filesystem::path& scratch, const UpdateOptions& options)
{
    PDFFileUpdate update = PDFFileUpdate::open(file, options);
    const PDFSource& source = update.source();
    BodyEdits edits(update.writer());
    const std::vector<std::int64_t>& pages = source.pageNumbers();

    std::vector<Placement> placements;
    for (const auto& [index, onPage] : answers) {
        if (onPage.empty() || index < 0 || static_cast<std::size_t>(index) >= pages.size())
            continue;
        const auto body = source.body(pages[static_cast<std::size_t>(index)]);
        if (!body)
            continue;
        const PageBox box = boxOf(source, *body);
        const graphics::Size size = pdfdoc::displaySize(box.media, box.rotation);
        // Written as "not greater than zero" so that a NaN size is skipped too.
        if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
            continue;
        placements.push_back({pages[static_cast<std::size_t>(index)], size,
                              pdfdoc::pageToDisplayTransform(box.rotation, box.media).inverted().value_or(graphics::AffineTransform{}),
                              &onPage});
    }

    // With nothing to draw, no scratch drawing is made, but the form is still removed below.
    if (!placements.empty()) {
        const auto objects = drawnForms(placements, scratch, edits);
        for (const auto& object : objects)
            edits.set(object.number, object.body);
        // One "q" stream serves all placed pages, as its content does not depend on the page.
        const std::int64_t save = edits.writer().takeNumber();
        edits.set(save, streamBody("q\n"));
        for (std::size_t i = 0; i < placements.size(); ++i)
            place(source, edits, placements[i].page, objects[i].number, placements[i].toPage, save);
    }
    formedits::removeForm(source, edits);
    update.commit(source.trailer());
}

}  // namespace quillo::pdf::FormFlattening
