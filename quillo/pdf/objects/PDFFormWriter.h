#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// The error type of the PDF object layer and the encoders that turn values into
// PDF syntax. Every function here is pure: no state, no failure, any thread.
// Output stays within Latin-1 (one char per byte), and within ASCII for all but
// `literalEscaped`.
namespace quillo::pdf::PDFFormWriter {

// What went wrong while reading or changing a PDF's objects. The payload (an
// object number or a page index) is context for logs; the description never
// shows it.
class Failure : public std::exception {
public:
    enum class Code { noSuchObject, pageOutOfRange, unsupportedLayout, nothingToWrite };

    static Failure noSuchObject(std::int64_t object) { return Failure(Code::noSuchObject, object); }
    static Failure pageOutOfRange(std::int64_t page) { return Failure(Code::pageOutOfRange, page); }
    static Failure unsupportedLayout() { return Failure(Code::unsupportedLayout, 0); }
    static Failure nothingToWrite() { return Failure(Code::nothingToWrite, 0); }

    Code code() const { return m_code; }
    // The object number of `noSuchObject` or the page index of `pageOutOfRange`; 0 otherwise.
    std::int64_t payload() const { return m_payload; }
    const char* what() const noexcept override;

private:
    Failure(Code code, std::int64_t payload)
        : m_code(code)
        , m_payload(payload)
    {
    }

    Code m_code;
    std::int64_t m_payload;
};

// The user-facing text of each case (fixed English).
std::string_view errorDescription(Failure::Code code);

// A rectangle in PDF user space; width and height may be negative.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The inside of a literal string (no parentheses) for UTF-8 `text`: line
// breaks as \n and \r, ( ) \ escaped, Latin-1 characters as their byte, and
// anything beyond Latin-1 as "_".
std::string literalEscaped(std::string_view text);

// A complete text-string token for UTF-8 `text`: a literal string when the text
// is ASCII, else a hexadecimal UTF-16BE string with the FE FF mark.
std::string textString(std::string_view text);

// The characters of a name after its "/": every byte outside ! to ~ and every
// delimiter, "%" and "#" written as #xx. An empty result is "Off".
std::string nameToken(std::string_view text);

// A coordinate or size rounded to hundredths, written without the locale:
// "12", "12.35", "0.50"; not finite gives "0".
std::string number(double value);

// "[ minX minY maxX maxY ]" of the standardised rectangle.
std::string rectArray(const Rect& rect);

// A closed circle of four Bézier curves on one line, or "" for a radius not above 0.
std::string circlePath(double centerX, double centerY, double radius);

// The body (dictionary and stream) of the form XObject that draws one state of
// a check box (`circle` false) or radio button (`circle` true) in the widget's
// own space; `zapfObject` is the number of the ZapfDingbats font object.
std::string appearanceStream(bool circle, bool on, std::int64_t zapfObject, bool drawsBox, double width, double height);

}  // namespace quillo::pdf::PDFFormWriter
