/*
 * Paints pages into a scratch PDF and reopens it as a document. The caller's paint runs once per
 * size, in order; the finished file and its document then pass to a Drawings, whose destructor
 * deletes the file. Until that hand-over, an exception, even one from paint, triggers the deletion
 * instead.
 */
#include "quillo/pdf/forms/ScratchDrawings.h"

#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/objects/PDFFormWriter.h"

#include <system_error>

namespace quillo::pdf::scratch {

namespace {

void removeFile(const std::filesystem::path& file)
{
    // The error_code overload reports failure without throwing, so a failed delete can't escape
    // the destructor or replace the exception being rethrown.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

Drawings::Drawings(std::filesystem::path file, std::unique_ptr<pdfdoc::Document> document)
    : m_file(std::move(file)), m_document(std::move(document))
{
}

Drawings::~Drawings()
{
    // Members outlive the destructor's body, so without this reset the document would still be
    // held while its file is deleted.
    m_document.reset();
    removeFile(m_file);
}

std::unique_ptr<Drawings> draw(const std::filesystem::path& file, const std::vector<graphics::Size>& sizes,
                               const std::function<void(std::size_t, graphics::Canvas&)>& paint)
{
    try {
        {
            // Read back at once and removed: never worth a sync.
            graphics::PDFContext context(file, {595, 842}, foundation::files::Durability::deferred);
            const auto refuse = [&] {
                // A recorded write error keeps its system code; other failures count as an
                // unsupported layout.
                if (const std::error_code written = context.writeError())
                    throw foundation::files::FileError(foundation::files::FileOperation::write, written, file);
                throw PDFFormWriter::Failure::unsupportedLayout();
            };
            if (!context.isValid())
                refuse();
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                graphics::Canvas& canvas = context.beginPage(sizes[i]);
                canvas.save();
                paint(i, canvas);
                canvas.restore();
            }
            if (!context.finish())
                refuse();
        }
        auto document = pdfdoc::Document::open(file);
        // Page i must be the drawing for sizes[i], so a differing count is refused.
        if (!document || document->pageCount() != static_cast<int>(sizes.size()))
            throw PDFFormWriter::Failure::unsupportedLayout();
        return std::make_unique<Drawings>(file, std::move(document));
    } catch (...) {
        removeFile(file);
        throw;
    }
}

}  // namespace quillo::pdf::scratch
