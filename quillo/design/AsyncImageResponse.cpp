/*
 * Carries a picture from a worker thread to the image response Qt waits on. Both sides meet in a
 * shared link, whose mutex guards the pointer back to the response, so a delivery either queues
 * its call on a living response or does nothing.
 */
#include "quillo/design/AsyncImageResponse.h"

#include <QQuickTextureFactory>

namespace quillo::design {

AsyncImageResponse::AsyncImageResponse(QString failureText)
    : m_link(std::make_shared<Link>()), m_failureText(std::move(failureText))
{
    m_link->response = this;
}

AsyncImageResponse::~AsyncImageResponse()
{
    // Waits for a delivery in progress, which uses the pointer under this same lock. Calls already
    // queued are dropped later, by QObject's destructor.
    std::lock_guard lock(m_link->mutex);
    m_link->response = nullptr;
    m_link->cancelled = true;
}

void AsyncImageResponse::deliver(const std::shared_ptr<Link>& link, QImage image)
{
    std::lock_guard lock(link->mutex);
    if (AsyncImageResponse* response = link->response) {
        // Queued: it runs on the response's thread, and is dropped with the
        // response should that go first.
        QMetaObject::invokeMethod(
            response,
            [response, image = std::move(image)] {
                response->m_image = image;
                emit response->finished();
            },
            Qt::QueuedConnection);
    }
}

// Only raises the flag: deliver() does not read it, so a cancelled response still emits `finished`
// once a picture arrives.
void AsyncImageResponse::cancel() { m_link->cancelled = true; }

QQuickTextureFactory* AsyncImageResponse::textureFactory() const
{
    return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
}

QString AsyncImageResponse::errorString() const { return m_image.isNull() ? m_failureText : QString(); }

}  // namespace quillo::design
