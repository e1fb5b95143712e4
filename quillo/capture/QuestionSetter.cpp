/*
 * Turns recognized lines of a photo into question blocks, draws those blocks over the photo as a
 * preview, and cuts them out to fill the pages of a new PDF. The three steps are linked by
 * QuestionItem, whose frame is a fraction of the photo, so the same photo must be passed to each.
 * Each call takes its own copies of its input and works on this object's serial executor, except
 * for recognition, which runs on the engine's executor before grouping moves back.
 */
#include "quillo/capture/QuestionSetter.h"

#include "platform/graphics/Canvas.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PDFEngineError.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/pdf/engine/RecognizedText.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Unicode.h"
#include "platform/imaging/Image.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

namespace quillo::capture {

namespace {

constexpr double kMargin = 42;
constexpr double kGapFactor = 1.4;
constexpr double kPreviewQuality = 0.92;
constexpr double kRuleGrey = 0.82;

imaging::Image decodePhoto(std::span<const std::uint8_t> data)
{
    auto image = imaging::decode(data);
    if (!image || image->isEmpty())
        throw ImagePipelineFailure(ImagePipelineError::unreadableImage);
    return std::move(*image);
}

// Copies the rectangle row by row out of the row-major pixels, without checking bounds: the caller
// must pass a rectangle inside the image, as the clipping in cropRect provides.
imaging::Image crop(const imaging::Image& image, int x, int y, int width, int height)
{
    imaging::Image out(width, height, image.hasAlpha);
    const auto w = static_cast<std::size_t>(image.width);
    for (int row = 0; row < height; ++row)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>((y + row) * w + x), width, &out.at(0, row));
    return out;
}

// The item's crop in photo pixels, widened by 1 % of the shorter side and
// clipped to the photo; none when nothing of it lies inside.
std::optional<graphics::Rect> cropRect(const pdf::NormalizedRect& frame, int pw, int ph)
{
    // On a 1000 × 2000 photo the pad is 10 pixels, so a frame with x 0.1 and width 0.3 runs from
    // 90 to 410. Edges round outwards to whole pixels; the 1e-9 keeps tiny rounding errors in the
    // products from adding another pixel.
    const double pad = std::min(pw, ph) * 0.01;
    const double x0 = std::max(0.0, std::floor(frame.x * pw - pad + 1e-9));
    const double y0 = std::max(0.0, std::floor(frame.y * ph - pad + 1e-9));
    const double x1 = std::min(static_cast<double>(pw), std::ceil((frame.x + frame.width) * pw + pad - 1e-9));
    const double y1 = std::min(static_cast<double>(ph), std::ceil((frame.y + frame.height) * ph + pad - 1e-9));
    if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1))  // also refuses NaN frames
        return std::nullopt;
    return graphics::Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

QuestionSetter::QuestionSetter(storage::FileStore store) : m_store(std::move(store)) { }

QuestionSetter& QuestionSetter::shared()
{
    static QuestionSetter setter(storage::FileStore::shared());
    return setter;
}

// Blanks at both ends are dropped, then one opening bracket, then the number is measured. "(12)
// Solve" passes; "123." has too many digits, "3 apples" has no mark after the number, and "7" has
// nothing after it.
bool QuestionSetter::startsWithNumber(std::string_view line)
{
    std::u32string text = foundation::unicode::decodeUtf8(line);
    const auto isBlank = [](char32_t c) { return c == U' ' || c == U'\t'; };
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    // The base of the reverse search is one past the last character that is not blank. For an
    // empty or blank line it is the beginning while first is the end, which the next test catches.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    if (first >= last)
        return false;
    // A view into text, so text must stay alive and unchanged while rest is used.
    std::u32string_view rest(&*first, static_cast<std::size_t>(last - first));
    if (rest.front() == U'(' || rest.front() == U'[')
        rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && foundation::unicode::isNumeric(rest[digits]))
        ++digits;
    if (digits < 1 || digits > 2 || digits == rest.size())
        return false;
    return std::u32string_view(U".)]:\u3001").find(rest[digits]) != std::u32string_view::npos;
}

// Works in three passes: sort the lines by their top edge, cut the sequence into blocks, then
// merge each block into one item. The sort is stable, so lines with equal tops keep the order they
// came in.
std::vector<QuestionItem> QuestionSetter::groupQuestions(std::vector<pdf::RecognizedText> lines)
{
    if (lines.empty())
        return {};
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.frame.y < b.frame.y; });
    std::vector<double> heights;
    heights.reserve(lines.size());
    for (const auto& line : lines)
        heights.push_back(line.frame.height);
    std::sort(heights.begin(), heights.end());
    // The middle of the sorted heights, the upper one for an even count, so a single large heading
    // hardly shifts the gap limit. A reference of 0.02 lets gaps up to 0.028 stay within a block.
    const double reference = heights[heights.size() / 2];

    // The blocks point into lines, which must not be sorted or resized from here on.
    std::vector<std::vector<const pdf::RecognizedText*>> blocks;
    double previousBottom = 0;
    for (const auto& line : lines) {
        // The gap is measured from the bottom of the line just before in sorted order. It is
        // negative for overlapping lines or lines side by side, which therefore stay together
        // unless one starts with a number.
        const bool opensBlock = blocks.empty() || startsWithNumber(line.string) ||
                                line.frame.y - previousBottom > kGapFactor * reference;
        if (opensBlock)
            blocks.emplace_back();
        blocks.back().push_back(&line);
        previousBottom = line.frame.y + line.frame.height;
    }

    std::vector<QuestionItem> items;
    items.reserve(blocks.size());
    for (const auto& block : blocks) {
        QuestionItem item;
        item.id = static_cast<int>(items.size()) + 1;
        double x0 = block.front()->frame.x, y0 = block.front()->frame.y;
        double x1 = x0 + block.front()->frame.width, y1 = y0 + block.front()->frame.height;
        for (const auto* line : block) {
            if (!item.text.empty())
                item.text += ' ';
            item.text += line->string;
            x0 = std::min(x0, line->frame.x);
            y0 = std::min(y0, line->frame.y);
            x1 = std::max(x1, line->frame.x + line->frame.width);
            y1 = std::max(y1, line->frame.y + line->frame.height);
        }
        item.frame = {x0, y0, x1 - x0, y1 - y0};
        // Tested again because a block can also open as the first one or after a wide gap, without
        // any number.
        item.startedWithNumber = startsWithNumber(block.front()->string);
        items.push_back(std::move(item));
    }
    return items;
}

concurrency::Task<std::vector<QuestionItem>> QuestionSetter::detectQuestions(std::vector<std::uint8_t> photo,
                                                                             std::vector<std::string> languages)
{
    co_await concurrency::on(pdf::PDFEngine::shared().executor());
    std::vector<pdf::RecognizedText> lines = pdf::PDFEngine::recognizeText(photo, languages);
    co_await concurrency::on(m_executor);
    co_return groupQuestions(std::move(lines));
}

concurrency::Task<std::vector<std::uint8_t>> QuestionSetter::previewImage(std::vector<std::uint8_t> photo,
                                                                          std::vector<QuestionItem> questions,
                                                                          graphics::Color tint)
{
    co_await concurrency::on(m_executor);
    const imaging::Image image = decodePhoto(photo);
    const double w = image.width, h = image.height;
    graphics::BitmapContext context(image.width, image.height, true);
    if (!context.isValid())
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);
    graphics::Canvas& canvas = context.canvas();
    canvas.drawImage(image, {0, 0, w, h});
    const double c = std::min(w, h) * 0.008;
    graphics::Color wash = tint;
    // Scales the tint's own alpha, so a half-transparent tint fills at 0.07. The outline is drawn
    // after the fill and keeps the full tint.
    wash.alpha = tint.alpha * 0.14;
    for (const QuestionItem& item : questions) {
        const graphics::Rect rect{item.frame.x * w - c, item.frame.y * h - c, item.frame.width * w + 2 * c,
                                  item.frame.height * h + 2 * c};
        canvas.beginPath();
        canvas.addRoundedRect(rect, 2 * c);
        canvas.setFillColor(wash);
        canvas.fillPath();
        canvas.beginPath();
        canvas.addRoundedRect(rect, 2 * c);
        canvas.setStrokeColor(tint);
        canvas.setLineWidth(std::max(1.0, w * 0.002));
        canvas.strokePath();
    }
    auto jpeg = imaging::encodeJPEG(context.image(), kPreviewQuality);
    if (!jpeg || jpeg->empty())
        throw ImagePipelineFailure(ImagePipelineError::encodeFailed);
    co_return std::move(*jpeg);
}

// All crops are cut and measured before the PDF is started, so an unreadable photo or a selection
// without usable crops fails before any output is begun. The pages are then filled from top to
// bottom in the order of the questions.
concurrency::Task<std::filesystem::path> QuestionSetter::composeSheet(std::vector<std::uint8_t> photo,
                                                                      std::vector<QuestionItem> questions,
                                                                      PaperSize paper, std::string outputName,
                                                                      double answerSpace)
{
    co_await concurrency::on(m_executor);
    const imaging::Image image = decodePhoto(photo);
    if (questions.empty())
        throw pdf::PDFEngineFailure::emptyPageSelection();
    // Written as a negated test so that NaN becomes 0 as well as negative values.
    if (!(answerSpace > 0))
        answerSpace = 0;

    const graphics::Size page = pointSize(paper);
    const double usableWidth = page.width - 2 * kMargin;
    struct Block {
        imaging::Image crop;
        graphics::Size drawn;
    };
    std::vector<Block> blocks;
    for (const QuestionItem& item : questions) {
        const auto rect = cropRect(item.frame, image.width, image.height);
        // An item outside the photo is left out; the call fails only when no item remains.
        if (!rect)
            continue;
        // One photo pixel becomes one point unless the crop is too wide, and small crops are not
        // enlarged. On a page 600 points wide, 516 are usable, so a crop of 1032 pixels is drawn
        // at half size.
        const double scale = std::min(1.0, usableWidth / rect->width);
        blocks.push_back({crop(image, static_cast<int>(rect->x), static_cast<int>(rect->y),
                               static_cast<int>(rect->width), static_cast<int>(rect->height)),
                          {rect->width * scale, rect->height * scale}});
    }
    if (blocks.empty())
        throw pdf::PDFEngineFailure::emptyPageSelection();

    const std::filesystem::path location = m_store.temporaryURL(outputName, "pdf");
    const auto writeFailure = [&] {
        return foundation::files::FileError(foundation::files::FileOperation::write,
                                            std::make_error_code(std::errc::io_error), location);
    };
    graphics::PDFContext context(location, page);
    if (!context.isValid())
        throw writeFailure();
    graphics::Canvas* canvas = nullptr;
    double y = kMargin;
    for (const Block& block : blocks) {
        const double need = (1 + answerSpace) * block.drawn.height;
        // The null canvas makes the first block open the first page. Later blocks move to a new
        // page when crop and writing space together would cross the bottom margin, so a question
        // is not parted from its space.
        if (!canvas || y + need > page.height - kMargin) {
            canvas = &context.beginPage(page);
            canvas->setFillColor(graphics::Color::white());
            canvas->fillRect({0, 0, page.width, page.height});
            y = kMargin;
        }
        canvas->drawImage(block.crop, {kMargin, y, block.drawn.width, block.drawn.height});
        y += need;
        // The rule sits 35 % of the writing space above the block's end. A crop 100 points high at
        // y 42 with answerSpace 2 takes 300 points, ends at 342 and has its rule at 272; with
        // answerSpace 0 the rule runs along the crop's lower edge.
        const double ruleY = y - 0.35 * answerSpace * block.drawn.height;
        canvas->setStrokeColor({kRuleGrey, kRuleGrey, kRuleGrey, 1});
        canvas->setLineWidth(0.5);
        canvas->beginPath();
        canvas->moveTo({kMargin, ruleY});
        canvas->lineTo({page.width - kMargin, ruleY});
        canvas->strokePath();
    }
    if (!context.finish())
        throw writeFailure();
    co_return location;
}

}  // namespace quillo::capture
