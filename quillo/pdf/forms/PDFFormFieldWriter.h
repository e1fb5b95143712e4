#pragma once

#include "quillo/pdf/forms/FormWidgetSpec.h"
#include "quillo/pdf/objects/PDFFileUpdate.h"

#include <filesystem>
#include <string>
#include <vector>

// Turns a PDF into a fillable form: new AcroForm fields, one per FormWidgetSpec, are
// added by appending one incremental update to the file. Each widget's rectangle
// is written as it is (the caller has converted it into page space).
namespace quillo::pdf::PDFFormWriter {

// Throws Failure::nothingToWrite for no specs (the file is not read),
// pageOutOfRange, noSuchObject or unsupportedLayout when the file does not
// allow the change, and the file system's error; on failure the file is
// unchanged.
void write(const std::vector<FormWidgetSpec>& specs, const std::filesystem::path& file,
    const UpdateOptions& options = {});

// The update `write` appends, built on a parsed source.
std::string update(const std::vector<FormWidgetSpec>& specs, const PDFSource& source);

// The /Ff value of a spec.
std::int64_t fieldFlags(const FormWidgetSpec& spec);

}  // namespace quillo::pdf::PDFFormWriter
