/*
 * Asks the operating system afresh on each call for the host name and for an IPv4 address that
 * others can reach, and reports failure as an empty result instead of throwing.
 */
#include "platform/net/LocalAddresses.h"

#include <filesystem>
#include <system_error>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillo::net {

namespace {

// Linux shows this directory for wireless interfaces. With the error_code overload, a failed
// lookup counts as not wireless.
bool isWireless(const std::string& interface)
{
    std::error_code error;
    return std::filesystem::exists("/sys/class/net/" + interface + "/wireless", error);
}

}  // namespace

std::string hostName()
{
    // One byte is held back so that a truncated name still ends in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::optional<std::string> localNetworkAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> wireless;
    std::optional<std::string> remembered;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address is listed with a null ifa_addr.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        char host[1025] = {};
        if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        const std::string text = host;
        if (text.empty() || text == "0.0.0.0")
            continue;
        // A wireless address ends the search, even after a wired one was remembered. Leaving by
        // break keeps the list's release below on the path.
        if (isWireless(entry->ifa_name)) {
            wireless = text;
            break;
        }
        if (!remembered)
            remembered = text;
    }
    ::freeifaddrs(list);
    return wireless ? wireless : remembered;
}

}  // namespace quillo::net
