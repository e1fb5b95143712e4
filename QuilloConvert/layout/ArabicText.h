#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <string>
#include <string_view>

// Arabic written with presentation forms (positional glyph variants and
// ligatures) turned back into ordinary letters by compatibility
// normalisation, with tatweel removed. No reordering for display direction.
namespace quillo::convert::ArabicText {

bool isPresentationForm(char32_t scalar);  // U+FB50–FDFF, U+FE70–FEFF
bool containsPresentationForms(std::string_view text);
bool containsTatweel(std::string_view text);
// NFKC without tatweel; the text itself when it holds neither a
// presentation form nor a tatweel.
std::string normalise(std::string_view text);
// The share of the non-white-space scalars that are presentation forms; 0 for none.
double presentationShare(std::string_view text);
// The page with every character holding a presentation form or a tatweel
// replaced by the characters of its normalised value, each with the old box
// (a character that normalises to nothing, a lone tatweel, widens the box of
// the character before it on its line instead); the page itself when no
// character holds a presentation form.
ExtractedPage normalisePage(const ExtractedPage& page);
// Whether normalisePage would change the page: some character holds a presentation form.
bool pageNeedsNormalising(const ExtractedPage& page);
// Whether some glyph the page draws maps to a presentation form.
bool drawsPresentationForms(const ExtractedPage& page);
ExtractedDocument normaliseDocument(const ExtractedDocument& document);

}  // namespace quillo::convert::ArabicText
