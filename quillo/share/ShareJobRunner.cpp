/*
 * Carries out one queued job by reading the browser's JSON options, making the matching PDF engine
 * call and handing back a RunResult. The small readers below give nothing for a missing or
 * mistyped option, and run() then chooses a default or throws ShareJobError. Control passes from
 * run() through one switch on the operation, waits for the engine, and sends result files through
 * makeOutput() into the outbox. Text recognition is the exception, as it fills RunResult::text and
 * makes no file. The job list itself is not changed here.
 */
#include "quillo/share/ShareJobQueue.h"

#include "platform/foundation/Unicode.h"
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/DocumentPermissions.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageEdits.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "quillo/pdf/engine/Stamps.h"

#include <cmath>
#include <limits>

// The runner: the browser's options read, checked and turned into one call
// of the PDF engine, whose result files become the job's outputs.
namespace quillo::share {

using concurrency::Task;
using Json = foundation::Json;

namespace {

// The pointer refers into `options`, so it must not outlive that object. Options that are not a
// JSON object count as having no keys.
const Json* member(const Json& options, const char* key)
{
    if (!options.is_object())
        return nullptr;
    const auto it = options.find(key);
    return it == options.end() ? nullptr : &*it;
}

// A value of another type reads as missing, so a level sent as the number 2 gives the default and
// not an error.
std::optional<std::string> stringOption(const Json& options, const char* key)
{
    const Json* value = member(options, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// A JSON number with an exact integer value that fits 64 bits.
std::optional<std::int64_t> wholeNumber(const Json& value)
{
    if (value.is_number_integer()) {
        // Above INT64_MAX the conversion below would change the value, so such numbers are
        // refused.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds lie just inside the 64-bit range (about 9.22e18), because converting a double
        // beyond it is undefined. 3.0 passes as 3, while 3.5 fails the trunc test.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Absent and not whole look the same to the caller: "size": 2.5 gives nothing, and the default is
// used.
std::optional<std::int64_t> wholeOption(const Json& options, const char* key)
{
    const Json* value = member(options, key);
    return value ? wholeNumber(*value) : std::nullopt;
}

std::optional<double> numberOption(const Json& options, const char* key)
{
    const Json* value = member(options, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// An array of whole numbers; nothing when any element is something else.
std::optional<std::vector<std::int64_t>> wholeArray(const Json& value)
{
    // An empty array gives an empty list, not nothing, so callers that need entries must test for
    // both.
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::int64_t> numbers;
    numbers.reserve(value.size());
    for (const Json& element : value) {
        const auto number = wholeNumber(element);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

// A 1-based page number as a 0-based index; -1 (skipped by the engine) for
// numbers no document reaches.
int pageIndex(std::int64_t number)
{
    if (number < 1 || number > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(number - 1);
}

// Limits instead of wrapping: 5,000,000,000 becomes 2,147,483,647, where a plain cast could turn a
// large number into a small or negative one.
int clampedInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

pdf::SplitMode splitMode(const Json& options)
{
    // Only "each" and "chunks" are told apart. A missing mode, "ranges" and unknown words all go
    // on to the range list below.
    const std::string mode = stringOption(options, "mode").value_or("ranges");
    if (mode == "each")
        return pdf::SplitMode::eachPage();
    if (mode == "chunks") {
        // A missing or fractional size means one page per file, but a given 0 or negative size is
        // refused.
        const std::int64_t size = wholeOption(options, "size").value_or(1);
        if (size < 1)
            throw ShareJobError::badOptions("Pages per file must be at least 1.");
        return pdf::SplitMode::chunks(clampedInt(size));
    }
    std::vector<pdf::PageRange> ranges;
    if (const Json* list = member(options, "ranges"); list && list->is_array()) {
        // Checked before any entry is parsed, so an oversized list costs no further work.
        if (list->size() > ShareJobQueue::kEntryLimit)
            throw ShareJobError::badOptions("Too many page ranges.");
        for (const Json& entry : *list) {
            const auto pair = wholeArray(entry);
            // A malformed entry is dropped without failing the job: [[3,5],[4,2],["a",1]] leaves
            // just the first. The job is refused only when nothing is left.
            if (!pair || pair->size() != 2 || (*pair)[0] < 1 || (*pair)[1] < (*pair)[0])
                continue;
            const int first = pageIndex((*pair)[0]);
            if (first < 0)
                continue;
            // An end beyond int becomes the highest index pageIndex() can give, so the range stays
            // open-ended instead of ending at -1. [2, 3000000000] becomes {1, 2147483646}, and
            // [3,5] becomes {2, 4}.
            const int last = pageIndex((*pair)[1]) < 0 ? std::numeric_limits<int>::max() - 1 : pageIndex((*pair)[1]);
            ranges.push_back({first, last});
        }
    }
    if (ranges.empty())
        throw ShareJobError::badOptions("No valid page ranges.");
    return pdf::SplitMode::ranges(std::move(ranges));
}

}  // namespace

// The parameters are taken by value because the coroutine is suspended while the engine works. Its
// frame then owns them, and `name` and the lambda's references stay valid until it ends.
Task<ShareJobQueue::RunResult> ShareJobQueue::run(Job job, std::vector<Path> inputs, Json options)
{
    if (inputs.empty())
        throw ShareJobError::noSource();
    const Path source = inputs.front();
    const std::string& name = job.sourceName;
    const std::optional<std::string> noPassword;
    RunResult result;
    // Moves the engine's file into the outbox and appends it, so outputs keep the order of these
    // calls.
    auto single = [&](const Path& file) { result.outputs.push_back(makeOutput(file, false, std::nullopt)); };

    switch (job.operation) {
    case Operation::compress: {
        // A level that is missing or not recognised falls back to balanced.
        const auto level = pdf::compressionLevelFromRawValue(stringOption(options, "level").value_or(""))
                               .value_or(pdf::CompressionLevel::balanced);
        const pdf::CompressionResult compressed =
            co_await m_engine.compress(source, level, name + " compressed", noPassword);
        single(compressed.url);
        // The byte count and the kept-original flag are filled for this operation alone; the
        // others leave the defaults of RunResult.
        result.resultBytes = compressed.compressedByteCount;
        result.keptOriginal = compressed.keptOriginal;
        break;
    }
    case Operation::split: {
        const pdf::SplitMode mode = splitMode(options);
        for (const Path& part : co_await m_engine.split(source, mode, name, noPassword))
            single(part);
        break;
    }
    case Operation::merge:
        // Comparing with 1 is enough, since an empty list was refused at the top.
        if (inputs.size() == 1)
            throw ShareJobError::needsTwoFiles();
        single(co_await m_engine.merge(inputs, name + " merged"));
        break;
    case Operation::reorder: {
        const Json* order = member(options, "order");
        // One element that is not a whole number makes the whole order invalid, unlike a split,
        // where bad entries are skipped.
        const auto numbers = order ? wholeArray(*order) : std::nullopt;
        if (!numbers || numbers->empty())
            throw ShareJobError::badOptions("No page order given.");
        if (numbers->size() > kEntryLimit)
            throw ShareJobError::badOptions("Too many pages in the order.");
        pdf::PageEditPlan plan;
        // The second value is the added rotation, 0 here. The order [3,1] gives {2,0} and {0,0};
        // repeated numbers are passed on as repeated placements.
        for (std::int64_t number : *numbers)
            plan.placements.push_back({pageIndex(number), 0});
        single(co_await m_engine.applyEditPlan(source, plan, name + " reordered", noPassword));
        break;
    }
    case Operation::rotate: {
        // Reduced first, so that no page's rotation plus the delta overflows.
        const int degrees = static_cast<int>(wholeOption(options, "degrees").value_or(90) % 360);
        // The plan needs a placement for each page, even though all turn alike, so the count is
        // fetched first. The delta keeps its sign: 450 was reduced to 90, and -90 stays -90.
        const int count = co_await m_engine.pageCount(source, noPassword);
        pdf::PageEditPlan plan;
        for (int i = 0; i < count; ++i)
            plan.placements.push_back({i, degrees});
        single(co_await m_engine.applyEditPlan(source, plan, name + " rotated", noPassword));
        break;
    }
    case Operation::pageNumbers: {
        pdf::PageNumberConfig config;
        config.format = stringOption(options, "format").value_or("{n}");
        config.position = pdf::pageNumberPositionFromRawValue(stringOption(options, "position").value_or(""))
                              .value_or(pdf::PageNumberPosition::bottomCenter);
        config.fontSize = 12;
        config.horizontalMargin = 40;
        config.verticalMargin = 30;
        // Clamped, not refused, when the number does not fit an int; numbering starts at 1 when
        // none is given.
        config.startingNumber = clampedInt(wholeOption(options, "start").value_or(1));
        single(co_await m_engine.addPageNumbers(source, config, noPassword, name + " numbered"));
        break;
    }
    case Operation::watermark: {
        // Trimmed before the test, so text of white space alone is refused too.
        const std::string text =
            foundation::unicode::trimmingWhitespaceAndNewlines(stringOption(options, "text").value_or(""));
        if (text.empty())
            throw ShareJobError::badOptions("Watermark text is empty.");
        pdf::WatermarkConfig config;
        config.text = text;
        config.opacity = 0.3;
        if (const auto percent = numberOption(options, "opacity")) {
            // The browser sends percent: 50 gives 0.5, 1 is raised to 0.02 and 250 is cut to 1.0.
            // The negated comparison also catches NaN, which `opacity < 0.02` would let through.
            double opacity = *percent / 100;
            if (!(opacity > 0.02))
                opacity = 0.02;
            config.opacity = std::min(opacity, 1.0);
        }
        config.fontSize = 40;
        config.rotation = -45;
        config.color = graphics::Color::rgb(0x8E8E93);
        single(co_await m_engine.addWatermark(source, config, noPassword, name + " watermarked"));
        break;
    }
    case Operation::password: {
        const std::string password = stringOption(options, "password").value_or("");
        // Only the exact mode "remove" unlocks; any other value, or none, sets a password.
        if (stringOption(options, "mode") == std::optional<std::string>("remove")) {
            if (password.empty())
                throw ShareJobError::badOptions("Password required.");
            single(co_await m_engine.removePassword(source, password, name + " unlocked"));
        } else {
            // Counts user-perceived characters, not bytes, so two accented letters that take four
            // bytes in UTF-8 are still too short. The password is not trimmed, and spaces count.
            if (foundation::unicode::graphemeCount(password) < 4)
                throw ShareJobError::badOptions("Use at least 4 characters.");
            pdf::ProtectionConfig config;
            config.userPassword = password;
            // The set names both printing qualities and accessibility, and no other permission.
            config.permissions = pdf::DocumentPermissions{pdf::DocumentPermissions::lowQualityPrinting,
                                                          pdf::DocumentPermissions::highQualityPrinting,
                                                          pdf::DocumentPermissions::accessibility};
            single(co_await m_engine.protect(source, config, name + " protected", noPassword));
        }
        break;
    }
    case Operation::toImages: {
        // Fractions are accepted here, unlike the whole-number options; a value that is not a
        // number gives 150.
        const double dpi = numberOption(options, "dpi").value_or(150);
        for (const Path& image :
             co_await m_engine.exportImages(source, pdf::PageScope::allPages(), dpi, name, noPassword))
            single(image);
        break;
    }
    case Operation::ocr:
        result.text = co_await m_engine.extractText(source, {}, noPassword);
        break;
    // These operations end in an error that names them through title(). The switch has no default
    // label, so a compiler can warn when a new Operation lacks a case.
    case Operation::signature:
    case Operation::addImage:
        throw ShareJobError::badOptions(std::string(title(job.operation)) + " has to be done on the phone.");
    }
    co_return result;
}

}  // namespace quillo::share
