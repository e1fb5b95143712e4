#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::graphics {

// The installed family that stands in for a family documents and platforms
// name: faces with the same metrics for Times New Roman, Arial (also under
// its PostScript name "ArialMT"), Helvetica, Courier, Symbol and Zapf
// Dingbats, and Noto Naskh Arabic for Geeza Pro (also spelt "GeezaPro"); any
// other family is itself.
std::string installedFamily(const std::string& family);

// The width in points of `text` set as one unwrapped line in `family` at
// `size` points: shaped (joined forms, ligatures, kerning) from the faces'
// design metrics, unhinted, with fontconfig's fallback face for each character
// the family lacks; families resolve through installedFamily. 0 for empty text.
double lineWidth(std::string_view text, const std::string& family, double size);

// Glyph advances of an installed face, for measuring text without drawing it
// and for drawing it glyph by glyph. Families resolve through installedFamily.
// A face belongs to the thread that asked for it.
class FontMetrics {
public:
    // The face for a family, with bold and italic when such a face is
    // installed (else the plain one); absent when the family has no face.
    // Faces are kept per thread, so asking again costs a lookup.
    static std::shared_ptr<FontMetrics> named(const std::string& family, bool bold, bool italic);

    ~FontMetrics();
    FontMetrics(const FontMetrics&) = delete;
    FontMetrics& operator=(const FontMetrics&) = delete;

    // The horizontal advance of the character's glyph as a fraction of the
    // em; absent when the face has no glyph for it.
    std::optional<double> advance(char32_t c);

    // The face's own glyph for a code point through its character map; 0
    // (the missing glyph) when it has none. No fallback to another face.
    unsigned glyph(char32_t c) const;
    // A glyph's horizontal advance as a fraction of the em; 0 for glyph 0.
    double glyphAdvance(unsigned glyph) const;
    // Where the face was loaded from, for drawing its glyphs.
    const std::string& file() const;
    int faceIndex() const;

    const std::string& family() const;
    bool isBold() const;
    bool isItalic() const;

    struct Impl;
    explicit FontMetrics(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::graphics
