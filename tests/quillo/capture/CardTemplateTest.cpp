/*
 * Pins the card templates' names and millimetre sizes, which the sheet layout depends on.
 */
#include "quillo/capture/CardTemplate.h"

#include <gtest/gtest.h>


namespace quillo::capture {
namespace {

TEST(CardTemplate, FormatsAndPhysicalSizes)
{
    // A general photo has no standard size, so both lookups come back empty and callers must
    // handle that.
    EXPECT_FALSE(physicalSize(CardTemplate::general));
    EXPECT_FALSE(formatName(CardTemplate::general));
    EXPECT_EQ(physicalSize(CardTemplate::passport), (SizeF{125, 88}));
    EXPECT_EQ(formatName(CardTemplate::passport), "TD3");
    EXPECT_EQ(physicalSize(CardTemplate::certificate), (SizeF{210, 297}));
    EXPECT_EQ(formatName(CardTemplate::bankCard), "ID-1");
    EXPECT_EQ(title(CardTemplate::driverLicence), "Driver Licence");
    // Raw values match by exact case.
    EXPECT_EQ(cardTemplateFromRawValue("idCard"), CardTemplate::idCard);
    EXPECT_FALSE(cardTemplateFromRawValue("IDCard"));
}

}  // namespace
}  // namespace quillo::capture
