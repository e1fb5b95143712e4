/*
 * Joins the pieces into one UTF-16 text, lets ICU reorder it from visual to logical, and turns the
 * order of units back into an order of pieces through pieceOf. A failure on the way gives an empty
 * list, not a partial one.
 */
#include "platform/foundation/VisualOrder.h"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <memory>

namespace quillo::foundation::unicode {

std::vector<std::size_t> logicalOrderOfVisual(std::span<const std::string> pieces, bool rightToLeft)
{
    icu::UnicodeString text;
    std::vector<std::size_t> pieceOf;  // for each UTF-16 unit
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const icu::UnicodeString piece = icu::UnicodeString::fromUTF8(pieces[i]);
        text.append(piece);
        pieceOf.insert(pieceOf.end(), static_cast<std::size_t>(piece.length()), i);
    }
    if (pieceOf.empty())
        return {};
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    if (!bidi)
        return {};
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    // ICU keeps a pointer to the characters, so text is declared before bidi and outlives it. The
    // reordering mode has to be set before this call to count for it.
    ubidi_setPara(bidi.get(), text.getBuffer(), text.length(), rightToLeft ? UBIDI_RTL : UBIDI_LTR, nullptr, &error);
    if (U_FAILURE(error) || ubidi_getResultLength(bidi.get()) != text.length())
        return {};
    std::vector<int32_t> map(pieceOf.size());
    ubidi_getVisualMap(bidi.get(), map.data(), &error);
    if (U_FAILURE(error))
        return {};
    // Each piece once, where its first unit comes.
    std::vector<std::size_t> out;
    std::vector<bool> placed(pieces.size(), false);
    // With pieceOf {0, 0, 1}, a map of {2, 0, 1} gives {1, 0}.
    for (const int32_t unit : map) {
        if (unit < 0 || static_cast<std::size_t>(unit) >= pieceOf.size())
            return {};
        const std::size_t piece = pieceOf[static_cast<std::size_t>(unit)];
        if (!placed[piece]) {
            placed[piece] = true;
            out.push_back(piece);
        }
    }
    // An empty piece has no unit and is never placed, so it makes the whole result empty.
    return out.size() == pieces.size() ? out : std::vector<std::size_t>{};
}

}  // namespace quillo::foundation::unicode
