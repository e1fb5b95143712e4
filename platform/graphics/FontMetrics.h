#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quillo::graphics {

// Glyph advances of an installed face, for measuring text without drawing it.
// The common document families (Times New Roman, Arial, Helvetica, Courier,
// Symbol, Zapf Dingbats) resolve to installed faces with the same metrics.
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

    const std::string& family() const;
    bool isBold() const;
    bool isItalic() const;

    struct Impl;
    explicit FontMetrics(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::graphics
