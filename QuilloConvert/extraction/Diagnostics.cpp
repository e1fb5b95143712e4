/*
 * Formats numbers and matrices as text and writes lines to the standard streams for debugging.
 */
#include "QuilloConvert/extraction/Diagnostics.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillo::convert::diagnostics {

bool isSet(const char* variable)
{
    return std::getenv(variable) != nullptr;
}

void write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void print(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string number(double value)
{
    // Caught before the general case, which would append ".0" to these words.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // to_chars writes 12 for 12.0, so the point is added here; a text with an exponent, such as
    // 1e+20, stays as it is.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string matrix(const graphics::AffineTransform& m)
{
    return "AffineTransform(a: " + number(m.a) + ", b: " + number(m.b) + ", c: " + number(m.c) + ", d: " + number(m.d)
        + ", tx: " + number(m.tx) + ", ty: " + number(m.ty) + ")";
}

}  // namespace quillo::convert::diagnostics
