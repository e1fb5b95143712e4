#pragma once

// Internal to the PDF layer: the picture pass behind WriteOptions::images.

#include "platform/pdf/Document.h"

class QPDF;

namespace quillo::pdfdoc {

// Re-encodes the pictures of every page of `qpdf` (nested forms included) as
// JPEG, scaled down first where `options` asks for it. A picture that cannot
// be read, or whose new encoding would not be smaller, is left as it is.
void recompressImages(QPDF& qpdf, const ImageRecompression& options);

}  // namespace quillo::pdfdoc
