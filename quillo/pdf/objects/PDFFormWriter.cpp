/*
 * Turns strings, numbers and shapes into PDF syntax by building up text. `textString` chooses
 * between the escaped literal form and hexadecimal UTF-16. Coordinates in rectangles, circles and
 * appearance streams all pass through `number`, which keeps them free of exponents and locale.
 * `appearanceStream` sits on top and joins these parts into a complete object body, ready to be
 * set in an ObjectWriter.
 */
#include "quillo/pdf/objects/PDFFormWriter.h"

#include "quillo/pdf/objects/TextCoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace quillo::pdf::PDFFormWriter {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The high half comes first: 0x2F gives "2F". Bits above the low eight are dropped.
void appendHexByte(std::string& out, unsigned byte)
{
    out.push_back(kHexDigits[(byte >> 4) & 0xF]);
    out.push_back(kHexDigits[byte & 0xF]);
}

// The high byte goes first, as the FE FF mark in `textString` announces: U+00E9 gives "00E9".
void appendUnit(std::string& out, char16_t unit)
{
    appendHexByte(out, static_cast<unsigned>(unit >> 8));
    appendHexByte(out, static_cast<unsigned>(unit & 0xFF));
}

}  // namespace

const char* Failure::what() const noexcept
{
    return errorDescription(m_code).data();
}

std::string_view errorDescription(Failure::Code code)
{
    // Each literal ends in a NUL, so `what()` can hand out data() as it is.
    switch (code) {
    case Failure::Code::noSuchObject:
        return "This PDF is missing a part Quillo needs to change its fields.";
    case Failure::Code::pageOutOfRange:
        return "A field was placed on a page that isn't there.";
    case Failure::Code::unsupportedLayout:
        return "This PDF's internal structure isn't one Quillo can change.";
    case Failure::Code::nothingToWrite:
        return "There are no fields to add.";
    }
    // Reached only by a value outside the enum.
    return "This PDF's internal structure isn't one Quillo can change.";
}

std::string literalEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Works on decoded characters, not bytes: "é" is two bytes in UTF-8 but leaves as the single
    // byte E9.
    for (const char32_t c : coding::scalars(text)) {
        switch (c) {
        case U'\n':
            out += "\\n";
            break;
        // PDF readers take a bare carriage return inside a literal string for a line feed, so it
        // has to be escaped to survive.
        case U'\r':
            out += "\\r";
            break;
        case U'(':
        case U')':
        case U'\\':
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            break;
        default:
            // "€" is U+20AC, beyond one byte, and becomes "_".
            out.push_back(c > 0xFF ? '_' : static_cast<char>(c));
        }
    }
    return out;
}

std::string textString(std::string_view text)
{
    // The cast matters where `char` is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return "(" + literalEscaped(text) + ")";
    std::string out = "<FEFF";
    for (const char32_t c : coding::scalars(text)) {
        // Characters beyond 16 bits become a surrogate pair. For U+1F600, v is 0xF600: its upper
        // bits 0x3D give D83D and its low ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            appendUnit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
            appendUnit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            appendUnit(out, static_cast<char16_t>(c));
        }
    }
    out.push_back('>');
    return out;
}

std::string nameToken(std::string_view text)
{
    static constexpr std::string_view kEscaped = "()<>[]{}/%#";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Works on bytes, so "A B" gives "A#20B" and "é" gives "#C3#A9". "#" itself is escaped
        // because it starts an escape.
        if (byte < 0x22 || byte > 0x7E || kEscaped.find(c) != std::string_view::npos) {
            out.push_back('#');
            appendHexByte(out, byte);
        } else {
            out.push_back(c);
        }
    }
    return out.empty() ? "Off" : out;
}

std::string number(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Scaling by 100 can overflow for huge values; the next check then falls back to the value
    // itself.
    double rounded = std::round(value * 100) / 100;
    if (!std::isfinite(rounded))
        rounded = value;  // beyond a hundredth's resolution the value is already whole
    // -0.004 rounds to -0, which would otherwise be written with its sign.
    if (rounded == 0)
        return "0";  // also turns -0 into 0
    // The largest double has 309 digits before the point, so the conversion always fits and its
    // error code needs no check.
    char buffer[400];
    const bool whole = std::trunc(rounded) == rounded;
    // Fixed notation is exact for every double, so magnitudes beyond 64-bit
    // integers still come out as plain digits.
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0)
                              : std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

std::string rectArray(const Rect& rect)
{
    // A negative width or height puts the origin at the far edge: x 100 with width -20 spans 80 to
    // 100.
    const double minX = std::min(rect.x, rect.x + rect.width);
    const double minY = std::min(rect.y, rect.y + rect.height);
    const double maxX = std::max(rect.x, rect.x + rect.width);
    const double maxY = std::max(rect.y, rect.y + rect.height);
    return "[ " + number(minX) + " " + number(minY) + " " + number(maxX) + " " + number(maxY) + " ]";
}

std::string circlePath(double cx, double cy, double r)
{
    // Written as a negation so that NaN is turned away too.
    if (!(r > 0))
        return "";
    // Distance of the control points from the curve ends, at which four Bézier curves come very
    // close to a circle: 5.523 for a radius of 10.
    const double k = r * 0.5523;
    auto points = [](std::initializer_list<double> values, const char* op) {
        std::string out;
        for (const double v : values)
            out += number(v) + " ";
        return out + op;
    };
    // Starts at the leftmost point and runs over the top, the right and the bottom back to it.
    // Each curve begins where the one before ended, so their order can't be changed.
    return points({ cx - r, cy }, "m") + " "
        + points({ cx - r, cy + k, cx - k, cy + r, cx, cy + r }, "c") + " "
        + points({ cx + k, cy + r, cx + r, cy + k, cx + r, cy }, "c") + " "
        + points({ cx + r, cy - k, cx + k, cy - r, cx, cy - r }, "c") + " "
        + points({ cx - k, cy - r, cx - r, cy - k, cx - r, cy }, "c") + " h";
}

std::string appearanceStream(bool circle, bool on, std::int64_t zapfObject, bool drawsBox, double width, double height)
{
    // Sizes of 1 or less, zero and negative ones included, are drawn as 1, so the inner
    // rectangle's sides below don't turn negative.
    const double w = width <= 1 ? 1 : width;
    const double h = height <= 1 ? 1 : height;
    const double m = std::min(w, h);
    const double cx = w * 0.5;
    const double cy = h * 0.5;
    // Half a unit is left for the outline, which is 1 wide and centred on the path. In a 20 by 20
    // box the radius is 9.5 and the outline reaches exactly 10.
    const double r = m * 0.5 - 0.5;

    std::vector<std::string> lines;
    // The white fill comes before the outline, which it would otherwise half cover. The q and Q
    // around each step keep its colours from the next.
    if (drawsBox && circle) {
        lines.push_back("q 1 1 1 rg " + circlePath(cx, cy, r) + " f Q");
        lines.push_back("q 0.25 G 1 w " + circlePath(cx, cy, r) + " S Q");
    } else if (drawsBox) {
        lines.push_back("q 1 1 1 rg 0 0 " + number(w) + " " + number(h) + " re f Q");
        lines.push_back("q 0.25 G 1 w 0.5 0.5 " + number(w - 1) + " " + number(h - 1) + " re S Q");
    }
    if (on && circle) {
        lines.push_back("q 0 g " + circlePath(cx, cy, r * 0.55) + " f Q");
    } else if (on) {
        // "4" is the check mark in ZapfDingbats. It is centred by taking its width as 0.79 and its
        // height as 0.7 of the font size: a 20 by 20 box gives size 16.4 and the position 3.52,
        // 4.26.
        const double s = m * 0.82;
        lines.push_back("q BT /ZaDb " + number(s) + " Tf 0 g " + number((w - s * 0.79) * 0.5) + " "
            + number((h - s * 0.7) * 0.5) + " Td (4) Tj ET Q");
    }
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i)
        content += (i ? "\n" : "") + lines[i];

    // /Length counts only the content, not the line breaks that set it off from "stream" and
    // "endstream". The /ZaDb key must match the font name used in the content. With neither box
    // nor mark the content is empty and the length 0.
    return "<< /Type /XObject /Subtype /Form /BBox [ 0 0 " + number(w) + " " + number(h)
        + " ] /Resources << /ProcSet [ /PDF /Text ] /Font << /ZaDb " + coding::decimal(zapfObject)
        + " 0 R >> >> /Length " + coding::decimal(static_cast<std::int64_t>(content.size())) + " >>\nstream\n" + content + "\nendstream";
}

}  // namespace quillo::pdf::PDFFormWriter
