/*
 * Writes a JPEG to disk in bands through libjpeg, so a caller needs to hold only one band at a
 * time. The constructor opens the file and starts the compressor, writeRows feeds it rows from the
 * top down, and finish completes and closes the file. libjpeg's own next_scanline is the row
 * counter they share. An error after the file is opened ends in Impl::abandon, which deletes the
 * partial file and leaves the writer failed for good.
 */
#include "platform/imaging/JPEGFileWriter.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quillo::imaging {

namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the setjmp of the call that is running.
struct WriterError {
    // Must stay the first member: the error handler casts libjpeg's pointer to it back to
    // WriterError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void writerErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<WriterError*>(info->err)->jump, 1); }
void writerQuiet(j_common_ptr, int) { }

}  // namespace

struct JPEGFileWriter::Impl {
    std::filesystem::path file;
    std::FILE* out = nullptr;
    jpeg_compress_struct info{};
    WriterError error{};
    bool started = false;
    bool failed = false;
    bool finished = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> row;

    // Also runs half set up or half torn down: `started` and `out` tell what is left to release.
    void abandon()
    {
        if (started)
            jpeg_destroy_compress(&info);
        started = false;
        if (out)
            std::fclose(out);
        out = nullptr;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        failed = true;
    }

    bool writeRow(const std::uint32_t* pixels)
    {
        // Set anew on each call, because jumping to a function that has returned is undefined.
        if (setjmp(error.jump)) {
            abandon();
            return false;
        }
        // Opaque pixels: the BGRX order of the native words on little-endian machines.
        std::memcpy(row.data(), pixels, row.size());
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
        return true;
    }
};

JPEGFileWriter::JPEGFileWriter(const std::filesystem::path& file, int width, int height, double quality)
    : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.file = file;
    d.width = width;
    d.height = height;
    // Refused before fopen, so a file already at this path is not truncated.
    if (width <= 0 || height <= 0 || width > kMaximumSide || height > kMaximumSide) {
        d.failed = true;
        return;
    }
    d.out = std::fopen(file.c_str(), "wb");
    if (!d.out) {
        d.failed = true;
        return;
    }
    d.row.resize(std::size_t(width) * 4);
    d.info.err = jpeg_std_error(&d.error.manager);
    d.error.manager.error_exit = writerErrorExit;
    d.error.manager.emit_message = writerQuiet;
    if (setjmp(d.error.jump)) {
        d.abandon();
        return;
    }
    jpeg_create_compress(&d.info);
    d.started = true;
    jpeg_stdio_dest(&d.info, d.out);
    d.info.image_width = static_cast<JDIMENSION>(width);
    d.info.image_height = static_cast<JDIMENSION>(height);
    d.info.input_components = 4;
    // The fourth byte is ignored, not blended. jpeg_set_defaults reads this colour space, so it is
    // set first.
    d.info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&d.info);
    // 0.75 becomes 75 and 0.05 is raised to 10.
    jpeg_set_quality(&d.info, static_cast<int>(std::lround(std::clamp(quality, 0.1, 1.0) * 100)), TRUE);
    jpeg_start_compress(&d.info, TRUE);
}

JPEGFileWriter::~JPEGFileWriter()
{
    // A writer dropped before finish leaves no file behind.
    if (!m_impl->finished && !m_impl->failed)
        m_impl->abandon();
}

bool JPEGFileWriter::isValid() const { return !m_impl->failed; }

int JPEGFileWriter::rowsWritten() const { return m_impl->started ? static_cast<int>(m_impl->info.next_scanline) : 0; }

bool JPEGFileWriter::writeRows(const Image& band)
{
    Impl& d = *m_impl;
    if (d.failed || d.finished || band.width != d.width)
        return false;
    // Surplus rows are ignored: with 96 of 100 written, a band of 10 gives 4 and still succeeds.
    for (int y = 0; y < band.height && static_cast<int>(d.info.next_scanline) < d.height; ++y)
        if (!d.writeRow(band.pixels.data() + std::size_t(y) * std::size_t(band.width)))
            return false;
    return true;
}

bool JPEGFileWriter::finish()
{
    Impl& d = *m_impl;
    if (d.failed || d.finished)
        return !d.failed && d.finished;
    // Missing rows become white, since libjpeg raises an error when finished short of
    // image_height.
    const std::vector<std::uint32_t> white(std::size_t(d.width), 0xFFFFFFFFu);
    while (static_cast<int>(d.info.next_scanline) < d.height)
        if (!d.writeRow(white.data()))
            return false;
    if (setjmp(d.error.jump)) {
        d.abandon();
        return false;
    }
    jpeg_finish_compress(&d.info);
    jpeg_destroy_compress(&d.info);
    d.started = false;
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    const bool closed = std::fclose(d.out) == 0;
    d.out = nullptr;
    if (!closed) {
        d.abandon();
        return false;
    }
    d.finished = true;
    return true;
}

}  // namespace quillo::imaging
