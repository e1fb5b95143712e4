/*
 * Registers six C++ models with QML under their class names, through structs that carry only
 * macros and no state. QML_FOREIGN points each registration at the real class, so QML can name
 * that class and its enum cases when it compares states. None can be made from QML: the instances
 * come from C++, and the string in QML_UNCREATABLE is the error a script gets when it tries.
 */
#pragma once

#include "quillo/camera/CameraScreenModel.h"
#include "quillo/camera/CameraShooting.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/IDPhotoEditorModel.h"
#include "quillo/camera/TimestampSaveModel.h"

#include <QtQml/qqml.h>

namespace quillo::camera {

// The capture models whose states the screens compare, by their own names.

struct CameraScreenModelForeign {
    // Q_GADGET gives the struct the static meta-object that the QML type registration reads; no
    // instance of the struct is needed.
    Q_GADGET
    QML_FOREIGN(quillo::camera::CameraScreenModel)
    QML_NAMED_ELEMENT(CameraScreenModel)
    QML_UNCREATABLE("made by the app shell")
};

struct CameraShootingForeign {
    Q_GADGET
    QML_FOREIGN(quillo::camera::CameraShooting)
    QML_NAMED_ELEMENT(CameraShooting)
    QML_UNCREATABLE("part of the camera screen's model")
};

struct CaptureReviewRouterForeign {
    Q_GADGET
    QML_FOREIGN(quillo::camera::CaptureReviewRouter)
    QML_NAMED_ELEMENT(CaptureReviewRouter)
    QML_UNCREATABLE("made by its presenter")
};

struct DocumentReviewModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::camera::DocumentReviewModel)
    QML_NAMED_ELEMENT(DocumentReviewModel)
    QML_UNCREATABLE("made by the capture review")
};

struct IDPhotoEditorModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::camera::IDPhotoEditorModel)
    QML_NAMED_ELEMENT(IDPhotoEditorModel)
    QML_UNCREATABLE("made by the capture review")
};

struct TimestampSaveModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::camera::TimestampSaveModel)
    QML_NAMED_ELEMENT(TimestampSaveModel)
    QML_UNCREATABLE("made by the capture review")
};

}  // namespace quillo::camera
