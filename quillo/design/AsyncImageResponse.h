#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace quillo::design {

// The answer of an asynchronous image provider, whose picture work on another
// thread hands over through the response's link. The link outlives the
// response: Qt may cancel or delete a response while its work waits or runs,
// and a picture delivered after that is dropped. A null picture is the
// failure, told by `failureText`.
class AsyncImageResponse final : public QQuickImageResponse {
public:
    // What the work and the response share.
    struct Link {
        std::mutex mutex;
        AsyncImageResponse* response = nullptr;
        std::atomic<bool> cancelled{false};  // Qt gave the response up (or deleted it)
    };

    explicit AsyncImageResponse(QString failureText = {});
    ~AsyncImageResponse() override;

    const std::shared_ptr<Link>& link() const { return m_link; }

    // From any thread, once: the picture reaches the response on its own
    // thread through a queued call, so `finished` never comes before the
    // request has returned the response to Qt.
    static void deliver(const std::shared_ptr<Link>& link, QImage image);

    void cancel() override;
    QQuickTextureFactory* textureFactory() const override;
    QString errorString() const override;

private:
    std::shared_ptr<Link> m_link;
    QString m_failureText;
    QImage m_image;
};

}  // namespace quillo::design
