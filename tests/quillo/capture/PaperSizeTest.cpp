/*
 * Pins down the paper and card tables: sizes in points and millimetres, labels, and the raw names
 * they are looked up by.
 */
#include "quillo/capture/PaperSize.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::capture {
namespace {

TEST(PaperSize, IsoSizesAreRoundedMillimetresAndOthersExactInches)
{
    for (PaperSize s : {PaperSize::a3, PaperSize::a4, PaperSize::a5, PaperSize::a6}) {
        SCOPED_TRACE(std::string(rawValue(s)));
        // For A4, 210 mm is about 595.28 points and is rounded to 595.
        EXPECT_EQ(pointSize(s).width, std::round(millimetres(s).width * kPointsPerMillimetre));
        EXPECT_EQ(pointSize(s).height, std::round(millimetres(s).height * kPointsPerMillimetre));
    }
    // Inch sizes come out whole at 72 points to the inch: 8.5 × 72 = 612 and 11 × 72 = 792.
    EXPECT_EQ(pointSize(PaperSize::letter), (SizeF{612, 792}));
    EXPECT_EQ(pointSize(PaperSize::legal), (SizeF{612, 1008}));
    EXPECT_EQ(pointSize(PaperSize::fourBySix), (SizeF{288, 432}));
    for (PaperSize s : kAllPaperSizes)
        EXPECT_LE(millimetres(s).width, millimetres(s).height);
}

TEST(PaperSize, LabelsRawValuesAndPickers)
{
    // The label rounds 101.6 and 152.4 mm to whole millimetres.
    EXPECT_EQ(dimensionLabel(PaperSize::fourBySix), "102 × 152 mm");
    EXPECT_EQ(title(PaperSize::fourBySix), "4 × 6 in");
    EXPECT_EQ(dimensionLabel(PaperSize::a4), "210 × 297 mm");
    // Lookup respects case, so a changed spelling of a raw name would no longer be found.
    EXPECT_FALSE(paperSizeFromRawValue("A4"));
    EXPECT_EQ(paperSizeFromRawValue("executive"), PaperSize::executive);
    const auto sizes = pageSizes();
    EXPECT_EQ(sizes.size(), 8u);
    // The photo size exists as a paper size but is kept out of the page picker.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), PaperSize::fourBySix), 0);
}

TEST(CardTemplate, FormatsAndPhysicalSizes)
{
    // The general template has neither size nor format, so callers must handle the empty result.
    EXPECT_FALSE(physicalSize(CardTemplate::general));
    EXPECT_FALSE(formatName(CardTemplate::general));
    EXPECT_EQ(physicalSize(CardTemplate::passport), (SizeF{125, 88}));
    EXPECT_EQ(formatName(CardTemplate::passport), "TD3");
    EXPECT_EQ(physicalSize(CardTemplate::certificate), (SizeF{210, 297}));
    EXPECT_EQ(formatName(CardTemplate::bankCard), "ID-1");
    EXPECT_EQ(title(CardTemplate::driverLicence), "Driver Licence");
    EXPECT_EQ(cardTemplateFromRawValue("idCard"), CardTemplate::idCard);
    EXPECT_FALSE(cardTemplateFromRawValue("IDCard"));
}

}  // namespace
}  // namespace quillo::capture
