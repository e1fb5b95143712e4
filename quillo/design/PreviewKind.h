#pragma once

#include <filesystem>

namespace quillo::design {

// How a file is previewed: PDFs in the app's PDF preview, images in the
// app's image preview, everything else by the desktop's default application.
enum class PreviewKind { pdf, image, external };

// By the path's extension, in any letter case; a file without one is external.
PreviewKind previewKind(const std::filesystem::path& file);

}  // namespace quillo::design
