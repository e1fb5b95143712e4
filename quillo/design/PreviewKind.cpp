/*
 * Chooses a file's preview by its extension alone; the file is never opened.
 */
#include "quillo/design/PreviewKind.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace quillo::design {

namespace {

// The image formats the view layer decodes itself.
constexpr std::array<std::string_view, 8> kImageExtensions{"png", "jpg", "jpeg", "gif", "bmp", "webp", "tif", "tiff"};

}  // namespace

PreviewKind previewKind(const std::filesystem::path& file)
{
    // The result keeps its dot, as in ".PDF", and is empty for a name such as ".pdf", which ends
    // up external.
    std::string extension = file.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // Folds only A to Z, independent of the locale, so "PDF" matches "pdf".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == "pdf")
        return PreviewKind::pdf;
    if (std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end())
        return PreviewKind::image;
    return PreviewKind::external;
}

}  // namespace quillo::design
