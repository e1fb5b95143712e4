/*
 * Checks the value rules of overlay items and the arithmetic beside them: frames from page
 * fractions, kind queries, equality with hashing, name parsing, colour packing, font size and
 * picture fitting. Nothing is drawn here; the tests build values and compare the results. The
 * tests of item values begin with textItem and change a few fields, so an unexpected result can be
 * traced to those fields. Rows of the case tables carry a name that SCOPED_TRACE prints on
 * failure.
 */
#include "quillo/pdf/overlay/OverlayItem.h"

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/overlay/OverlayLayout.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillo::pdf {
namespace {

using foundation::Uuid;
using graphics::Color;
using graphics::Rect;

// Every call draws a fresh random id, so two calls give unequal items even for the same text. A
// test that needs equal items has to copy one result.
OverlayItem textItem(std::string text = "Hello")
{
    return {Uuid::random(), OverlayItem::Text{{std::move(text), 0.05, 0x112233, 1, false}}, {0.5, 0.5}, {0.4, 0.1},
            0, false, false, std::nullopt};
}

TEST(OverlayItemTest, FrameIsThePageFractionsScaledAndNotClamped)
{
    auto item = textItem();
    item.center = {0.5, 0.5};
    item.size = {1, 1};
    // The centre is a fraction of the page and the frame is built around it: x = 0.5 × 600 − 600 /
    // 2 = 0 and y = 0.5 × 800 − 800 / 2 = 0.
    EXPECT_EQ(item.frame({600, 800}), (Rect{0, 0, 600, 800}));
    item.center = {0, 0};
    item.size = {0.2, 0.1};
    // The size becomes 0.2 × 600 = 120 by 0.1 × 800 = 80, and half of each lies before the centre
    // at the page corner, hence −60 and −40. An item may hang over the page edge, so the negative
    // origin must survive.
    EXPECT_EQ(item.frame({600, 800}), (Rect{-60, -40, 120, 80}));
}

TEST(OverlayItemTest, KindQueries)
{
    auto item = textItem();
    EXPECT_FALSE(item.isBlur());
    EXPECT_FALSE(item.isField());
    EXPECT_FALSE(item.fieldStyle());
    // Assigning a kind replaces the earlier one, and the queries answer for the kind held now.
    item.kind = OverlayItem::Blur{0.1};
    EXPECT_TRUE(item.isBlur());
    FormFieldStyle style(FormFieldStyle::Shape::checkbox, 3, false);
    item.kind = OverlayItem::Field{style};
    EXPECT_TRUE(item.isField());
    ASSERT_TRUE(item.fieldStyle());
    // The number given to the constructor ends up in the name, which shows that fieldStyle hands
    // back the stored style and not a default one.
    EXPECT_EQ(item.fieldStyle()->name, "field_3");
    item.kind = OverlayItem::Image{OverlayItem::ImagePayload({1, 2, 3}, false)};
    EXPECT_FALSE(item.isAnnotationImage());
    // The kind stays a picture and only the flag changes, so the query has to look at both.
    item.isAnnotation = true;
    EXPECT_TRUE(item.isAnnotationImage());
}

TEST(OverlayItemTest, EqualityAndHashAgree)
{
    const Uuid pictureId = Uuid::random();
    // All copies share this id, so a row differs only in what its own change does.
    const auto base = textItem();
    struct Case {
        const char* name;
        OverlayItem a;
        OverlayItem b;
        bool equal;
    };
    auto with = [&](auto change) {
        auto copy = base;
        change(copy);
        return copy;
    };
    auto image = [&](Uuid id, std::vector<std::uint8_t> bytes, bool stretches) {
        return with([&](OverlayItem& i) { i.kind = OverlayItem::Image{OverlayItem::ImagePayload(id, bytes, stretches)}; });
    };
    // Minus zero equals zero in C++ although the bits differ, so a hash over raw bits would split
    // equal items. Pictures are compared by payload id alone: {1, 2} and {9, 9, 9} under one id
    // are equal, even with different stretch flags, while equal bytes under two ids are not.
    const std::vector<Case> cases = {
        {"same value", base, base, true},
        {"minus zero rotation equals zero", with([](auto& i) { i.rotation = 0.0; }),
         with([](auto& i) { i.rotation = -0.0; }), true},
        {"minus zero centre", with([](auto& i) { i.center = {0.0, 0.5}; }), with([](auto& i) { i.center = {-0.0, 0.5}; }),
         true},
        {"picture bytes differ, same payload id", image(pictureId, {1, 2}, false), image(pictureId, {9, 9, 9}, true), true},
        {"same bytes, different payload ids", image(Uuid::random(), {1, 2}, false), image(Uuid::random(), {1, 2}, false),
         false},
        {"absent role against a role", base, with([](auto& i) { i.annotationRole = OverlayItem::AnnotationRole::markup; }),
         false},
        {"two absent roles", with([](auto& i) { i.annotationRole.reset(); }), base, true},
        {"different id", base, with([](auto& i) { i.id = Uuid::random(); }), false},
        {"locked", base, with([](auto& i) { i.locked = true; }), false},
        {"text style colour", base,
         with([](auto& i) { std::get<OverlayItem::Text>(i.kind).style.colorHex = 0x112234; }), false},
        {"text against tiled text of the same style", base,
         with([](auto& i) { i.kind = OverlayItem::TiledText{std::get<OverlayItem::Text>(i.kind).style, 0.34}; }), false},
        {"tiled spacing", with([](auto& i) { i.kind = OverlayItem::TiledText{{"W", 0.05, 0, 1, true}, 0.34}; }),
         with([](auto& i) { i.kind = OverlayItem::TiledText{{"W", 0.05, 0, 1, true}, 0.3}; }), false},
        {"blur intensity minus zero", with([](auto& i) { i.kind = OverlayItem::Blur{0.0}; }),
         with([](auto& i) { i.kind = OverlayItem::Blur{-0.0}; }), true},
        {"field styles", with([](auto& i) { i.kind = OverlayItem::Field{FormFieldStyle(FormFieldStyle::Shape::text, 1, false)}; }),
         with([](auto& i) { i.kind = OverlayItem::Field{FormFieldStyle(FormFieldStyle::Shape::text, 2, false)}; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Hashes are compared only for equal rows, because unequal values may collide. The kind is
        // hashed on its own too, as it has its own std::hash.
        if (c.equal) {
            EXPECT_EQ(std::hash<OverlayItem>{}(c.a), std::hash<OverlayItem>{}(c.b));
            EXPECT_EQ(std::hash<OverlayItem::Kind>{}(c.a.kind), std::hash<OverlayItem::Kind>{}(c.b.kind));
        }
    }
    std::unordered_set<OverlayItem> set{base, base, with([](auto& i) { i.rotation = 5; })};
    // The second base is a duplicate and is dropped; the copy with rotation 5 stays, which makes
    // two.
    EXPECT_EQ(set.size(), 2u);
}

TEST(OverlayItemTest, RawValuesAreExactAndCaseSensitive)
{
    using Role = OverlayItem::AnnotationRole;
    using Form = OverlayItem::ShapeStyle::Form;
    EXPECT_EQ(OverlayItem::roleFromRawValue("watermark"), Role::watermark);
    EXPECT_EQ(OverlayItem::roleFromRawValue("numbering"), Role::numbering);
    EXPECT_EQ(OverlayItem::roleFromRawValue("markup"), Role::markup);
    EXPECT_FALSE(OverlayItem::roleFromRawValue("Watermark"));
    EXPECT_FALSE(OverlayItem::roleFromRawValue(""));
    const std::vector<std::pair<Form, std::string_view>> forms = {
        {Form::rectangle, "rectangle"}, {Form::ellipse, "ellipse"}, {Form::line, "line"}, {Form::arrow, "arrow"},
        {Form::highlight, "highlight"}};
    // The table order matters: entry i must also be entry i of allForms. Each name is then checked
    // in both directions.
    for (std::size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(OverlayItem::ShapeStyle::allForms[i], forms[i].first);
        EXPECT_EQ(OverlayItem::ShapeStyle::rawValue(forms[i].first), forms[i].second);
        EXPECT_EQ(OverlayItem::ShapeStyle::formFromRawValue(forms[i].second), forms[i].first);
    }
    EXPECT_FALSE(OverlayItem::ShapeStyle::formFromRawValue("Arrow"));
}

TEST(OverlayItemTest, HexRGBTruncatesAndClamps)
{
    // With truncation, a product landing just under k would lose one level, so all 256 levels are
    // tried to show that a byte survives the trip through a double.
    for (int k = 0; k <= 255; ++k) {
        SCOPED_TRACE(k);
        const double c = k / 255.0;
        EXPECT_EQ(hexRGB(Color{c, c, c, 1}), static_cast<std::uint32_t>(k << 16 | k << 8 | k));
    }
    struct Case {
        const char* name;
        Color color;
        std::uint32_t want;
    };
    // 0.5 × 255 = 127.5 becomes 127, which is 0x7F. Converting a NaN or an out-of-range double to
    // an integer is undefined in C++, so the limits have to apply before the conversion.
    const Case cases[] = {
        {"a half truncates to 127", {0.5, 0.5, 0.5, 1}, 0x7F7F7F},
        {"wide gamut above one is 255", {1.2, 0, 0, 1}, 0xFF0000},
        {"below zero is 0", {-0.1, 1, 0, 1}, 0x00FF00},
        {"alpha is dropped", {0, 0, 1, 0.2}, 0x0000FF},
        {"not a number reads as 0", {std::nan(""), 0, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexRGB(c.color), c.want);
    }
}

TEST(OverlayLayoutTest, FontSizeIsAFractionOfTheShorterSideAndAtLeastFour)
{
    // The shorter side is 600 in both orientations, so turning the page keeps the size at 0.05 ×
    // 600 = 30.
    EXPECT_DOUBLE_EQ(OverlayLayout::fontSize(0.05, {600, 800}), 30);
    EXPECT_DOUBLE_EQ(OverlayLayout::fontSize(0.05, {800, 600}), 30);
    // 0.005 × 600 = 3 is raised to the minimum of 4.
    EXPECT_DOUBLE_EQ(OverlayLayout::fontSize(0.005, {600, 800}), 4);
    EXPECT_DOUBLE_EQ(OverlayLayout::fontSize(0, {600, 800}), 4);
}

TEST(OverlayLayoutTest, ImageRectFitsOrStretches)
{
    struct Case {
        const char* name;
        graphics::Size image;
        Rect rect;
        bool stretches;
        Rect want;
    };
    // Fitting uses the smaller of the two scales and centres the rest: 200 × 100 in a 100-point
    // square scales by 0.5 to 100 × 50, leaving 25 above. The tall picture scales by 0.25 to 25 ×
    // 100, so x = 10 + 75 / 2 = 47.5. A zero side allows no ratio, and the rectangle comes back
    // unchanged.
    const Case cases[] = {
        {"wide picture fitted in a square", {200, 100}, {0, 0, 100, 100}, false, {0, 25, 100, 50}},
        {"tall picture fitted in a square", {100, 400}, {10, 10, 100, 100}, false, {47.5, 10, 25, 100}},
        {"stretched", {200, 100}, {0, 0, 100, 100}, true, {0, 0, 100, 100}},
        {"picture without width", {0, 100}, {0, 0, 100, 100}, false, {0, 0, 100, 100}},
        {"rectangle without height", {200, 100}, {5, 5, 100, 0}, false, {5, 5, 100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverlayLayout::imageRect(c.image, c.rect, c.stretches), c.want);
    }
}

}  // namespace
}  // namespace quillo::pdf
