/*
 * Places photos in the cells of a fixed grid and writes the pages as a PDF. A constant table gives
 * each layout its columns and rows, from which the cells of one page are computed once and reused
 * for every page. The composer keeps the photos that decode, fits each into the next cell, opens a
 * page whenever the grid is full, and passes the pages to the photo sheet writer. Lengths are
 * points throughout, unlike the card composer's millimetres.
 */
#include "quillo/capture/CollageComposer.h"

#include "platform/imaging/Image.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/PhotoSheet.h"
#include "quillo/pdf/engine/PDFEngineError.h"

#include <cmath>
#include <utility>

namespace quillo::capture {

namespace {

constexpr SheetOutline kCellOutline{4, 0.5, 0.88};

struct LayoutRow {
    std::string_view raw;
    std::string_view title;
    int columns;
    int rows;
};

// Rows follow the order of the CollageLayout enumerators, since the lookup indexes by their value.
// The numbers are columns first, then rows: two per page means one column of two.
constexpr LayoutRow kLayouts[] = {
    {"twoUp", "2 per page", 1, 2},  {"fourUp", "4 per page", 2, 2}, {"sixUp", "6 per page", 2, 3},
    {"nineUp", "9 per page", 3, 3}, {"vertical", "Stacked", 1, 3},
};

const LayoutRow& row(CollageLayout layout) { return kLayouts[static_cast<int>(layout)]; }

}  // namespace

std::string_view rawValue(CollageLayout layout) { return row(layout).raw; }

std::optional<CollageLayout> collageLayoutFromRawValue(std::string_view raw)
{
    for (const CollageLayout layout : kAllCollageLayouts)
        if (rawValue(layout) == raw)
            return layout;
    return std::nullopt;
}

std::string_view title(CollageLayout layout) { return row(layout).title; }
int columns(CollageLayout layout) { return row(layout).columns; }
int rows(CollageLayout layout) { return row(layout).rows; }

std::vector<graphics::Rect> collageCells(CollageLayout layout, PaperSize paper, double spacing, double margin)
{
    const SizeF page = pointSize(paper);
    const int c = columns(layout), r = rows(layout);
    // Margins count twice and spacing only between cells. On a page 600 wide with margin 30,
    // spacing 20 and two columns, each cell is (600 - 60 - 20) / 2 = 260 wide, and the columns
    // start at 30 and 310.
    const double cellWidth = (page.width - 2 * margin - spacing * (c - 1)) / c;
    const double cellHeight = (page.height - 2 * margin - spacing * (r - 1)) / r;
    // A number that is not one (NaN from a caller's arithmetic) gives no room either.
    if (!(cellWidth > 0) || !(cellHeight > 0) || !std::isfinite(cellWidth) || !std::isfinite(cellHeight))
        return {};
    std::vector<graphics::Rect> cells;
    // The remainder picks the column and the quotient the row, so with two columns cell 3 is the
    // second column of the second row.
    for (int i = 0; i < c * r; ++i)
        cells.push_back({margin + (cellWidth + spacing) * (i % c), margin + (cellHeight + spacing) * (i / c),
                         cellWidth, cellHeight});
    return cells;
}

CollageComposer::CollageComposer(storage::FileStore store) : m_store(std::move(store)) {}

CollageComposer& CollageComposer::shared()
{
    static CollageComposer composer(storage::FileStore::shared());
    return composer;
}

concurrency::Task<std::filesystem::path> CollageComposer::compose(std::vector<std::vector<std::uint8_t>> photos,
                                                                  CollageLayout layout, PaperSize paper,
                                                                  std::string outputName, bool drawsOutlines,
                                                                  double spacing, double margin,
                                                                  concurrency::ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    if (photos.empty())
        throw pdf::PDFEngineFailure::noInputProvided();

    // The upright size of each photo that decodes; the data itself is drawn,
    // so JPEG photos go into the file as they are.
    struct Readable {
        // Points into the photos parameter, which the coroutine's frame owns, so that vector must
        // not be changed while these entries are in use.
        const std::vector<std::uint8_t>* data;
        SizeF size;
    };
    std::vector<Readable> readable;
    for (const auto& data : photos) {
        const auto image = imaging::decode(data);
        if (!image || image->isEmpty())
            continue;
        readable.push_back({&data, {static_cast<double>(image->width), static_cast<double>(image->height)}});
    }
    if (readable.empty())
        throw ImagePipelineFailure(ImagePipelineError::unreadableImage);

    // Checked after decoding, so when nothing decodes and there is no room either, the caller sees
    // the unreadable image error.
    const auto cells = collageCells(layout, paper, spacing, margin);
    if (cells.empty())
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);

    const SizeF pageSize = pointSize(paper);
    const std::size_t perPage = cells.size();
    std::vector<PhotoSheetPage> pages;
    for (std::size_t i = 0; i < readable.size(); ++i) {
        // With four cells, the fifth photo (index 4) opens the second page and takes cell 0.
        // Photos that failed to decode were dropped earlier and leave no gap in the grid.
        if (i % perPage == 0)
            pages.push_back({pageSize, {}});
        const graphics::Rect& cell = cells[i % perPage];
        // The outline follows the whole cell, not the fitted photo, so outlines line up even when
        // the photos' proportions differ.
        pages.back().photos.push_back({*readable[i].data, aspectFit(readable[i].size, cell),
                                       drawsOutlines ? std::optional(cell) : std::nullopt});
    }

    const std::filesystem::path location = m_store.temporaryURL(outputName, "pdf");
    const double count = static_cast<double>(readable.size());
    // The last page may be only partly filled, hence the cap at the photo count: five photos at
    // four per page report 0.8 and then 1, where the uncapped sum would give 1.6.
    writePhotoSheets(location, pages, kCellOutline, [&](std::size_t page) {
        concurrency::report(progress, static_cast<double>(std::min((page + 1) * perPage, readable.size())) / count);
    });
    co_return location;
}

}  // namespace quillo::capture
