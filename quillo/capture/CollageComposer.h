#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Progress.h"
#include "platform/concurrency/Task.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/storage/FileStore.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::capture {

// The grids a collage is laid out in.
enum class CollageLayout { twoUp, fourUp, sixUp, nineUp, vertical };

inline constexpr std::array<CollageLayout, 5> kAllCollageLayouts{CollageLayout::twoUp, CollageLayout::fourUp,
                                                                 CollageLayout::sixUp, CollageLayout::nineUp,
                                                                 CollageLayout::vertical};

std::string_view rawValue(CollageLayout layout);
// Exactly the five case names, case-sensitive.
std::optional<CollageLayout> collageLayoutFromRawValue(std::string_view raw);
// "4 per page", "Stacked": plain texts, not looked up.
std::string_view title(CollageLayout layout);
int columns(CollageLayout layout);
int rows(CollageLayout layout);
inline int photosPerPage(CollageLayout layout) { return columns(layout) * rows(layout); }

// The cells of one page of the layout on the paper (points, top-left origin,
// row-major); empty when the margin and spacing leave no room for a cell.
std::vector<graphics::Rect> collageCells(CollageLayout layout, PaperSize paper, double spacing, double margin);

// Lays photos out on the pages of a new PDF in a fixed grid, each photo fitted
// into its cell without distortion and centred. Writes into the temporary
// workspace and returns the location; the caller imports it. Operations run
// one at a time.
class CollageComposer {
public:
    explicit CollageComposer(storage::FileStore store);
    CollageComposer(const CollageComposer&) = delete;
    CollageComposer& operator=(const CollageComposer&) = delete;

    static CollageComposer& shared();

    const storage::FileStore& store() const { return m_store; }

    // Photos that do not decode are left out. `spacing` and `margin` are
    // points; `outputName` names the file as it is. Progress is reported
    // after each page, as the share of the placed photos drawn. Fails with
    // pdf::PDFEngineFailure noInputProvided for an empty list,
    // ImagePipelineFailure unreadableImage when nothing decodes and
    // renderFailed when no cell has room; a failed write throws the file
    // system's foundation::files::FileError.
    concurrency::Task<std::filesystem::path> compose(std::vector<std::vector<std::uint8_t>> photos,
                                                     CollageLayout layout, PaperSize paper, std::string outputName,
                                                     bool drawsOutlines, double spacing, double margin,
                                                     concurrency::ProgressHandler progress = {});

private:
    storage::FileStore m_store;
    concurrency::SerialExecutor m_executor{"CollageComposer"};
};

}  // namespace quillo::capture
