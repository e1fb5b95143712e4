#pragma once

#include "quillo/pdf/objects/PDFFileUpdate.h"

#include <filesystem>
#include <string>
#include <string_view>

// The look of a form's text and choice fields as every reader draws it: each
// widget's normal appearance is made to show its field's value, so that a
// filled form shows its answers whether or not a reader builds appearances of
// its own, in any script the system's fonts cover (shaped, right to left
// where the text is).
namespace quillo::pdf::FormAppearances {

// Gives every text, multi-line, drop-down and list widget of the file an
// appearance that draws its field's value (an empty value gives the empty
// box): in the font and size its /DA names (a size of 0 fits the box),
// aligned as its /Q says (left meaning the start of the text's own
// direction), over the background and inside the border its /MK gives.
// Attributes come from the widget or the nearest field above it that has
// them. The form's /DR gains the fonts the fields' /DA name but it lacks (the
// widget's own, or the standard font a usual short name stands for, as /ZaDb
// for ZapfDingbats), and /NeedAppearances is set to false: readers draw these
// appearances rather than build their own. All of it is one incremental
// update; the drawings pass through `scratch`, a file of their own that is
// removed again. Returns the number of widgets drawn; a file without such
// widgets is left as it was. Throws as PDFFileUpdate does.
int draw(const std::filesystem::path& file, const std::filesystem::path& scratch, const UpdateOptions& options = {});

// The size in points a default appearance string sets ("/Helv 9 Tf 0 g"
// gives 9); 0 when it sets none or asks for a fitted size.
double fontSize(std::string_view defaultAppearance);

// The family, weight and slant a PDF font name stands for: "Helvetica-Bold"
// is "Helvetica" at 700, a subset prefix ("ABCDEF+") is dropped, and an
// empty name is "Helvetica".
struct FontChoice {
    std::string family;
    int weight = 400;
    bool italic = false;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};
FontChoice fontChoice(std::string_view baseFont);

}  // namespace quillo::pdf::FormAppearances
