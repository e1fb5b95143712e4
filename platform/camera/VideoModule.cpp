// The video module: OpenCV's video layer behind the small interface of
// VideoFrames.h. It links nothing of ours, so none of our globals exists twice.

#include "platform/camera/VideoFrames.h"

#include <opencv2/videoio.hpp>

#include <type_traits>

namespace {

using quillo::cameradevice::VideoFrames;

class CaptureFrames final : public VideoFrames {
public:
    explicit CaptureFrames(std::unique_ptr<cv::VideoCapture> capture) : m_capture(std::move(capture)) { }

    cv::Mat read() override
    {
        cv::Mat frame;
        if (!m_capture->read(frame))
            return {};
        return frame;
    }

    void rewind() override { m_capture->set(cv::CAP_PROP_POS_FRAMES, 0); }

private:
    std::unique_ptr<cv::VideoCapture> m_capture;
};

std::unique_ptr<VideoFrames> opened(std::unique_ptr<cv::VideoCapture> capture)
{
    if (!capture->isOpened())
        return nullptr;
    return std::make_unique<CaptureFrames>(std::move(capture));
}

std::unique_ptr<VideoFrames> openFile(const std::string& path)
{
    // The file readers first; any backend (camera protocols, numbered
    // picture sequences) only when neither plays the file: probing those
    // walks the machine's USB devices.
    for (const int backend : {cv::CAP_FFMPEG, cv::CAP_GSTREAMER, cv::CAP_ANY}) {
        try {
            if (auto frames = opened(std::make_unique<cv::VideoCapture>(path, backend)))
                return frames;
        } catch (const cv::Exception&) {
        }
    }
    return nullptr;
}

std::unique_ptr<VideoFrames> openWebcam(int index)
{
    try {
        auto capture = std::make_unique<cv::VideoCapture>();
        capture->open(index, cv::CAP_V4L2);
        return opened(std::move(capture));
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const quillo::cameradevice::video::Interface*
quillo_video_frames(int interfaceVersion)
{
    static const quillo::cameradevice::video::Interface interface{openFile, openWebcam};
    return interfaceVersion == quillo::cameradevice::video::kInterfaceVersion ? &interface : nullptr;
}
static_assert(std::is_same_v<decltype(&quillo_video_frames), quillo::cameradevice::video::EntryFunction>);
