/*
 * Runs a scripted HTTP or HTTPS service as a separate Python process for a test to talk to. The
 * two sides meet only through files in one folder: routes.json goes in, while port, requests.jsonl
 * and service.log come out. The constructor writes the certificate and a first, empty script
 * before it starts the process, then blocks until the port is known. After that setRoutes can swap
 * the script while the process runs.
 */
#include "tests/support/FakeService.h"

#include "platform/foundation/Files.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillo::test {

namespace files = foundation::files;

Certificate Certificate::make(const std::filesystem::path& folder, const std::string& name)
{
    Certificate certificate{folder / (name + ".pem"), folder / (name + "-key.pem")};
    // The certificate is self-signed, so a client trusts it by taking the certificate itself as
    // its CA file. Clients match an address against subjectAltName, so the IP entry has to agree
    // with the host in baseURL(). With -nodes the key has no passphrase to ask for.
    const auto made = runTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                               "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", certificate.key.string(),
                               "-out", certificate.cert.string()});
    if (made.exitCode != 0)
        ADD_FAILURE() << "openssl req failed: " << made.output;
    return certificate;
}

FakeService::FakeService(std::filesystem::path folder, Transport transport)
    : m_folder(std::move(folder)), m_transport(transport)
{
    std::filesystem::create_directories(m_folder);
    if (m_transport == Transport::tls)
        m_certificate = Certificate::make(m_folder, "service");
    setRoutes(foundation::Json::array());
    const auto source = std::getenv("QUILLO_SOURCE_DIR");
    const std::filesystem::path script =
        std::filesystem::path(source ? source : ".") / "tests/support/fake_service.py";
    std::vector<std::string> argv{"/usr/bin/python3", script.string(), "--script", (m_folder / "routes.json").string(),
                                  "--log", (m_folder / "requests.jsonl").string(), "--port-file",
                                  (m_folder / "port").string()};
    if (m_transport == Transport::tls) {
        argv.insert(argv.end(), {"--cert", m_certificate.cert.string(), "--key", m_certificate.key.string()});
    }
    m_pid = startProcess(argv, m_folder / "service.log");
    // Ready once it has written its port; a broken start fails the test
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!files::isRegularFile(m_folder / "port") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // stoi throws when the text holds no number. The failure is recorded without leaving the
    // constructor, so m_port stays 0 and the test goes on with a URL ending in ":0".
    try {
        m_port = std::stoi(files::readFile(m_folder / "port"));
    } catch (const std::exception&) {
        ADD_FAILURE() << "the fake service did not start: " << files::readFile(m_folder / "service.log");
    }
}

FakeService::~FakeService()
{
    if (m_pid > 0)
        stopProcess(m_pid);
}

std::string FakeService::baseURL() const
{
    return std::string(m_transport == Transport::tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void FakeService::setRoutes(const foundation::Json& routes)
{
    // The generation rises with each call, so equal routes set twice still give a different
    // script: the constructor writes 1, the test's first call 2.
    const foundation::Json script = {{"generation", ++m_generation}, {"routes", routes}};
    files::writeFileAtomically(m_folder / "routes.json", script.dump());
}

std::vector<foundation::Json> FakeService::requests() const
{
    std::vector<foundation::Json> out;
    std::ifstream log(m_folder / "requests.jsonl");
    // One JSON value a line; a line that does not parse throws out of here.
    for (std::string line; std::getline(log, line);)
        if (!line.empty())
            out.push_back(foundation::Json::parse(line));
    return out;
}

foundation::Json route(const std::string& method, const std::string& path, std::vector<foundation::Json> responses)
{
    return {{"method", method}, {"path", path}, {"responses", responses}};
}

}  // namespace quillo::test
