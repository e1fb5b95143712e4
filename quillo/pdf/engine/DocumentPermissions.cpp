/*
 * Translates between the app's permission flags and the access bits of a PDF through one table.
 * Writing ORs together the grants of each flag held, while reading tests a narrower mask per flag,
 * so a round trip can return more flags than it was given.
 */
#include "quillo/pdf/engine/DocumentPermissions.h"

#include "platform/pdf/Document.h"

#include <array>
#include <utility>

namespace quillo::pdf {

namespace access = pdfdoc::access;

namespace {

struct FlagBits {
    std::int64_t flag;
    std::uint32_t grants;    // written
    std::uint32_t readFrom;  // read back
};

// documentChanges alone is written as three bits and read back as documentChanges, commenting and
// formFilling. The readFrom masks hold one permission each, so accessibility alone is not mistaken
// for copying.
constexpr std::array<FlagBits, 8> kFlags{{
    {DocumentPermissions::lowQualityPrinting, access::lowQualityPrinting, access::lowQualityPrinting},
    {DocumentPermissions::highQualityPrinting, access::highQualityPrinting, access::highQualityPrinting},
    {DocumentPermissions::copying, access::contentCopying | access::contentAccessibility, access::contentCopying},
    {DocumentPermissions::documentChanges, access::documentChanges | access::commenting | access::formFieldEntry,
     access::documentChanges},
    {DocumentPermissions::assembly, access::documentAssembly, access::documentAssembly},
    {DocumentPermissions::commenting, access::commenting | access::formFieldEntry, access::commenting},
    {DocumentPermissions::formFilling, access::formFieldEntry, access::formFieldEntry},
    {DocumentPermissions::accessibility, access::contentAccessibility, access::contentAccessibility},
}};

}  // namespace

std::uint32_t DocumentPermissions::accessPermissions() const
{
    std::uint32_t bits = 0;
    for (const auto& f : kFlags)
        if (contains(f.flag))
            bits |= f.grants;
    return bits;
}

DocumentPermissions DocumentPermissions::fromAccessPermissions(std::uint32_t bits)
{
    DocumentPermissions out;
    for (const auto& f : kFlags)
        if (bits & f.readFrom)
            out.rawValue |= f.flag;
    return out;
}

}  // namespace quillo::pdf
