#include "quillo/translate/LiveTranslateViews.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::translate {
namespace {

TEST(LiveTranslateViewsTest, recognitionLanguages)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-Hans"}, {"vi", "vi-VT"}, {"ar", "ar-SA"}, {"hi", "en-US"}, {"fr-CA", "en-US"}, {"FR", "en-US"}};
    for (const auto& [code, language] : cases)
        EXPECT_EQ(recognitionLanguage(code), language) << code;
}

TEST(LiveTranslateViewsTest, sheetFilterByNameThenOwnName)
{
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

}  // namespace
}  // namespace quillo::translate
