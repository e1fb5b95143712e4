#pragma once

#include "quillo/pdf/forms/FormFlattenRenderer.h"
#include "quillo/pdf/objects/PDFFileUpdate.h"

#include <filesystem>
#include <map>
#include <vector>

// A filled form made flat in its own file: the answers become part of the
// pages' drawing and the form's fields go, while everything else on the pages
// (their content, links and other annotations, rotation and boxes) and in the
// document stays as it was.
namespace quillo::pdf::FormFlattening {

// Draws each page's answers (by 0-based page index) as FormFlattenRenderer
// paints them, into one form placed over that page's own content, and removes
// every widget and the form dictionary, all as one incremental update. The
// page's content is kept as stored, wrapped so that its graphics state cannot
// move the answers. Pages beyond the document and empty lists are passed
// over. The drawings pass through `scratch`, a file of their own that is
// removed again. Throws PDFFormWriter::Failure::unsupportedLayout when a
// drawing cannot be placed, and as PDFFileUpdate does; the file is then
// unchanged.
void flatten(const std::filesystem::path& file, const std::map<int, std::vector<FormFlattenRenderer::Answer>>& answers,
             const std::filesystem::path& scratch, const UpdateOptions& options = {});

}  // namespace quillo::pdf::FormFlattening
