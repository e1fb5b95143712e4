#pragma once

#include "tests/quillo/pdf/objects/PdfBuilder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillo::pdf::test {

// A one-page form made by code (612 × 792 points), with printed labels beside
// its fields:
//   5  text field "name" with a stale appearance, label "Full name"
//   6  check box "agree" (on-state Yes, with appearances)
//  11  radio group "size" (Ff 49152) with kids 7, 8, 10: on-states S, M, L
//   9  combo box "colour" with options Red, Green (or the array items given)
//  16  text field "city" shown twice: widgets 12 and 13 without /T
//  14  text field whose name is Arabic ("الاسم")
//  15  check box "subscribe" without appearances, /Rect [ 100 400 112 412 ]
// The form dictionary is object 4.
std::string sampleFormBytes(int rotation = 0, std::string_view colourOptions = "(Red) (Green)");
std::filesystem::path writeSampleForm(const std::filesystem::path& file, int rotation = 0);

// Two pages without form whose /Annots both name the array object 5 (holding
// the link annotation 6).
std::string sharedAnnotationsBytes();

// The sample form encrypted (AES-256) with user password "user", owner "owner".
std::filesystem::path writeEncryptedSampleForm(const std::filesystem::path& file);

void writeFile(const std::filesystem::path& file, const std::string& bytes);

inline const std::string kArabicName = "\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85";  // الاسم

}  // namespace quillo::pdf::test
