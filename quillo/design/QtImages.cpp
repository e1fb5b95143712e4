/*
 * Wraps pictures as QImages that share the pixels, tying the picture's lifetime to the QImage
 * through a heap-held shared_ptr.
 */
#include "quillo/design/QtImages.h"

namespace quillo::design {

namespace {

using Kept = std::shared_ptr<const imaging::Image>;

}  // namespace

QImage toQImage(imaging::Image picture)
{
    return toQImage(std::make_shared<const imaging::Image>(std::move(picture)));
}

QImage toQImage(std::shared_ptr<const imaging::Image> picture)
{
    if (!picture || picture->isEmpty())
        return {};
    // Taken before the move below: the pointer changes hands, but the picture stays where it is.
    const imaging::Image& image = *picture;
    auto* kept = new Kept(std::move(picture));
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4,
                  image.hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                  [](void* info) { delete static_cast<Kept*>(info); }, kept);
}

}  // namespace quillo::design
