#pragma once

#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"
#include "quillo/editor/EditorTypes.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillo::editor {

class EditorSession;

// The operations of an editing session on its whole document: the save that
// burns the items into a new copy of the library file, the rename, and the
// changes of the pages themselves (turning, paper size, compression, text
// recognition, added pages), each of which replaces the untouched copy and
// ends in a save. Owned by its session, whose state it reads and changes;
// confined to the main thread like the session.
class EditorDocument {
public:
    // A whole-document operation: the untouched copy and the name give a new
    // file in the workspace.
    using Operation =
        std::function<concurrency::Task<std::filesystem::path>(std::filesystem::path original, std::string name)>;
    // Where a page's items go when the operation has changed the pages: the
    // new index of page `page` and its items there.
    using PageRemap = std::function<std::pair<std::int64_t, ItemList>(std::int64_t page, const ItemList& items)>;

    explicit EditorDocument(EditorSession& session) : m_session(session) { }
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    concurrency::Task<void> save();
    concurrency::Task<void> rename(std::string newName);
    concurrency::Task<void> compress();
    concurrency::Task<void> changePaperSize(pdf::PaperSize size, pdf::PaperFit fit);
    concurrency::Task<void> rotatePage(std::int64_t page, int degrees);
    concurrency::Task<void> rotateAllPages(int degrees);
    concurrency::Task<void> makeSearchable();
    concurrency::Task<void> insertBlankPage();
    concurrency::Task<void> addImagePages(std::vector<std::vector<std::uint8_t>> images);

private:
    // Runs the operation, puts its file in place of the untouched copy and
    // saves. `remap`, when given, moves every page's items (current and in
    // the history) to where the operation put their page. True when the
    // operation and the replacement succeeded.
    concurrency::Task<bool> transform(Operation operation, PageRemap remap = {});
    concurrency::Task<void> replaceOriginal(std::filesystem::path file);
    void remapAllPages(const PageRemap& remap);

    EditorSession& m_session;
};

// How a page's items follow the page when it turns by `degrees` clockwise (a
// multiple of 90) on a page that was `before` points as displayed: centres
// turn with the page, items keep their size in points and turn with it —
// blur regions keep their rotation and take the turned box instead, which
// covers the same region of the page.
std::vector<OverlayItem> turnedItems(const std::vector<OverlayItem>& items, int degrees, graphics::Size before);
// Where a page's items land when the page is drawn on `size` with `fit`: its
// content scaled evenly and centred on the sheet turned to its orientation.
std::vector<OverlayItem> refittedItems(const std::vector<OverlayItem>& items, graphics::Size before,
                                       pdf::PaperSize size, pdf::PaperFit fit);

}  // namespace quillo::editor
