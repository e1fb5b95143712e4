#pragma once

#include "quillo/cloud/RemoteConfigPayload.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::net {
class HttpClient;
}

namespace quillo::cloud {

// The banner picture in use: its file, checked to decode within the imaging
// limits.
struct BannerPicture {
    std::filesystem::path file;
    int width = 0;
    int height = 0;
    friend bool operator==(const BannerPicture&, const BannerPicture&) = default;
};

// Holds the verified remote configuration for the whole app: the last
// verified copy comes from "remote-config.json" at once, a newer one from the
// configuration service when the copy has outlived its time to live, and the
// service's clock is estimated so the banner window is judged in its time.
// Failures never reach callers: they land in `lastError` and the log. Main
// thread only; every wait for the network suspends.
class RemoteConfig {
public:
    struct Settings {
        std::string baseURL;          // https; empty when the build has none
        std::string verificationKey;  // the HMAC key's text, used as its bytes
        std::filesystem::path folder; // where the cache and banner files live
    };
    struct Services {
        net::HttpClient& http;
        concurrency::Clock& clock;
    };

    // Reads the cached copy (creating nothing).
    RemoteConfig(Settings settings, Services services);
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // An https base URL and a key: without them nothing is ever sent.
    bool isConfigured() const;
    std::string configURL() const;
    std::filesystem::path cacheFile() const { return m_settings.folder / "remote-config.json"; }
    // "banner-" + 16 hex digits of the URL text's SHA-256 + "." + its
    // extension in lower case ("img" without one).
    static std::string bannerFileName(std::string_view imageURL);

    // Starts at most one fetch; without force, not while the copy in force
    // is younger than its time to live.
    void refresh(bool force);

    const std::optional<Payload>& payload() const { return m_payload; }
    const std::optional<foundation::Date>& lastFetchedAt() const { return m_lastFetchedAt; }
    const std::optional<std::string>& lastError() const { return m_lastError; }
    double clockOffset() const { return m_clockOffset; }
    const std::optional<BannerPicture>& bannerImage() const { return m_bannerImage; }
    const std::optional<std::filesystem::path>& bannerImageFile() const { return m_bannerImageFile; }
    bool isFetching() const { return m_fetching; }
    bool isDownloadingImage() const { return m_downloading; }

    // The banner to show now in the service's time, or none.
    std::optional<Banner> activeBanner() const;
    // What a tap on the banner opens: a "quillo" link for a deep link, an
    // http or https link for any other action type; none otherwise.
    std::optional<std::string> bannerActionURL() const;

    // Called after any of the values above changed.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void loadCache();
    concurrency::Task<void> fetch();
    concurrency::Task<void> runFetch();
    void apply(const CachedConfig& record);
    void writeCache(const CachedConfig& record);
    void ensureBannerImage();
    std::optional<std::filesystem::path> cachedBannerFile(const std::optional<Banner>& banner);
    void setBannerFile(const std::optional<std::filesystem::path>& file);
    concurrency::Task<void> downloadBanner(std::string url, std::filesystem::path file);
    void pruneBannerFiles(const std::filesystem::path& keeping);
    void setLastError(std::optional<std::string> error);
    void changed();

    Settings m_settings;
    Services m_services;
    foundation::Logger m_log{"RemoteConfig"};
    std::optional<Payload> m_payload;
    std::optional<foundation::Date> m_lastFetchedAt;
    std::optional<std::string> m_lastError;
    std::optional<std::filesystem::path> m_bannerImageFile;
    std::optional<BannerPicture> m_bannerImage;
    double m_clockOffset = 0;
    bool m_fetching = false;
    bool m_downloading = false;
    std::function<void()> m_onChange;
    concurrency::TaskScope m_tasks;  // last: its tasks go before the state they use
};

}  // namespace quillo::cloud
