/*
 * Answers a camera request from the preset grant, overwriting whatever status was set before.
 */
#include "platform/camera/CameraDevice.h"

namespace quillo::cameradevice {

concurrency::Task<bool> CameraAccess::request()
{
    m_status = m_grant ? CameraAuthorization::authorized : CameraAuthorization::denied;
    co_return m_grant;
}

}  // namespace quillo::cameradevice
