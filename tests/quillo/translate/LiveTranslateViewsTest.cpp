/*
 * Checks three kinds of helper behind live translation: choosing the recognition language for a
 * code, narrowing a language list by a typed query, and placing translated labels over the items
 * they cover. The tests call the helpers directly with tables of inputs and expected results, so
 * they need no fixture. The single label result is also the yardstick for the many label version,
 * which has to keep its font sizes and, for items well apart, its boxes.
 */
#include "quillo/translate/LiveTranslateViews.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::translate {
namespace {

TEST(LiveTranslateViewsTest, recognitionLanguages)
{
    // An unmatched code gives en-US rather than an empty result. The rows fr-CA and FR hold that
    // for a code with a region and for one in capitals.
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-Hans"}, {"vi", "vi-VT"}, {"ar", "ar-SA"}, {"hi", "en-US"}, {"fr-CA", "en-US"}, {"FR", "en-US"}};
    for (const auto& [code, language] : cases)
        EXPECT_EQ(recognitionLanguage(code), language) << code;
}

TEST(LiveTranslateViewsTest, sheetFilterByNameThenOwnName)
{
    // The query "fren" can match French by its English name alone, as its own name is "français",
    // so the names have to be in English here.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    const std::vector<TranslationLanguage> all{{"ar"}, {"en"}, {"de"}, {"fr"}, {"es"}};
    auto codes = [&](std::string_view query) {
        std::vector<std::string> out;
        for (const auto& l : filteredLanguages(all, query))
            out.push_back(l.code);
        return out;
    };
    struct Case {
        const char* query;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"   ", {"ar", "en", "de", "fr", "es"}},  // blank: all, in catalogue order
        {"Deu", {"de"}},                         // German's own name
        {"ENGL", {"en"}},
        {"\tfren ", {"fr"}},
        {"Espanol", {}},                          // accents are not ignored
        {"Español", {"es"}},
        {"zz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(c.query), c.codes) << c.query;
    setenv("LC_ALL", "C.UTF-8", 1);
}

TEST(LiveTranslateViewsTest, overlayLabelsAreSizedAndCentred)
{
    struct Case {
        graphics::Rect item;
        double fontSize;
        graphics::Rect box;
    };
    // The font size is 0.62 of the item's height, held between 9 and 19: 20 × 0.62 = 12.4. A box
    // larger than its item keeps the item's centre: 16 high around y 105 starts at 97, and 28 wide
    // around x 105 starts at 91.
    const Case cases[] = {
        {{100, 100, 80, 10}, 9, {100, 97, 80, 16}},   // 6.2 raised to 9, box 16 high
        {{100, 100, 80, 40}, 19, {100, 100, 80, 40}},  // 24.8 limited to 19
        {{100, 100, 10, 20}, 12.4, {91, 100, 28, 20}},  // 28 wide, centred
    };
    for (const auto& c : cases) {
        const auto label = overlayLabel(c.item);
        EXPECT_DOUBLE_EQ(label.fontSize, c.fontSize);
        EXPECT_EQ(label.box, c.box);
    }
}

TEST(LiveTranslateViewsTest, neighbouringLabelsShareTheSpaceBetweenThem)
{
    using graphics::Rect;
    struct Case {
        const char* name;
        std::vector<Rect> items;
    };
    const Case cases[] = {
        {"small lines close under each other", {{100, 100, 80, 10}, {100, 112, 90, 10}, {100, 124, 60, 10}}},
        {"the lower one given first", {{100, 112, 90, 10}, {100, 100, 80, 10}}},
        {"tilted lines whose boxes overlap", {{40, 300, 300, 56}, {40, 340, 300, 57}}},
        {"a narrow item beside a line", {{100, 100, 10, 12}, {95, 110, 120, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto labels = overlayLabels(c.items);
        ASSERT_EQ(labels.size(), c.items.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const Rect& box = labels[i].box;
            EXPECT_GT(box.height, 0.0);
            // Sharing the space may cut the box, but never the font size.
            EXPECT_EQ(labels[i].fontSize, overlayLabel(c.items[i]).fontSize);
            EXPECT_NEAR(box.midX(), c.items[i].midX(), 1e-9) << "still over its item";
            EXPECT_TRUE(box.minY() <= c.items[i].midY() && c.items[i].midY() <= box.maxY()) << "still over its item";
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(box.intersects(labels[j].box)) << i << " covers " << j;
        }
    }
    // Apart, or side by side in columns, the labels are as one alone.
    const std::vector<Rect> apart{{100, 100, 80, 10}, {100, 160, 80, 10}, {300, 100, 80, 10}};
    const auto labels = overlayLabels(apart);
    for (std::size_t i = 0; i < apart.size(); ++i)
        EXPECT_EQ(labels[i].box, overlayLabel(apart[i]).box);
}

}  // namespace
}  // namespace quillo::translate
