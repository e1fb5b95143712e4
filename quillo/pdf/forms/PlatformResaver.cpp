/*
 * Hands a request's four fields unchanged to the platform's updatable-copy writer and returns its
 * result, through one instance built on first use.
 */
#include "quillo/pdf/forms/PlatformResaver.h"

#include "platform/pdf/UpdatableCopy.h"

namespace quillo::pdf {

PlatformResaver& PlatformResaver::shared()
{
    static PlatformResaver resaver;
    return resaver;
}

bool PlatformResaver::resave(const ResaveRequest& request)
{
    return pdfdoc::writeUpdatableCopy(request.input, request.output, request.password, request.protectionOf);
}

}  // namespace quillo::pdf
