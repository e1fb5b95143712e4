#pragma once

#include "platform/concurrency/Task.h"

namespace quillo::design {

// Asks the user for permission to show notifications; true when granted. The
// app's push service implements it; the onboarding only asks through it.
class NotificationPermission {
public:
    virtual ~NotificationPermission() = default;
    virtual concurrency::Task<bool> requestAuthorization() = 0;
};

}  // namespace quillo::design
