#pragma once

#include <filesystem>
#include <string>

namespace quillo::pdf {
class PDFEngine;
}

namespace quillo::forms::test {

// A two-page form made by code (612 × 792 points), in reading order:
//   page 1: text "name" (required, "Ada") and a second widget of its own
//           named "name" too; multi-line "notes" (required, empty); check box
//           "agree" (off); radio group "contact" with Email chosen, Phone and
//           Post; read-only text "ref" ("R-1") beside push button "print";
//           drop-down "colour" (Red, Green, Blue; no answer)
//   page 2: check boxes "pet" of one field with on-states Cat and Dog, Dog
//           ticked; signature field "sign"
// With a `nameMaxLength` above 0, the first "name" widget takes that limit.
std::string craftedFormBytes(int nameMaxLength = 0);
// Only a read-only text and a push button.
std::string readOnlyFormBytes();

// `bytes` written to `destination` encrypted (AES-256, user password "user"),
// by qpdf.
void writeLocked(const std::string& bytes, const std::filesystem::path& destination);

// A form LibreOffice Writer made itself from tests/fixtures/forms, exported
// to PDF by LibreOffice: pre-filled "full_name", multi-line "notes", check
// box "agree", push button "print_me", radio group "contact" (Email, Phone,
// Post, Email chosen) and drop-down "colour" (Red, Green, Blue); a signature
// field "signature" is added beside its label by our engine. Copied to
// `destination`.
std::filesystem::path writeWriterForm(pdf::PDFEngine& engine, const std::filesystem::path& destination);

// Whether the part of a picture inside `box` (fractions of the picture,
// shrunk by up to three pixels a side to stay clear of a drawn border) holds ink:
// its darkest pixel is darker than mid grey, by ImageMagick.
bool hasInk(const std::filesystem::path& png, double x, double y, double width, double height);

}  // namespace quillo::forms::test
