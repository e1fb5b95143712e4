/*
 * Resolves family names to installed font files and measures text from their unhinted design
 * metrics, in ems. FontMetrics::named finds a file through fontconfig and opens it with FreeType,
 * which answers questions about single characters and glyphs. lineWidth starts from that face,
 * picks a face for each character, shapes each run of one face with harfbuzz and scales the sum to
 * points. Faces, shaping fonts and fallback answers are kept in thread-local maps that are never
 * emptied, so lookups need no lock and failed ones are remembered too.
 */
#include "platform/graphics/FontMetrics.h"

#include "platform/foundation/Unicode.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace quillo::graphics {

namespace {

// Installed families for the families documents name most: faces with the
// same metrics for the Latin ones, a naskh face for the Arabic one.
struct Clone {
    const char* family;
    const char* installed;
};
// Keys compare exactly, case included: "Arial" becomes "Liberation Sans", while "arial" goes to
// fontconfig unchanged.
constexpr Clone kClones[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"ArialMT", "Liberation Sans"},
    {"Helvetica", "Nimbus Sans"},
    {"Courier", "Nimbus Mono PS"},
    {"Symbol", "Standard Symbols PS"},
    {"Zapf Dingbats", "D050000L"},
    {"Geeza Pro", "Noto Naskh Arabic"},
    {"GeezaPro", "Noto Naskh Arabic"},
};

// Owns one FreeType library. Every face opened from it has to be closed before it goes, which is
// why FontMetrics::Impl holds a share of it.
struct Library {
    FT_Library library = nullptr;
    Library() { FT_Init_FreeType(&library); }
    ~Library()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

// The file of the face fontconfig matches, only when it is of that family
// and has the weight and slant asked for.
std::optional<std::pair<std::string, int>> match(const std::string& family, bool bold, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return std::nullopt;
    std::optional<std::pair<std::string, int>> out;
    FcChar8* foundFamily = nullptr;
    FcChar8* file = nullptr;
    int index = 0, weight = 0, slant = 0;
    // fontconfig offers some face even for a family that is not installed, so the name has to
    // agree before the file is accepted.
    if (FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch
        && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch
        && FcStrCmpIgnoreCase(foundFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        // Demibold is the dividing line: a semibold face passes as bold, a medium one as plain.
        // Any slant other than roman, oblique included, passes as italic.
        const bool weightOk = bold ? weight >= FC_WEIGHT_DEMIBOLD : weight < FC_WEIGHT_DEMIBOLD;
        const bool slantOk = italic ? slant != FC_SLANT_ROMAN : slant == FC_SLANT_ROMAN;
        // The path is copied here because the string belongs to the pattern destroyed just below.
        if (weightOk && slantOk)
            out = std::pair{std::string(reinterpret_cast<const char*>(file)), index};
    }
    FcPatternDestroy(found);
    return out;
}

// A face to shape with, from its file: harfbuzz's own reading of the font's
// tables, at a scale of one unit a design unit, so advances are unhinted.
struct ShapingFont {
    hb_font_t* font = nullptr;
    unsigned unitsPerEm = 0;
    ShapingFont() = default;
    ShapingFont(const ShapingFont&) = delete;
    ShapingFont& operator=(const ShapingFont&) = delete;
    ~ShapingFont()
    {
        if (font)
            hb_font_destroy(font);
    }
};

using FaceFile = std::pair<std::string, int>;

// The thread's shaping font for a face file; null when the file does not read.
const ShapingFont* shapingFont(const FaceFile& file)
{
    // A file that fails to read is stored as null and not tried again on this thread. Entries are
    // never erased, so the returned pointers stay good for the thread's life and lineWidth can
    // compare them to tell faces apart.
    thread_local std::map<FaceFile, std::unique_ptr<ShapingFont>> fonts;
    if (auto it = fonts.find(file); it != fonts.end())
        return it->second.get();
    std::unique_ptr<ShapingFont> made;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.first.c_str());
    if (blob) {
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(file.second));
        // The face holds its own reference to the blob, and the font later holds one to the face,
        // so the local references can be dropped at once.
        hb_blob_destroy(blob);
        const unsigned upem = hb_face_get_upem(face);
        // harfbuzz hands back an empty face rather than null for data it can't use, so a glyph
        // count of zero is what reveals a bad file.
        if (hb_face_get_glyph_count(face) > 0 && upem > 0) {
            made = std::make_unique<ShapingFont>();
            made->font = hb_font_create(face);
            made->unitsPerEm = upem;
            // With the scale equal to the units per em, advances come out in design units: at 2048
            // units per em, an advance of 1024 is half an em.
            hb_font_set_scale(made->font, static_cast<int>(upem), static_cast<int>(upem));
        }
        hb_face_destroy(face);
    }
    return fonts.emplace(file, std::move(made)).first->second.get();
}

// The face fontconfig falls back on for a character of a family: the best
// match for the family among the faces that have the character; absent when
// no installed face has it.
std::optional<FaceFile> fallbackFace(const std::string& family, char32_t c)
{
    // The family is part of the key because it steers which of the faces having the character
    // matches best. Absent answers are kept as well.
    thread_local std::map<std::pair<std::string, char32_t>, std::optional<FaceFile>> known;
    const auto key = std::pair{family, c};
    if (auto it = known.find(key); it != known.end())
        return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    // The character set only weighs in the matching and does not bind it, so the face found is
    // checked for the character again below.
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::optional<FaceFile> face;
    if (found) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c)
            && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            face = FaceFile{reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(found);
    }
    known.emplace(key, face);
    return face;
}

// The width in ems of the characters [start, start + length) shaped in one
// face, the text around them given as context for joining.
double shapedWidth(const ShapingFont& font, const std::u32string& text, std::size_t start, std::size_t length)
{
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text is passed with the run's offset and length: only the run gives glyphs, but an
    // Arabic letter at its edge still takes the form its neighbour calls for.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(start), static_cast<int>(length));
    // Script and direction are guessed from the buffer's contents, so this has to follow the
    // adding of the text and precede shaping.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    double units = 0;
    for (unsigned i = 0; i < count; ++i)
        units += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    return units / font.unitsPerEm;
}

}  // namespace

// Sums the runs in ems and multiplies by the size once at the end: 2.5 ems at 12 points give 30
// points.
double lineWidth(std::string_view text, const std::string& family, double size)
{
    const std::u32string chars = foundation::unicode::decodeUtf8(text);
    if (chars.empty())
        return 0;
    const auto primary = FontMetrics::named(family, false, false);
    const std::string installed = installedFamily(family);
    // Each character in the family's face when it has a glyph for it, else in
    // the fallback face; consecutive characters of one face shape together.
    std::vector<const ShapingFont*> faces(chars.size(), nullptr);
    // Shapes from the same file and face index that FreeType opened, so the glyph check below and
    // the shaping speak of one face.
    const ShapingFont* own = primary ? shapingFont({primary->file(), primary->faceIndex()}) : nullptr;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (own && primary->glyph(chars[i]) != 0)
            faces[i] = own;
        else if (const auto fallback = fallbackFace(installed, chars[i]))
            faces[i] = shapingFont(*fallback);
        // When the family itself has no face, this leaves the entry null, and such a character
        // adds no width.
        if (!faces[i])
            faces[i] = own;  // the face's missing glyph
    }
    double ems = 0;
    for (std::size_t start = 0; start < chars.size();) {
        // Extends the run while the face pointer stays the same: faces A A B A give the runs [0,
        // 2), [2, 3) and [3, 4). Kerning and ligatures therefore don't reach across a change of
        // face.
        std::size_t end = start + 1;
        while (end < chars.size() && faces[end] == faces[start])
            ++end;
        if (faces[start])
            ems += shapedWidth(*faces[start], chars, start, end - start);
        start = end;
    }
    return ems * size;
}

std::string installedFamily(const std::string& family)
{
    for (const auto& clone : kClones)
        if (family == clone.family)
            return clone.installed;
    return family;
}

// What a FontMetrics owns. The destructor's body closes the face before the members are released,
// so the library is still open at that moment, even when this is its last share.
struct FontMetrics::Impl {
    std::shared_ptr<Library> library;
    FT_Face face = nullptr;
    std::string file;
    int faceIndex = 0;
    std::string family;
    bool bold = false;
    bool italic = false;

    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// Takes over the open face along with the Impl; the destructor is defined here because Impl is
// complete only in this file.
FontMetrics::FontMetrics(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { }
FontMetrics::~FontMetrics() = default;

std::shared_ptr<FontMetrics> FontMetrics::named(const std::string& family, bool bold, bool italic)
{
    thread_local std::shared_ptr<Library> library = std::make_shared<Library>();
    thread_local std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<FontMetrics>> faces;
    // The key is the name as asked for, before it is resolved, so "Arial" and "ArialMT" get
    // separate entries though both open the same family.
    const auto key = std::tuple{family, bold, italic};
    if (auto it = faces.find(key); it != faces.end())
        return it->second;

    std::shared_ptr<FontMetrics> made;
    if (library->library) {
        const std::string installed = installedFamily(family);
        auto file = match(installed, bold, italic);
        bool styled = bold || italic;
        // The fallback goes straight to the plain face: when bold italic is missing, bold alone is
        // not tried.
        if (!file && styled) {
            file = match(installed, false, false);
            styled = false;
        }
        FT_Face face = nullptr;
        if (file && FT_New_Face(library->library, file->first.c_str(), file->second, &face) == 0) {
            auto impl = std::make_unique<Impl>();
            impl->library = library;
            impl->face = face;
            impl->file = file->first;
            impl->faceIndex = file->second;
            impl->family = installed;
            // Records the style of the face really opened, so after falling back to the plain one
            // isBold() and isItalic() are false whatever was asked.
            impl->bold = styled && bold;
            impl->italic = styled && italic;
            made = std::make_shared<FontMetrics>(std::move(impl));
        }
    }
    // Null is stored too, so a family missing at the first request stays missing for this thread,
    // even if it is installed later.
    faces.emplace(key, made);
    return made;
}

// Reads the advance in design units and divides by the units per em, so 1024 of 2048 gives 0.5.
// The division is guarded because a face without scalable outlines can have zero units per em.
std::optional<double> FontMetrics::advance(char32_t c)
{
    FT_Face face = m_impl->face;
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0 || face->units_per_EM == 0)
        return std::nullopt;
    FT_Fixed units = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0)
        return std::nullopt;
    return static_cast<double>(units) / face->units_per_EM;
}

unsigned FontMetrics::glyph(char32_t c) const { return FT_Get_Char_Index(m_impl->face, c); }

// Takes a glyph index, as glyph() returns it, and answers 0 where advance() would be absent, so a
// caller can add the results up without checking each.
double FontMetrics::glyphAdvance(unsigned glyph) const
{
    FT_Face face = m_impl->face;
    FT_Fixed units = 0;
    if (glyph == 0 || face->units_per_EM == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0)
        return 0;
    return static_cast<double>(units) / face->units_per_EM;
}

const std::string& FontMetrics::file() const { return m_impl->file; }
int FontMetrics::faceIndex() const { return m_impl->faceIndex; }

// The installed name and not the one asked for: a face requested as "Arial" answers "Liberation
// Sans".
const std::string& FontMetrics::family() const { return m_impl->family; }
bool FontMetrics::isBold() const { return m_impl->bold; }
bool FontMetrics::isItalic() const { return m_impl->italic; }

}  // namespace quillo::graphics
