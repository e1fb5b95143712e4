#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quillo::capture {

// The thin outline stroked around a placed photo or its cell.
struct SheetOutline {
    double cornerRadius = 0;  // 0: square corners
    double lineWidth = 0.5;
    double grey = 0.75;       // white level, fully opaque
};

// One photo on a page: its encoded data, drawn stretched over `rect`, and the
// rectangle outlined after it, if any (points, top-left origin).
struct PlacedPhoto {
    std::span<const std::uint8_t> data;
    graphics::Rect rect;
    std::optional<graphics::Rect> outline;
};

struct PhotoSheetPage {
    graphics::Size size;  // points
    std::vector<PlacedPhoto> photos;
};

// Writes the pages, each filled white with its photos drawn in order, as a PDF
// at `location`; JPEG photos go in as the bytes they are. `pageDone` is called
// with each page's index once it is drawn. A failed write leaves no file and
// throws foundation::files::FileError.
void writePhotoSheets(const std::filesystem::path& location, const std::vector<PhotoSheetPage>& pages,
                      const SheetOutline& outline, const std::function<void(std::size_t)>& pageDone = {});

// `size` scaled to fit `cell` without distortion (up or down) and centred in
// it; the whole cell when the size has no area.
graphics::Rect aspectFit(graphics::Size size, const graphics::Rect& cell);

}  // namespace quillo::capture
