#pragma once

#include <optional>
#include <string>

// What the machine's network interfaces offer a server that others on the
// local network should reach: read from the system each time, never cached.
namespace quillo::net {

// The IPv4 address of an interface that is up and running and not the
// loopback: a wireless interface's when there is one, else the first other
// one's; nothing when no interface has one.
std::optional<std::string> localNetworkAddress();

// The machine's host name ("" when the system gives none).
std::string hostName();

}  // namespace quillo::net
