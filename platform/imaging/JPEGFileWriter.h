#pragma once

#include "platform/imaging/Image.h"

#include <filesystem>
#include <memory>

namespace quillo::imaging {

// A baseline JPEG file written a band of rows at a time, so a picture taller
// than memory would hold as one bitmap costs only its current band. JPEG holds
// at most 65,500 pixels on either side; a larger size is refused.
class JPEGFileWriter {
public:
    static constexpr int kMaximumSide = 65'500;

    // The file is created at once; isValid() tells whether that worked.
    JPEGFileWriter(const std::filesystem::path& file, int width, int height, double quality);
    ~JPEGFileWriter();  // a writer not finished removes its file
    JPEGFileWriter(const JPEGFileWriter&) = delete;
    JPEGFileWriter& operator=(const JPEGFileWriter&) = delete;

    bool isValid() const;
    // Appends the band's rows (its width must be the picture's; rows beyond
    // the picture's height are dropped). False once anything failed.
    bool writeRows(const Image& band);
    int rowsWritten() const;
    // Completes the file (missing rows are white); false and no file on failure.
    bool finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::imaging
