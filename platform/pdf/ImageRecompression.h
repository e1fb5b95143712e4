#pragma once

// Internal to the PDF layer: the picture pass behind WriteOptions::images.

#include "platform/pdf/Document.h"

class QPDF;

namespace quillo::pdfdoc {

// Re-encodes the pictures of every page of `qpdf` (nested forms included) as
// JPEG, scaled down first where `options` asks for it. A picture that cannot
// be read, or whose new encoding would not be smaller, is left as it is. The
// new encodings wait in an unnamed file in `spoolFolder` until `qpdf` is
// written (in memory where that folder cannot hold one), so only one
// picture is in memory at a time.
void recompressImages(QPDF& qpdf, const ImageRecompression& options, const std::filesystem::path& spoolFolder);

}  // namespace quillo::pdfdoc
