#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillo::graphics {
class FontMetrics;
}
namespace quillo::pdfcontent {
class Object;
}

namespace quillo::convert {

// One font resource of a page as the text operators read it: which codes a
// shown string holds, the text each stands for and how wide it is. Built
// completely by its constructor; only `ctCache` grows afterwards, so a font
// serves the pages of one document read on one thread.
//
// Codes are at most two bytes wide, so the maps keep codes 0 to 65535 only,
// and a character map's stream is read up to kMaxCMapBytes: a hostile map
// cannot make a font large, and every code a string can hold reads the same.
class PDFFont final {
public:
    static constexpr std::size_t kMaxCMapBytes = 8u << 20;
    static constexpr std::int64_t kMaxCode = 0xFFFF;

    struct Code {
        std::int64_t code = 0;
        std::optional<std::string> text;
        double width = 0;
        bool isSingleByteSpace = false;
        friend bool operator==(const Code&, const Code&) = default;
    };

    struct FaceStyle {
        bool bold = false;
        bool italic = false;
        friend bool operator==(const FaceStyle&, const FaceStyle&) = default;
    };

    PDFFont(const pdfcontent::Object& dictionary, std::string name);
    ~PDFFont();

    std::vector<Code> codes(std::string_view bytes);
    double width(std::int64_t code);

    // Text of a glyph name from the glyph-name table and the naming rules
    // for Unicode-numbered and Arabic glyphs.
    static std::optional<std::string> unicode(std::string_view glyphName);

    // Parts of the constructor, open for tests.
    void loadEncoding(const pdfcontent::Object& dictionary, std::string_view subtype);
    void loadToUnicode(std::string_view data);
    void loadCIDWidths(const pdfcontent::Object& w);
    static FaceStyle faceStyle(std::string_view program);
    static std::shared_ptr<graphics::FontMetrics> makeSubstitute(std::string_view name);

    std::string name;
    bool twoByte = false;
    bool type3 = false;
    std::unordered_map<std::int64_t, double> widths;
    double defaultWidth = 0;
    bool hasWidths = false;
    std::unordered_map<std::int64_t, std::string> toUnicode;
    std::unordered_map<std::int64_t, std::string> encoding;
    std::shared_ptr<graphics::FontMetrics> ctFont;  // substitute face for simple fonts without widths
    std::unordered_map<std::int64_t, double> ctCache;
    bool faceBold = false;
    bool faceItalic = false;

private:
    const std::string* textOf(std::int64_t code) const;
};

}  // namespace quillo::convert
