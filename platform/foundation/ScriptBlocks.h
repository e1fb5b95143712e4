#pragma once

// Fixed code-point ranges of the right-to-left scripts, cheaper than a
// property look-up and stable across ICU versions; they are blocks, not
// script properties, so a digit or mark in a block counts too.
namespace quillo::foundation::unicode {

// The Arabic presentation forms A and B (U+FB50–FDFF, U+FE70–FEFF).
constexpr bool isArabicPresentationForm(char32_t c)
{
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
// The Arabic blocks: Arabic, Arabic Supplement, Arabic Extended-A and the two
// presentation-form blocks (U+0600–06FF, U+0750–077F, U+08A0–08FF,
// U+FB50–FDFF, U+FE70–FEFF).
constexpr bool isInArabicBlocks(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
        || isArabicPresentationForm(c);
}
// The letters hamza to yeh (U+0621–064A) and alef wasla to yeh barree
// (U+0671–06D3), and the presentation forms; no marks, digits or punctuation
// of the Arabic block.
constexpr bool isArabicLetterOrPresentationForm(char32_t c)
{
    return (c >= 0x0621 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3) || isArabicPresentationForm(c);
}
// Hebrew to Arabic Extended-A as one span (U+0590–08FF, which takes in Syriac,
// Thaana, NKo, Samaritan and Mandaic), the Hebrew and Arabic presentation
// forms (U+FB1D–FDFF) and U+FE70–FEFF.
constexpr bool isInRightToLeftBlocks(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

}  // namespace quillo::foundation::unicode
