#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/storage/FileStore.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::capture {

// Where each card of a sheet goes: one list of rectangles (points, top-left
// origin) per page, the cards in the order given. `imageSizes` are the upright
// sizes of the photos; `spacing` and `margin` are millimetres. Cards keep their
// real size (scaled down only to the usable width); a page holds as many as fit
// under each other, the stack centred on the page.
std::vector<std::vector<graphics::Rect>> cardSheetLayout(const std::vector<SizeF>& imageSizes, CardTemplate card,
                                                         PaperSize paper, double spacing, double margin);

// Puts the photos of one or more cards (front and back of an ID card, say) on
// sheets of paper at their real size, as a PDF in the temporary workspace. The
// caller moves or imports the file. Operations run one at a time.
class CardComposer {
public:
    explicit CardComposer(storage::FileStore store);
    CardComposer(const CardComposer&) = delete;
    CardComposer& operator=(const CardComposer&) = delete;

    // The app's composer over the shared file store, made on first use.
    static CardComposer& shared();

    const storage::FileStore& store() const { return m_store; }

    // One card per item of `images` (JPEG or PNG data), in order; items that do
    // not decode are left out. Fails with pdf::PDFEngineFailure: noInputProvided
    // for an empty list (or a spacing or margin that leaves no room), and
    // unreadableImage at "/" when nothing decodes; a failed write throws the
    // file system's foundation::files::FileError.
    concurrency::Task<std::filesystem::path> composeSheet(std::vector<std::vector<std::uint8_t>> images,
                                                          CardTemplate card, PaperSize paper, std::string name,
                                                          double spacing, double margin);

private:
    storage::FileStore m_store;
    concurrency::SerialExecutor m_executor{"CardComposer"};
};

}  // namespace quillo::capture
