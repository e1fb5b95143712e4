#pragma once

#include "quillo/pdf/objects/PDFFileUpdate.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Writes the answers of an existing PDF form into its file, and strips the
// form's fields once their answers have been drawn into the pages. Both change
// the file by appending one incremental update, so everything else stays byte
// for byte as it was. Fields are matched by the name the form reader reports:
// the widget's /T, else its parent's /T.
namespace quillo::pdf::PDFFormFiller {

// One button answer: the state to select (a check box's on-state or a radio
// option's export value); absent means not selected.
struct Update {
    std::string fieldName;
    std::optional<std::string> state;
    friend bool operator==(const Update&, const Update&) = default;
};

// Text and choice answers by field name, and button answers. The answer is
// written as /V on the object that holds the field's name (the widget, or the
// parent of widgets without /T); the appearances of the widgets are dropped
// (text) or switched (buttons) and viewers are asked to rebuild the missing
// ones. Returns at once when there are no answers. Throws
// PDFFormWriter::Failure::unsupportedLayout when the file cannot be updated
// or when answers were given but none matched a field, and the file system's
// error when the file cannot be read or written; the file is then unchanged.
void apply(const std::map<std::string, std::string>& text, const std::vector<Update>& buttons,
    const std::filesystem::path& file, const UpdateOptions& options = {});

// Removes every widget from the pages' annotations and the form dictionary
// from the catalogue; other annotations stay. A file without widgets is left
// as it is.
void removeForm(const std::filesystem::path& file, const UpdateOptions& options = {});

}  // namespace quillo::pdf::PDFFormFiller
