#pragma once

// Between the camera layer and the video module: videos and webcams are read
// through OpenCV's video layer, whose libraries (codecs, GStreamer, camera
// protocols and the picture codecs under them, a couple of hundred in all)
// only a program that plays one should map. They live in a module of their
// own that the first video or webcam opened loads (see openVideoFile).

#include <opencv2/core.hpp>

#include <memory>
#include <string>

namespace quillo::cameradevice {

// Frames of one video file or webcam as 8-bit BGR, upright as recorded.
class VideoFrames {
public:
    virtual ~VideoFrames() = default;
    // The next frame; empty at the end or when reading failed. A webcam's
    // read waits for its next frame.
    virtual cv::Mat read() = 0;
    // Back to the first frame (a file).
    virtual void rewind() = 0;
};

namespace video {

inline constexpr int kInterfaceVersion = 1;
// The module's one exported symbol, of type EntryFunction.
inline constexpr const char* kEntryPoint = "quillo_video_frames";

struct Interface {
    // Nothing when the file is no video the module can play.
    std::unique_ptr<VideoFrames> (*openFile)(const std::string& path);
    // Nothing when /dev/video<index> cannot be opened.
    std::unique_ptr<VideoFrames> (*openWebcam)(int index);
};

// The module's interface for that version; null for another.
using EntryFunction = const Interface* (*)(int interfaceVersion);

}  // namespace video

// The video module's readers, loaded on the first call; nothing when the
// module is missing or the source cannot be opened.
std::unique_ptr<VideoFrames> openVideoFile(const std::string& path);
std::unique_ptr<VideoFrames> openWebcam(int index);

// Whether this process has loaded the video module (and so its libraries).
bool videoModuleLoaded();

}  // namespace quillo::cameradevice
