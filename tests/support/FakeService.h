#pragma once

#include "platform/foundation/Json.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::test {

// A TLS certificate for 127.0.0.1 and its key, made by `openssl req -x509`.
struct Certificate {
    std::filesystem::path cert;
    std::filesystem::path key;
    // A fresh one in `folder`.
    static Certificate make(const std::filesystem::path& folder, const std::string& name);
};

// The scripted service of fake_service.py on 127.0.0.1, over TLS with its
// own certificate (or plain http), in a folder of its own; stopped on
// destruction.
class FakeService {
public:
    enum class Transport { tls, plain };
    explicit FakeService(std::filesystem::path folder, Transport transport = Transport::tls);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // "https://127.0.0.1:port" (or http).
    std::string baseURL() const;
    std::string url(const std::string& path) const { return baseURL() + path; }
    const std::filesystem::path& caFile() const { return m_certificate.cert; }

    // Replaces the routes; counters start again.
    void setRoutes(const foundation::Json& routes);
    // Every request recorded so far, in order.
    std::vector<foundation::Json> requests() const;

private:
    std::filesystem::path m_folder;
    Transport m_transport;
    Certificate m_certificate;
    int m_pid = 0;
    int m_port = 0;
    int m_generation = 0;
};

// One route: method, path (a trailing "*" matches any rest) and its answers.
foundation::Json route(const std::string& method, const std::string& path, std::vector<foundation::Json> responses);

}  // namespace quillo::test
