#pragma once

// Photos of things laid on a table, made with ImageMagick at test time, for
// the roads that film them: a table top, sheets and cards laid on it in
// perspective with their shadows, and where their corners lie in the photo.

#include <QPointF>
#include <QSize>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::roads::photos {

using Quad = std::array<QPointF, 4>;  // TL, TR, BR, BL

// Runs a picture-making program; throws with its output when it fails.
void run(const std::vector<std::string>& argv);

// A number as the whole pixels ImageMagick's arguments take.
std::string text(double value);

enum class Table {
    wood,   // brown boards with a fine grain along them
    cloth,  // a blue-grey weave
};

// A table top of `size` pixels.
void writeTable(const std::filesystem::path& file, QSize size, Table table);

// The perspective distortion taking a `width` × `height` picture's corners
// to `corners`, as ImageMagick's +distort Perspective reads it.
std::string perspective(QSize picture, const Quad& corners);

// Something flat lying on the table: its picture (PNG, its alpha its shape)
// and where its corners lie in the photo.
struct Laid {
    std::filesystem::path picture;
    QSize size;
    Quad corners;
};

// A photo of a table with the things laid on it, the last on top: each casts
// a soft shadow down to the left onto what lies under it, the light coming
// from the upper right.
void writeTablePhoto(const std::filesystem::path& photo, const std::filesystem::path& folder, QSize size, Table table,
                     const std::vector<Laid>& laid);

// An identity card 856 × 540 (85.6 × 54 mm) with rounded corners: a dark
// header band across its top, the holder's photo in a dark box, lines of
// text beside it; its picture is written into `folder`.
Laid laidCard(const std::filesystem::path& folder, const Quad& corners);

}  // namespace quillo::roads::photos
