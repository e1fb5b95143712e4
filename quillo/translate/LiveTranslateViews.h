#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/translate/TranslationLanguage.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillo::translate {

// The text-recognition language the live scanner is given for a fixed
// source: a table of eighteen codes, matched whole; "en-US" otherwise.
std::string recognitionLanguage(std::string_view code);

// The language sheet's rows for a query: every language when the query is
// blank (spaces and tabs), else, in order, those whose name, or failing that
// their own name (or, where asked, their code), contains it, case ignored and
// accents kept.
enum class LanguageMatch { names, namesAndCode };
std::vector<TranslationLanguage> filteredLanguages(const std::vector<TranslationLanguage>& languages,
                                                   std::string_view query,
                                                   LanguageMatch match = LanguageMatch::names);

// How the overlay labels a recognised item of rectangle `rect` (points of the
// scanner's view): the font size, and the label's box centred on the item.
struct OverlayLabel {
    double fontSize = 0;
    graphics::Rect box;
};
OverlayLabel overlayLabel(const graphics::Rect& rect);
// The labels of all the items on view, in their order: each as above, and
// where two would overlap, the one above ends and the one below starts
// halfway through their common part, so that no label covers another.
std::vector<OverlayLabel> overlayLabels(const std::vector<graphics::Rect>& rects);

}  // namespace quillo::translate
