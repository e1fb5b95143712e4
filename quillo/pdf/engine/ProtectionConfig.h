#pragma once

#include "quillo/pdf/engine/DocumentPermissions.h"

#include <optional>
#include <string>

namespace quillo::pdf {

// What a protected copy is written with. The user password opens it; the
// owner password lifts its restrictions. A blank owner password is replaced
// by a random one, never by the user password: anyone who can open the file
// must not be able to lift its permissions.
struct ProtectionConfig {
    std::string userPassword;  // must not be empty
    std::optional<std::string> ownerPassword;
    DocumentPermissions permissions;
};

}  // namespace quillo::pdf
