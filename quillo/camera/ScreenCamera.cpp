/*
 * Defines the camera interface's destructor outside its header, with default behaviour.
 */
#include "quillo/camera/ScreenCamera.h"

namespace quillo::camera {

ScreenCamera::~ScreenCamera() = default;

}  // namespace quillo::camera
