#include "platform/graphics/FontMetrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <map>
#include <tuple>

namespace quillo::graphics {

namespace {

// Installed families for the families documents name most: faces with the
// same metrics for the Latin ones, a naskh face for the Arabic one.
struct Clone {
    const char* family;
    const char* installed;
};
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
    if (FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch
        && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch
        && FcStrCmpIgnoreCase(foundFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        const bool weightOk = bold ? weight >= FC_WEIGHT_DEMIBOLD : weight < FC_WEIGHT_DEMIBOLD;
        const bool slantOk = italic ? slant != FC_SLANT_ROMAN : slant == FC_SLANT_ROMAN;
        if (weightOk && slantOk)
            out = std::pair{std::string(reinterpret_cast<const char*>(file)), index};
    }
    FcPatternDestroy(found);
    return out;
}

}  // namespace

std::string installedFamily(const std::string& family)
{
    for (const auto& clone : kClones)
        if (family == clone.family)
            return clone.installed;
    return family;
}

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

FontMetrics::FontMetrics(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { }
FontMetrics::~FontMetrics() = default;

std::shared_ptr<FontMetrics> FontMetrics::named(const std::string& family, bool bold, bool italic)
{
    thread_local std::shared_ptr<Library> library = std::make_shared<Library>();
    thread_local std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<FontMetrics>> faces;
    const auto key = std::tuple{family, bold, italic};
    if (auto it = faces.find(key); it != faces.end())
        return it->second;

    std::shared_ptr<FontMetrics> made;
    if (library->library) {
        const std::string installed = installedFamily(family);
        auto file = match(installed, bold, italic);
        bool styled = bold || italic;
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
            impl->bold = styled && bold;
            impl->italic = styled && italic;
            made = std::make_shared<FontMetrics>(std::move(impl));
        }
    }
    faces.emplace(key, made);
    return made;
}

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

const std::string& FontMetrics::family() const { return m_impl->family; }
bool FontMetrics::isBold() const { return m_impl->bold; }
bool FontMetrics::isItalic() const { return m_impl->italic; }

}  // namespace quillo::graphics
