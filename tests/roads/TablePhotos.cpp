/*
 * Builds pictures of a photographed table by running ImageMagick's convert as a separate program.
 * One run draws the bare table top into a file; a second reads it back and lays the given pictures
 * on it within a single command. Corner positions reach that command as text in whole pixels. The
 * functions share nothing but the files they write, so a laid picture has to be on disk before the
 * photo is made.
 */
#include "tests/roads/TablePhotos.h"

#include "tests/support/Tools.h"

#include <cmath>
#include <stdexcept>

namespace quillo::roads::photos {

void run(const std::vector<std::string>& argv)
{
    const auto result = test::runTool(argv);
    if (result.exitCode != 0)
        throw std::runtime_error(argv.front() + " failed: " + result.output);
}

// Rounds to the nearest whole pixel, halves away from zero: 12.5 gives "13". Converting the double
// directly would print six decimals.
std::string text(double value) { return std::to_string(static_cast<long long>(std::lround(value))); }

void writeTable(const std::filesystem::path& file, QSize size, Table table)
{
    // Drawn at a quarter of the size and enlarged: the grain and weave stay
    // fine while ImageMagick's filters run on a tenth of the pixels.
    const std::string small = std::to_string(size.width() / 4) + "x" + std::to_string(size.height() / 4);
    // The "!" makes -resize ignore the aspect ratio. A 1001 × 750 table is drawn at 250 × 187,
    // which would otherwise not scale to exactly the size asked for.
    const std::string full = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "!";
    if (table == Table::wood)
        run({"convert", "-size", small, "xc:", "-seed", "3", "+noise", "Random", "-channel", "G", "-separate",
             "+channel", "-virtual-pixel", "tile", "-motion-blur", "0x30+3", "-auto-level", "-sigmoidal-contrast",
             "6x50%", "-colorspace", "sRGB", "-type", "TrueColor", "+level-colors", "#4a2e18,#b98250", "-resize",
             full, file.string()});
    else
        run({"convert", "-size", small, "xc:#6d7f99", "-seed", "5", "-attenuate", "2", "+noise", "Gaussian",
             "-motion-blur", "0x3+45", "-motion-blur", "0x3-45", "-resize", full, file.string()});
}

std::string perspective(QSize picture, const Quad& corners)
{
    const std::string w = std::to_string(picture.width()), h = std::to_string(picture.height());
    // Four pairs of source and destination points in the order of Quad: a top left corner at
    // (100.4, 200) starts the text with "0,0 100,200".
    return "0,0 " + text(corners[0].x()) + "," + text(corners[0].y()) + "  " + w + ",0 " + text(corners[1].x()) + "," +
           text(corners[1].y()) + "  " + w + "," + h + " " + text(corners[2].x()) + "," + text(corners[2].y()) + "  0," +
           h + " " + text(corners[3].x()) + "," + text(corners[3].y());
}

void writeTablePhoto(const std::filesystem::path& photo, const std::filesystem::path& folder, QSize size, Table table,
                     const std::vector<Laid>& laid)
{
    const auto surface = folder / (photo.stem().string() + "-table.png");
    writeTable(surface, size, table);
    std::vector<std::string> argv{"convert", surface.string()};
    // Each thing is one parenthesised group: +distort keeps its place on the canvas, the clone
    // becomes its shadow, and +swap puts that shadow underneath before both merge. The group's
    // order in the command is its stacking order.
    for (const Laid& thing : laid)
        argv.insert(argv.end(), {"(", thing.picture.string(), "-alpha", "set", "-virtual-pixel", "transparent", "+distort",
                                 "Perspective", perspective(thing.size, thing.corners), "(", "+clone", "-background",
                                 "black", "-shadow", "55x6-5+6", ")", "+swap", "-background", "none", "-layers", "merge",
                                 ")"});
    argv.insert(argv.end(), {"-background", "none", "-layers", "flatten", "-quality", "90", photo.string()});
    run(argv);
}

Laid laidCard(const std::filesystem::path& folder, const Quad& corners)
{
    const auto card = folder / "card.png";
    // The last group is a mask: DstIn keeps the card only where the rounded rectangle is opaque,
    // so the corners turn transparent and a shadow made from the alpha follows the rounded shape.
    run({"convert", "-size", "856x540", "xc:#e6eaee", "-fill", "#5e1620", "-draw", "rectangle 0,0 856,128", "-font",
         "DejaVu-Sans", "-fill", "white", "-pointsize", "54", "-annotate", "+40+88", "IDENTITY CARD", "-fill", "#3a3a3e",
         "-draw", "rectangle 40,160 270,500", "-fill", "#c49a7c", "-draw", "ellipse 155,290 62,80 0,360", "-fill",
         "#5e1620", "-draw", "ellipse 155,500 105,95 180,360", "-fill", "#202020", "-pointsize", "34", "-annotate",
         "+310+210", "Surname: HARBOUR", "-annotate", "+310+270", "Given names: ALEX", "-annotate", "+310+330",
         "Born: 12.03.1988", "-annotate", "+310+390", "No. 0417 2291", "-annotate", "+310+450", "Expires: 2031",
         "(", "+clone", "-alpha", "transparent", "-fill", "white", "-draw", "roundrectangle 0,0 855,539 32,32", ")",
         "-compose", "DstIn", "-composite", card.string()});
    return {card, QSize(856, 540), corners};
}

}  // namespace quillo::roads::photos
