/*
 * Turns an authentication result into a fixed lower-case word for logs, with "unknown" for a value
 * outside the four enumerators.
 */
#include "platform/auth/OwnerAuthentication.h"

namespace quillo::auth {

std::string_view text(AuthenticationResult result)
{
    switch (result) {
    case AuthenticationResult::success:
        return "success";
    case AuthenticationResult::failed:
        return "failed";
    case AuthenticationResult::cancelled:
        return "cancelled";
    case AuthenticationResult::unavailable:
        return "unavailable";
    }
    return "unknown";
}

}  // namespace quillo::auth
