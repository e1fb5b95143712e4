#include "platform/vision/TextRecognition.h"

#include "tests/platform/vision/fixtures/TextImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace quillo::vision {
namespace {

using test::vision::kArabicFamily;
using test::vision::kLatinFamily;
using test::vision::textImage;

// The drawn box is the font's whole line height; the ink the recogniser boxes
// sits inside it, around the same middle.
void expectBoxNear(const NormalizedBox& box, const graphics::Rect& drawn, int width, int height, double tolerance)
{
    EXPECT_NEAR(box.x, drawn.x / width, tolerance);
    EXPECT_NEAR(box.x + box.width, drawn.maxX() / width, tolerance);
    EXPECT_GE(box.y, drawn.y / height - 0.02);
    EXPECT_LE(box.y + box.height, drawn.maxY() / height + 0.02);
    EXPECT_NEAR(box.y + box.height / 2, drawn.midY() / height, 0.08);
}

std::vector<TextObservation> recognise(const imaging::Image& image, std::vector<std::string> languages)
{
    TextRecognitionRequest request;
    request.recognitionLanguages = std::move(languages);
    return request.perform(image);
}

TEST(TextRecognition, ReadsEnglishLinesWithTheirBoxesFromTheTopLeft)
{
    std::vector<graphics::Rect> drawn;
    const auto image = textImage(900, 240, {{"The quick brown fox", {40, 30}}, {"jumps over 42 lazy dogs", {300, 130}}},
                                 kLatinFamily, 44, &drawn);
    const auto lines = recognise(image, {"en-US"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].string, "The quick brown fox");
    EXPECT_EQ(lines[1].string, "jumps over 42 lazy dogs");
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        expectBoxNear(lines[i].boundingBox, drawn[i], 900, 240, 0.03);
        EXPECT_GT(lines[i].confidence, 0.5f);
        EXPECT_LE(lines[i].confidence, 1.0f);
    }
    ASSERT_EQ(lines[1].words.size(), 5u);
    EXPECT_EQ(lines[1].words[2].string, "42");
    EXPECT_FALSE(lines[1].words[0].rightToLeft);
    // Words run left to right inside their line.
    EXPECT_LT(lines[1].words[0].boundingBox.x, lines[1].words[4].boundingBox.x);
    EXPECT_GE(lines[1].words[0].boundingBox.x, lines[1].boundingBox.x - 1e-9);
}

TEST(TextRecognition, LanguageCorrectionCanBeTurnedOff)
{
    const auto image = textImage(900, 140, {{"Invoice 2041 for paper", {40, 30}}}, kLatinFamily, 44, nullptr);
    TextRecognitionRequest plain;
    plain.recognitionLanguages = {"en-US"};
    plain.usesLanguageCorrection = false;
    // Both kinds of engine live side by side on one thread.
    for (const bool correction : {false, true, false}) {
        SCOPED_TRACE(correction);
        plain.usesLanguageCorrection = correction;
        const auto lines = plain.perform(image);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].string, "Invoice 2041 for paper");
        EXPECT_EQ(lines[0].words.size(), 4u);
    }
}

TEST(TextRecognition, ReadsArabicInLogicalOrderWithRightToLeftWords)
{
    std::vector<graphics::Rect> drawn;
    const auto image = textImage(700, 140, {{"مرحبا بالعالم", {60, 30}}}, kArabicFamily, 48, &drawn);
    const auto lines = recognise(image, {"ar-SA"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].string, "مرحبا بالعالم");
    expectBoxNear(lines[0].boundingBox, drawn[0], 700, 140, 0.03);
    ASSERT_EQ(lines[0].words.size(), 2u);
    EXPECT_EQ(lines[0].words[0].string, "مرحبا");
    EXPECT_TRUE(lines[0].words[0].rightToLeft);
    // The first word of a right-to-left line stands on the right.
    EXPECT_GT(lines[0].words[0].boundingBox.x, lines[0].words[1].boundingBox.x);
}

TEST(TextRecognition, LanguagesWithoutDataAreSkippedAndNoneLeftMeansEnglish)
{
    const auto image = textImage(520, 90, {{"Invoice total", {20, 15}}}, kLatinFamily, 40);
    for (const auto& languages : std::vector<std::vector<std::string>>{{}, {"tlh"}, {"xx-YY", "en-GB"}}) {
        SCOPED_TRACE(languages.empty() ? "none" : languages.front());
        const auto lines = recognise(image, languages);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].string, "Invoice total");
    }
}

TEST(TextRecognition, EnglishWithArabicReadsEitherScript)
{
    // English listed first must not make the Latin model misread Arabic.
    const std::vector<std::string> both{"en-US", "ar-SA"};
    const auto latin = recognise(textImage(520, 90, {{"Invoice total", {20, 15}}}, kLatinFamily, 40), both);
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0].string, "Invoice total");
    const auto arabic = recognise(textImage(700, 140, {{"مرحبا بالعالم", {60, 30}}}, kArabicFamily, 48), both);
    ASSERT_EQ(arabic.size(), 1u);
    EXPECT_EQ(arabic[0].string, "مرحبا بالعالم");
}

// A picture as a phone's camera gives it: softened by a box blur of
// `radius` pixels and grained with noise of up to `grain` levels.
imaging::Image photographed(const imaging::Image& sharp, int radius, int grain)
{
    imaging::Image out = sharp;
    std::uint32_t seed = 12345;
    for (int y = 0; y < sharp.height; ++y)
        for (int x = 0; x < sharp.width; ++x) {
            int sum = 0, n = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = std::clamp(x + dx, 0, sharp.width - 1), sy = std::clamp(y + dy, 0, sharp.height - 1);
                    const std::uint32_t p = sharp.at(sx, sy);
                    sum += int((p >> 16 & 0xFF) * 299 + (p >> 8 & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
                    ++n;
                }
            seed = seed * 1664525u + 1013904223u;
            const int noise = grain ? int(seed >> 24) % (2 * grain + 1) - grain : 0;
            const auto v = static_cast<std::uint32_t>(std::clamp(sum / n + noise, 0, 255));
            out.at(x, y) = 0xFF000000u | v << 16 | v << 8 | v;
        }
    return out;
}

// Whatever the face, size or blur, a line in a script without its model
// reads as untrustworthy; read by its own model (or an English line in
// English) it is trustworthy, sharp or softened as a photo softens it.
TEST(TextRecognition, ALineInAScriptWithoutItsModelIsNotTrustworthy)
{
    const std::vector<std::string> arabic{"شكرا لكم على طلبكم اليوم", "الفاتورة بتاريخ اليوم",
                                          "يرجى الاحتفاظ بهذا الإيصال"};
    const std::vector<std::string> english{"Thank you for your order today", "Invoice 12 dated today",
                                           "Please keep this receipt"};
    struct Look {
        double size;
        int blur, grain;
        bool clear;  // soft enough for every line to read right
    };
    const Look looks[] = {{30, 0, 0, true}, {46, 0, 0, true}, {38, 1, 12, true}, {46, 2, 20, false}};
    auto expectTrusted = [](const std::vector<TextObservation>& lines, const std::vector<std::string>& texts) {
        EXPECT_EQ(lines.size(), texts.size());
        for (const auto& line : lines)
            EXPECT_TRUE(line.isTrustworthy()) << line.string << " at " << line.confidence;
    };
    auto read = [&](const std::vector<std::string>& texts, const std::string& family, Look look,
                    std::vector<std::string> languages) {
        std::vector<test::vision::TextLine> lines;
        for (std::size_t i = 0; i < texts.size(); ++i)
            lines.push_back({texts[i], {40, 30 + double(i) * look.size * 2.2}});
        const auto sharp = textImage(1100, int(60 + double(texts.size()) * look.size * 2.2), lines, family, look.size);
        return recognise(look.blur || look.grain ? photographed(sharp, look.blur, look.grain) : sharp,
                         std::move(languages));
    };
    for (const Look look : looks) {
        SCOPED_TRACE(testing::Message() << "size " << look.size << " blur " << look.blur << " grain " << look.grain);
        for (const char* family : {"Noto Naskh Arabic", "Noto Sans Arabic", "Noto Kufi Arabic", "DejaVu Sans"}) {
            SCOPED_TRACE(family);
            for (const auto& line : read(arabic, family, look, {"en-US"}))
                EXPECT_FALSE(line.isTrustworthy()) << line.string << " at " << line.confidence;
            if (look.clear)
                expectTrusted(read(arabic, family, look, {"ar-SA"}), arabic);
        }
        for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
            SCOPED_TRACE(family);
            if (look.clear)
                expectTrusted(read(english, family, look, {"en-US"}), english);
        }
    }
}

TEST(TextRecognition, BlankPictureHasNoLinesAndAnEmptyOneCannotBeRead)
{
    imaging::Image white(200, 100);
    std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFFFu);
    EXPECT_TRUE(recognise(white, {"en-US"}).empty());
    EXPECT_THROW(recognise(imaging::Image(), {"en-US"}), VisionError);
}

TEST(TextRecognition, EachThreadUsesItsOwnEngine)
{
    const auto image = textImage(520, 90, {{"Parallel pages", {20, 15}}}, kLatinFamily, 40);
    std::vector<std::string> results(3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] {
            // Twice on each thread: the second call reuses the thread's engine.
            for (int k = 0; k < 2; ++k) {
                const auto lines = recognise(image, {"en-US"});
                results[i] += lines.empty() ? std::string("-") : lines[0].string;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, "Parallel pagesParallel pages");
}

TEST(TextRecognition, LanguageTagsMapToTesseractNames)
{
    struct Case {
        const char* name;
        const char* tag;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"US English", "en-US", "eng"},      {"British English", "en-GB", "eng"},
        {"bare primary tag", "ar", "ara"},    {"Saudi Arabic", "ar-SA", "ara"},
        {"upper case", "EN_us", "eng"},       {"Simplified Chinese", "zh-Hans", "chi_sim"},
        {"Taiwan Chinese", "zh-TW", "chi_tra"}, {"unknown language", "tlh", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tesseractLanguage(c.tag), c.want);
    }
}

TEST(TextRecognition, OffersOnlyInstalledLanguages)
{
    const auto tags = TextRecognitionRequest::supportedRecognitionLanguages();
    // Setup installs English and Arabic data; each tag is offered once.
    EXPECT_NE(std::find(tags.begin(), tags.end(), "en-US"), tags.end());
    EXPECT_NE(std::find(tags.begin(), tags.end(), "ar-SA"), tags.end());
    EXPECT_EQ(std::set<std::string>(tags.begin(), tags.end()).size(), tags.size());
}

}  // namespace
}  // namespace quillo::vision
