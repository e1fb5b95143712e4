#pragma once

#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/concurrency/Task.h"
#include "platform/graphics/Canvas.h"

#include <QByteArray>

#include <filesystem>
#include <optional>

namespace quillo::flows {

// The previews of the tools that change pages, drawn in memory on the
// engine's executor: no copy of the document is written, and nothing is left
// in the workspace. Each ends with nothing when the document does not open
// (damaged, locked, no pages) or the picture cannot be made.

// The document, or none when it does not open (damaged, locked, no pages):
// what a preview leaves out then.
std::unique_ptr<pdfdoc::Document> openOrNothing(const std::filesystem::path& file);

// Page 1, upright at `dpi`, with `draw` laid over it in page points as the
// stamping pass lays it (ordinal 0 of the document's page count): what the
// watermark and page-number tools show while their settings change.
concurrency::Task<std::optional<QByteArray>> stampedFirstPage(pdf::PDFEngine& engine, std::filesystem::path file,
                                                              double dpi, pdf::PageDrawing draw);

// Every page stacked as the long image stacks them, at 0.5 pixels a point
// (less when the stack would be larger than the long image's bounds), as PNG.
concurrency::Task<std::optional<QByteArray>> longImagePreview(pdf::PDFEngine& engine, std::filesystem::path file,
                                                              double gap, graphics::Color backing);

}  // namespace quillo::flows
