#include "extensions/HandOff.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace quillo::extensions {

namespace files = foundation::files;

namespace {

constexpr std::array<HandOffTool, 8> kTools{{
    {"watermark", "quillo_watermark", "Watermark with Quillo"},
    {"combine", "quillo_combine", "Combine with Quillo"},
    {"compress", "quillo_compress", "Compress with Quillo"},
    {"split", "quillo_split", "Split with Quillo"},
    {"markup", "quillo_markup", "Mark Up with Quillo"},
    {"sign", "quillo_sign", "Sign with Quillo"},
    {"fill", "quillo_fill", "Fill Form with Quillo"},
    {"edit", "quillo_share", "Open in Quillo"},
}};

constexpr std::string_view kPdfSignature = "%PDF-";
constexpr std::size_t kBlockSize = 256 * 1024;
// A photo larger than this is no photo a person hands over.
constexpr std::uintmax_t kMaxImageBytes = 256u << 20;
// What a picture's page keeps, one pixel to a point: PDF readers take pages
// of up to 14,400 points a side. A larger picture is decoded reduced to fit
// (a JPEG scales as it decodes, so it never takes its full size in memory)
// and written anew; one that cannot be decoded reduced is left out.
constexpr imaging::DecodeLimits kPageLimits{.maxPixels = 50'000'000, .maxSide = 14'400, .reduce = true};

const foundation::Logger& logger()
{
    static const foundation::Logger log("HandOff");
    return log;
}

void reportLeftOut(const Path& file, std::string_view why)
{
    logger().warning("left out: " + file.string() + ": " + std::string(why));
}

// One page per picture, drawn into the pending file. False when no page
// could be made; throws InboxError when the file could not be written.
bool drawImagePages(const std::vector<Path>& images, PendingInboxFile& pending, std::vector<Path>& ignored)
{
    graphics::PDFContext context(pending.path());
    if (!context.isValid())
        throw InboxError(InboxFailure::write, pending.path(), context.writeError());
    for (const Path& file : images) {
        // Only this picture's bytes are held while its page is drawn.
        const auto bytes = imaging::readFile(file, kMaxImageBytes);
        const auto info = bytes ? imaging::probe(*bytes) : std::nullopt;
        if (!info || info->width <= 0 || info->height <= 0) {
            reportLeftOut(file, "not a readable image");
            ignored.push_back(file);
            continue;
        }
        // Grey and colour JPEG that fit a page go into the PDF as they are;
        // anything else is decoded (upright, reduced to fit a page) and must
        // decode before it gets a page. A reduced picture goes in as a JPEG.
        const bool isJpeg = info->format == imaging::ImageFormat::jpeg;
        const bool fits = std::uint64_t(info->width) * std::uint64_t(info->height) <= kPageLimits.maxPixels
            && std::max(info->width, info->height) <= kPageLimits.maxSide;
        if (!fits && !isJpeg) {
            reportLeftOut(file, "the picture has " + std::to_string(info->width) + " × " + std::to_string(info->height)
                                    + " pixels, more than a page takes (50 million, 14,400 a side)");
            ignored.push_back(file);
            continue;
        }
        const bool embedded = fits && isJpeg && (info->components == 1 || info->components == 3);
        std::optional<imaging::Image> decoded;
        std::optional<std::vector<std::uint8_t>> reduced;
        if (!embedded) {
            decoded = imaging::decode(*bytes, kPageLimits);
            if (!decoded) {
                reportLeftOut(file, "not a readable image");
                ignored.push_back(file);
                continue;
            }
            if (!fits)
                reduced = imaging::encodeJPEG(*decoded, 0.9);
        }
        const graphics::Size size = embedded ? graphics::Size{double(info->uprightWidth()), double(info->uprightHeight())}
                                             : graphics::Size{double(decoded->width), double(decoded->height)};
        graphics::Canvas& canvas = context.beginPage(size);
        const graphics::Rect page{0, 0, size.width, size.height};
        if (embedded)
            canvas.drawEncodedImage(*bytes, page);
        else if (reduced)
            canvas.drawEncodedImage(*reduced, page);
        else
            canvas.drawImage(*decoded, page);
    }
    if (context.pageCount() == 0)
        return false;
    if (!context.finish())
        throw InboxError(InboxFailure::write, pending.path(), context.writeError());
    return true;
}

}  // namespace

std::span<const HandOffTool> handOffTools() { return kTools; }

const HandOffTool* handOffTool(std::string_view word)
{
    for (const HandOffTool& tool : kTools)
        if (tool.word == word)
            return &tool;
    return nullptr;
}

std::string inboxLink(const HandOffTool& tool) { return "quillo://inbox?action=" + std::string(tool.word); }

const char* openErrorText(OpenError error)
{
    switch (error) {
    case OpenError::none:
        return "the app was opened";
    case OpenError::noOpener:
        return "xdg-open could not be started (is xdg-utils installed?)";
    case OpenError::noHandler:
        return "xdg-open could not open the app: no program handles quillo:// links here, or the app did not start "
               "(install Quillo, or run scripts/run once to register the build)";
    }
    return "unknown";
}

OpenError openWithDesktop(const std::string& url, std::chrono::milliseconds settle)
{
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return OpenError::noOpener;
    // xdg-open gives no other sign than its exit: poll it until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + settle;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OpenError::none : OpenError::noHandler;
        if (done < 0)
            return OpenError::none;  // reaped elsewhere: nothing more to learn
        if (std::chrono::steady_clock::now() >= deadline)
            return OpenError::none;  // still running the app in the foreground
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

HandOffResult handOff(const HandOffTool& tool, std::span<const Path> inputs, const storage::FileStore& store,
                      const URLOpener& open)
{
    HandOffResult result;
    std::optional<Path> inbox;
    const auto inboxFolder = [&]() -> const Path& {
        if (!inbox)
            inbox = InboxWriter::inboxDirectory(store);
        return *inbox;
    };
    std::vector<Path> images;
    std::vector<char> block(kBlockSize);

    for (const Path& input : inputs) {
        try {
            // The user chose the file: a link to it is followed once, here,
            // and the file itself is then read without following any.
            std::error_code ec;
            const Path file = std::filesystem::canonical(input, ec);
            files::ReadHandle source(ec ? input : file);
            std::size_t filled = source.read(block);
            const std::string_view head(block.data(), filled);
            if (head.starts_with(kPdfSignature)) {
                PendingInboxFile pending(inboxFolder());
                while (filled > 0) {
                    pending.append(std::span<const char>(block.data(), filled));
                    filled = source.read(block);
                }
                result.written.push_back(pending.commit(InboxWriter::safeFileName(input.filename().string())));
            } else if (imaging::sniffFormat(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()))
                       != imaging::ImageFormat::unknown) {
                images.push_back(ec ? input : file);
            } else {
                reportLeftOut(input, "neither a PDF nor an image");
                result.ignored.push_back(input);
            }
        } catch (const InboxError& error) {
            if (error.failure == InboxFailure::notPDF) {
                reportLeftOut(input, error.what());
                result.ignored.push_back(input);
            } else {
                logger().warning(std::string("not handed over: ") + error.what());
                result.failed.push_back({input, error.what()});
            }
        } catch (const std::exception& error) {
            reportLeftOut(input, error.what());
            result.ignored.push_back(input);
        }
    }

    if (!images.empty()) {
        try {
            PendingInboxFile pending(inboxFolder());
            if (drawImagePages(images, pending, result.ignored))
                result.written.push_back(pending.commit(InboxWriter::safeFileName(std::nullopt)));
        } catch (const std::exception& error) {
            logger().warning(std::string("the pictures were not handed over: ") + error.what());
            for (const Path& image : images)
                if (std::find(result.ignored.begin(), result.ignored.end(), image) == result.ignored.end())
                    result.failed.push_back({image, error.what()});
        }
    }
    // The app is not sent to look for files that never arrived.
    if (!result.written.empty() || result.failed.empty())
        open(inboxLink(tool));
    return result;
}

}  // namespace quillo::extensions
