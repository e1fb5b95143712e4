/*
 * Keeps a signed configuration, and the banner picture that goes with it, in step between memory,
 * disk and network. The constructor loads the cache file; refresh() spawns a fetch whose 200
 * answer is verified, written to the cache and handed to apply(), the same method the cached copy
 * goes through. After a successful fetch ensureBannerImage() takes the stored picture or spawns a
 * download into the same folder. The flags m_fetching and m_downloading hold each kind of work to
 * one at a time, and changed() tells the listener about new values.
 */
#include "quillo/cloud/RemoteConfig.h"

#include "platform/concurrency/Clock.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "platform/net/HttpClient.h"

#include <sys/stat.h>

#include <cmath>

namespace quillo::cloud {

namespace files = foundation::files;
using namespace std::chrono_literals;

namespace {

// 1,048,576 bytes, applied both to the service's answer and to the cache file when it is read
// back.
constexpr std::uint64_t kConfigLimit = 1 << 20;
// A banner picture larger than this is not one the card needs.
constexpr std::uint64_t kPictureLimit = 10 << 20;
const imaging::DecodeLimits kPictureDecodeLimits{40'000'000, 16'384};

// Decodes the whole picture just to learn that it can be drawn and how large it is; the pixels are
// dropped. A missing, oversized or broken file gives none, never an exception derived from
// std::exception.
std::optional<BannerPicture> decodePicture(const std::filesystem::path& file)
{
    try {
        const std::string bytes = files::readFile(file, kPictureLimit);
        const auto image = imaging::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kPictureDecodeLimits);
        if (!image || image->isEmpty())
            return std::nullopt;
        return BannerPicture{file, image->width, image->height};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Checks downloaded bytes before they reach the disk, under the same decode limits that
// decodePicture() applies to the stored file.
bool decodesAsPicture(const std::string& bytes)
{
    const auto info = imaging::probe(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!info)
        return false;
    return imaging::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           kPictureDecodeLimits)
        .has_value();
}

// Removes all trailing slashes, so that configURL() joins base and path with exactly one.
std::string trimmedBase(std::string base)
{
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// The scheme exactly as written: "HTTPS://x" has the scheme "HTTPS".
std::string_view rawScheme(std::string_view url)
{
    const auto colon = url.find(':');
    return colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
}

}  // namespace

RemoteConfig::RemoteConfig(Settings settings, Services services)
    : m_settings(std::move(settings)), m_services(services)
{
    // No listener can be set yet, so changes made while loading are announced to nobody. Whoever
    // calls setOnChange() later must read the current values itself, as RemoteBannerModel does.
    loadCache();
}

RemoteConfig::~RemoteConfig() = default;

bool RemoteConfig::isConfigured() const
{
    const auto parts = net::parseURL(m_settings.baseURL);
    return parts && parts->scheme == "https" && !parts->host.empty() && !m_settings.verificationKey.empty();
}

std::string RemoteConfig::configURL() const { return trimmedBase(m_settings.baseURL) + "/api/app-config"; }

// The name depends on the URL text alone, so a changed URL leads to a new file and thus a new
// download. For a path ending in "Card.PNG" the last segment gives "PNG", lowered to "png";
// "photo.tar.gz" gives "gz".
std::string RemoteConfig::bannerFileName(std::string_view imageURL)
{
    const auto digest = crypto::sha256(imageURL);
    std::string name = "banner-" + crypto::hexEncoded(std::span(digest).first(8));
    std::string extension;
    if (const auto parts = net::parseURL(imageURL)) {
        const std::string& path = parts->path;
        const std::string last = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (const auto dot = last.rfind('.'); dot != std::string::npos)
            extension = last.substr(dot + 1);
    }
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only a plain word becomes part of a file name of ours.
    const bool plain = !extension.empty() && extension.size() <= 10 &&
                       std::all_of(extension.begin(), extension.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    return name + "." + (plain ? extension : std::string("img"));
}

// Runs the listener at once, inside the method that made the change, so fields must be assigned
// before this is called.
void RemoteConfig::changed()
{
    if (m_onChange)
        m_onChange();
}

void RemoteConfig::setLastError(std::optional<std::string> error)
{
    if (m_lastError == error)
        return;
    m_lastError = std::move(error);
    changed();
}

// A cache that is missing, unreadable or malformed is left as it is and counts as no cache. One
// that parses but does not match the current key, for instance after the key was changed, is
// deleted.
void RemoteConfig::loadCache()
{
    std::string text;
    try {
        text = files::readFile(cacheFile(), kConfigLimit);
    } catch (const std::exception&) {
        return;
    }
    CachedConfig record;
    try {
        record = CachedConfig::fromJson(foundation::parseJson(text));
    } catch (const std::exception&) {
        return;
    }
    if (!verify(record.config, record.signature, m_settings.verificationKey)) {
        std::error_code ignored;
        std::filesystem::remove(cacheFile(), ignored);
        setLastError("Cached config failed verification and was discarded.");
        return;
    }
    apply(record);
}

void RemoteConfig::apply(const CachedConfig& record)
{
    m_payload = record.config;
    m_lastFetchedAt = record.fetchedAt;
    m_clockOffset = record.clockOffset;
    changed();
    // Looks only for a picture already on disk; starting a download is left to
    // ensureBannerImage(), so loading the cache never uses the network.
    setBannerFile(cachedBannerFile(record.config.banner));
}

void RemoteConfig::writeCache(const CachedConfig& record)
{
    try {
        // The folder holds only what this component keeps: owner only.
        if (!std::filesystem::exists(m_settings.folder)) {
            // The mode is set only when the folder is created here; an existing folder keeps its
            // own.
            std::filesystem::create_directories(m_settings.folder);
            ::chmod(m_settings.folder.c_str(), 0700);
        }
        files::writeFileAtomically(cacheFile(), foundation::encodeJson(record.toJson()),
                                   foundation::files::FileProtection::complete);
    } catch (const std::exception&) {
        // Best effort: the configuration in memory holds for this run.
    }
}

void RemoteConfig::refresh(bool force)
{
    if (m_fetching || !isConfigured())
        return;
    if (!force && m_payload && m_lastFetchedAt) {
        const auto now = m_services.clock.now();
        const double age = std::chrono::duration<double>(now - *m_lastFetchedAt).count();
        // With a time to live of 3600 s and a fetch at 10:00, 10:59 is still fresh (3540) but
        // 11:00 is not (3600). A fetch time later than now, as after the clock was set back, has a
        // negative age and would pass the first test, so the second one lets the fetch go ahead.
        if (age < static_cast<double>(m_payload->ttlSeconds) && *m_lastFetchedAt <= now)
            return;
    }
    // Set before the task is spawned, since runFetch() clears it at its end; set afterwards, it
    // could stay true for good if the task finished first.
    m_fetching = true;
    changed();
    m_tasks.spawn(runFetch());
}

concurrency::Task<void> RemoteConfig::runFetch()
{
    try {
        co_await fetch();
    } catch (const std::exception&) {
        // Only a cancellation ends a fetch early; the next refresh tries again.
    }
    m_fetching = false;
    changed();
}

concurrency::Task<void> RemoteConfig::fetch()
{
    net::HttpRequest request;
    request.url = configURL();
    request.timeout = 12s;
    request.maxBodyBytes = kConfigLimit;
    request.headers.emplace_back("Accept", "application/json");
    // Names the version held, for example "v7" with its quotes, so the service can answer 304
    // without a body. With no payload the header is left out and a full answer is requested.
    if (m_payload)
        request.headers.emplace_back("If-None-Match", "\"v" + std::to_string(m_payload->version) + "\"");

    net::HttpResponse response;
    try {
        // The task suspends here. Cancellation is passed on to runFetch() without being recorded
        // as an error; other failures end the fetch and leave the configuration in force
        // untouched.
        response = co_await m_services.http.send(std::move(request));
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        setLastError(std::string(error.what()));
        m_log.error(std::string("fetch failed: ") + error.what());
        co_return;
    }

    const auto otherStatus = [this](int status) {
        setLastError("HTTP " + std::to_string(status));
        m_log.error("fetch failed: HTTP " + std::to_string(status));
    };

    // The stored record gets a new fetch time and keeps its clock offset, since a 304 is not read
    // for a server time. If the cache file can't be read, the 304 is reported like an unexpected
    // status and the lease is not renewed.
    if (response.status == 304) {
        CachedConfig record;
        try {
            record = CachedConfig::fromJson(foundation::parseJson(files::readFile(cacheFile(), kConfigLimit)));
        } catch (const std::exception&) {
            otherStatus(304);
            co_return;
        }
        record.fetchedAt = m_services.clock.now();
        writeCache(record);
        if (m_lastFetchedAt != record.fetchedAt) {
            m_lastFetchedAt = record.fetchedAt;
            changed();
        }
        setLastError(std::nullopt);
        m_log.info("unchanged (304), lease renewed");
        ensureBannerImage();
        co_return;
    }
    if (response.status != 200) {
        otherStatus(response.status);
        co_return;
    }

    Envelope envelope;
    try {
        envelope = Envelope::fromJson(foundation::parseJson(response.body));
    } catch (const std::exception& error) {
        setLastError(std::string(error.what()));
        m_log.error(std::string("fetch failed: ") + error.what());
        co_return;
    }
    // Checked before anything is stored or applied, so a payload that fails leaves both memory and
    // cache as they were.
    if (!verify(envelope.config, envelope.signature, m_settings.verificationKey)) {
        setLastError("Signature did not verify — config ignored.");
        m_log.error("signature did not verify; payload ignored");
        co_return;
    }
    const auto now = m_services.clock.now();
    const auto serverTime = parseDate(envelope.config.serverTime).value_or(now);
    // The offset is service time minus local time in seconds: 12:00:30 there and 12:00:00 here
    // gives 30. An absent or unreadable server time falls back to `now` and gives 0.
    const CachedConfig record{envelope.config, envelope.signature, now,
                              std::chrono::duration<double>(serverTime - now).count()};
    // A failed write does not stop the new configuration from being applied; it then lasts for
    // this run.
    writeCache(record);
    apply(record);
    setLastError(std::nullopt);
    ensureBannerImage();
    m_log.info("config v" + std::to_string(record.config.version) + " applied, clock offset " +
               std::to_string(static_cast<long long>(std::trunc(record.clockOffset))) + " s");
}

std::optional<Banner> RemoteConfig::activeBanner() const
{
    if (!m_payload || !m_payload->banner)
        return std::nullopt;
    const Banner& banner = *m_payload->banner;
    if (!banner.enabled || !banner.imageURL || banner.imageURL->empty())
        return std::nullopt;
    // Adding the offset moves the local clock to the service's: with an offset of 30, a banner
    // valid from 12:00:00 appears at 11:59:30 local time.
    const auto serviceNow = m_services.clock.now() + std::chrono::duration_cast<foundation::Date::duration>(
                                                         std::chrono::duration<double>(m_clockOffset));
    // Both ends of the window are inclusive, and an end for which parseDate() gives no date sets
    // no bound.
    if (const auto from = parseDate(banner.validFrom); from && serviceNow < *from)
        return std::nullopt;
    if (const auto until = parseDate(banner.validUntil); until && serviceNow > *until)
        return std::nullopt;
    return banner;
}

std::optional<std::string> RemoteConfig::bannerActionURL() const
{
    // Starts from activeBanner(), so the link disappears together with the banner when its window
    // ends.
    const auto banner = activeBanner();
    if (!banner || banner->actionType == "none" || !banner->actionValue || !net::parseURL(*banner->actionValue))
        return std::nullopt;
    // The comparison is case-sensitive, so a link written with "HTTPS" is not opened.
    const std::string_view scheme = rawScheme(*banner->actionValue);
    if (banner->actionType == "deeplink")
        return scheme == "quillo" ? banner->actionValue : std::nullopt;
    return scheme == "http" || scheme == "https" ? banner->actionValue : std::nullopt;
}

void RemoteConfig::setBannerFile(const std::optional<std::filesystem::path>& file)
{
    // Decodes on each call, even for an unchanged path, because the file behind it may have gone
    // or changed. If decoding fails the path is still kept while the picture is empty.
    std::optional<BannerPicture> picture = file ? decodePicture(*file) : std::nullopt;
    if (m_bannerImageFile == file && m_bannerImage == picture)
        return;
    m_bannerImageFile = file;
    m_bannerImage = std::move(picture);
    changed();
}

std::optional<std::filesystem::path> RemoteConfig::cachedBannerFile(const std::optional<Banner>& banner)
{
    if (!banner || !banner->imageURL || banner->imageURL->empty())
        return std::nullopt;
    const auto file = m_settings.folder / bannerFileName(*banner->imageURL);
    if (!files::isRegularFile(file))
        return std::nullopt;
    if (decodePicture(file))
        return file;
    // Deleting the broken file makes ensureBannerImage() find it missing and download it again.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    m_log.error("cached banner file was not a picture; removed");
    return std::nullopt;
}

void RemoteConfig::ensureBannerImage()
{
    const Banner* banner = m_payload && m_payload->banner ? &*m_payload->banner : nullptr;
    if (!banner || !banner->enabled || !banner->imageURL || banner->imageURL->empty() ||
        !net::parseURL(*banner->imageURL)) {
        setBannerFile(std::nullopt);
        return;
    }
    const auto file = m_settings.folder / bannerFileName(*banner->imageURL);
    if (files::isRegularFile(file)) {
        setBannerFile(file);
        return;
    }
    // A different picture wanted during a download is not queued; it waits for the next successful
    // refresh to come through here.
    if (m_downloading)
        return;
    m_downloading = true;
    changed();
    m_tasks.spawn(downloadBanner(*banner->imageURL, file));
}

// Takes both arguments by value: the coroutine keeps them across its wait, while the payload they
// came from may be replaced meanwhile.
concurrency::Task<void> RemoteConfig::downloadBanner(std::string url, std::filesystem::path file)
{
    net::HttpRequest request;
    request.url = std::move(url);
    request.maxBodyBytes = kPictureLimit;
    try {
        const net::HttpResponse response = co_await m_services.http.send(std::move(request));
        if (response.status != 200 || !decodesAsPicture(response.body)) {
            m_log.error("banner image rejected: not an image or HTTP error");
        } else {
            try {
                // The new file is written before the old ones are pruned, so a failed write leaves
                // the earlier picture on disk.
                files::writeFileAtomically(file, response.body, files::FileProtection::complete);
                pruneBannerFiles(file);
                setBannerFile(file);
                m_log.info("banner image cached");
            } catch (const std::exception& error) {
                m_log.error(std::string("banner image download failed: ") + error.what());
            }
        }
    } catch (const concurrency::CancellationError&) {
    } catch (const std::exception& error) {
        m_log.error(std::string("banner image download failed: ") + error.what());
    }
    // Reached after success, rejection, error and cancellation alike; a flag left set would block
    // later downloads.
    m_downloading = false;
    changed();
}

// Deletes by name prefix, so other files in the folder, such as the cache, stay. Errors go to
// error codes: a failed removal is skipped, and a failed listing ends the loop.
void RemoteConfig::pruneBannerFiles(const std::filesystem::path& keeping)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(keeping.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("banner-") && name != keeping.filename().string()) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

}  // namespace quillo::cloud
