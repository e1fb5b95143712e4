#pragma once

#include <filesystem>
#include <string>

namespace quillo::cameradevice {
class SyntheticCamera;
}

namespace quillo::camera::test {

// How closely the first page of `pdf` (through pdftoppm) matches the page the
// synthetic camera films at `seconds`, laid flat by ImageMagick from the
// corners its script puts it at: the normalised cross-correlation of the two
// in grey, from `compare -metric NCC`, for a camera whose photos are
// photoWidth × photoHeight. Writes its pictures into `scratch`. -1 when a
// tool fails, with its output in `failure`.
double flatPageNCC(const cameradevice::SyntheticCamera& device, double seconds, int photoWidth, int photoHeight,
                   const std::filesystem::path& pdf, const std::filesystem::path& scratch, std::string& failure);

}  // namespace quillo::camera::test
