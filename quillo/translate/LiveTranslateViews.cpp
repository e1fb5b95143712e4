/*
 * Stateless helpers for the live translation screen: one maps a language code to a recognition
 * locale, one filters the language list by a query, and two lay out the labels drawn over
 * recognised text. overlayLabels() sizes each label on its own through overlayLabel(), then goes
 * through the pairs and trims those that overlap.
 */
#include "quillo/translate/LiveTranslateViews.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <utility>

namespace quillo::translate {

namespace unicode = foundation::unicode;

namespace {

constexpr std::pair<std::string_view, std::string_view> kRecognitionLanguages[] = {
    {"en", "en-US"}, {"ar", "ar-SA"}, {"fr", "fr-FR"}, {"de", "de-DE"}, {"es", "es-ES"}, {"it", "it-IT"},
    {"pt", "pt-BR"}, {"ru", "ru-RU"}, {"uk", "uk-UA"}, {"tr", "tr-TR"}, {"th", "th-TH"}, {"vi", "vi-VT"},
    {"ko", "ko-KR"}, {"ja", "ja-JP"}, {"id", "id-ID"}, {"nl", "nl-NL"}, {"pl", "pl-PL"}, {"zh", "zh-Hans"},
};

// Returns a view into the caller's text, valid only as long as that text. Other white space, such
// as a line break, is kept and takes part in the match.
std::string_view trimmingSpacesAndTabs(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string recognitionLanguage(std::string_view code)
{
    for (const auto& [key, language] : kRecognitionLanguages)
        if (key == code)
            return std::string(language);
    return "en-US";
}

std::vector<TranslationLanguage> filteredLanguages(const std::vector<TranslationLanguage>& languages,
                                                   std::string_view query, LanguageMatch match)
{
    const std::string_view trimmed = trimmingSpacesAndTabs(query);
    if (trimmed.empty())
        return languages;
    std::vector<TranslationLanguage> out;
    for (const auto& language : languages) {
        if (unicode::contains(language.name(), trimmed, unicode::TextOptions::caseInsensitive)
            || unicode::contains(language.nativeName(), trimmed, unicode::TextOptions::caseInsensitive)
            || (match == LanguageMatch::namesAndCode
                && unicode::contains(language.code, trimmed, unicode::TextOptions::caseInsensitive)))
            out.push_back(language);
    }
    return out;
}

OverlayLabel overlayLabel(const graphics::Rect& rect)
{
    OverlayLabel label;
    // Held between 9 and 19: a height of 20 gives 12.4, a height of 10 gives 9 instead of 6.2, and
    // 40 gives 19 instead of 24.8.
    label.fontSize = std::max(std::min(0.62 * rect.height, 19.0), 9.0);
    const double w = std::max(rect.width, 28.0), h = std::max(rect.height, 16.0);
    // Growing to the minimum size keeps the centre: an item at x 100, 10 wide, gets a box 28 wide
    // starting at 91.
    label.box = {rect.midX() - w / 2, rect.midY() - h / 2, w, h};
    return label;
}

std::vector<OverlayLabel> overlayLabels(const std::vector<graphics::Rect>& rects)
{
    std::vector<OverlayLabel> labels;
    labels.reserve(rects.size());
    for (const auto& rect : rects)
        labels.push_back(overlayLabel(rect));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            // Decided by the items' own centres, since the boxes change as earlier pairs are
            // trimmed; on a tie the earlier item counts as the upper one.
            const bool iAbove = rects[i].midY() <= rects[j].midY();
            graphics::Rect& upper = labels[iAbove ? i : j].box;
            graphics::Rect& lower = labels[iAbove ? j : i].box;
            const double across = std::min(upper.maxX(), lower.maxX()) - std::max(upper.minX(), lower.minX());
            const double down = upper.maxY() - lower.minY();
            // Boxes that merely touch do not count as overlapping.
            if (!(across > 0) || !(down > 0))
                continue;
            const double boundary = (upper.maxY() + lower.minY()) / 2;
            // The boundary must lie strictly inside both, or a height would become zero or
            // negative. Boxes spanning 10 to 20 and 0 to 60 give a boundary of 10 and stay as they
            // are.
            if (!(boundary > upper.minY()) || !(boundary < lower.maxY()))
                continue;  // one holds the other; nothing to share
            upper.height = boundary - upper.minY();
            // The height is taken before y moves, because maxY() depends on y. Boxes spanning 0 to
            // 20 and 14 to 34 meet at 17, and each ends up 17 high.
            lower.height = lower.maxY() - boundary;
            lower.y = boundary;
        }
    }
    return labels;
}

}  // namespace quillo::translate
