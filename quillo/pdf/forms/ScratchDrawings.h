#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/pdf/Document.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace quillo::graphics {
class Canvas;
}

// Drawings made as vectors in a scratch file of their own and read back as
// pages, to be placed as forms in another file. Internal to the forms library.
namespace quillo::pdf::scratch {

// The pages read back, held while their file lasts: the file is removed when
// they go.
class Drawings {
public:
    Drawings(std::filesystem::path file, std::unique_ptr<pdfdoc::Document> document);
    ~Drawings();
    Drawings(const Drawings&) = delete;
    Drawings& operator=(const Drawings&) = delete;

    const pdfdoc::Document& document() const { return *m_document; }

private:
    std::filesystem::path m_file;
    std::unique_ptr<pdfdoc::Document> m_document;
};

// One page of each size drawn into `file` by `paint` (told the page's index),
// and read back. Throws foundation::files::FileError when the file cannot be
// written (a full disk is the disk's fault, not the document's), and
// PDFFormWriter::Failure::unsupportedLayout when the drawings cannot be made
// or read back page for page; the file is removed then too.
std::unique_ptr<Drawings> draw(const std::filesystem::path& file, const std::vector<graphics::Size>& sizes,
                               const std::function<void(std::size_t, graphics::Canvas&)>& paint);

}  // namespace quillo::pdf::scratch
