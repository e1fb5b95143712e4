/*
 * Turns the remote configuration's banner into ready-made values for QML: each change callback
 * runs update(), which builds a fresh State and swaps it in, and open() later uses the link from
 * that same State.
 */
#include "quillo/cloud/RemoteBannerModel.h"

#include "quillo/cloud/RemoteConfig.h"

#include "platform/foundation/Localized.h"

namespace quillo::cloud {

RemoteBannerModel::RemoteBannerModel(RemoteConfig& config, Opener opener, QObject* parent)
    : QObject(parent), m_config(config), m_opener(std::move(opener))
{
    // The configuration holds a single callback, so this replaces one set earlier.
    m_config.setOnChange([this] { update(); });
    update();
}

// The callback captures `this`, so it is cleared here; the configuration must outlive the model.
RemoteBannerModel::~RemoteBannerModel() { m_config.setOnChange({}); }

QString RemoteBannerModel::accessibilityLabel() const
{
    return m_state.title.isEmpty() ? QString::fromStdString(foundation::localized("tools.banner.accessibility", "Announcement"))
                                   : m_state.title;
}

void RemoteBannerModel::update()
{
    State next;
    const auto banner = m_config.activeBanner();
    const auto& picture = m_config.bannerImage();
    if (banner && picture) {
        next.shows = true;
        next.image = QUrl::fromLocalFile(QString::fromStdString(picture->file.string()));
        // A 1200 by 400 picture gives 3.0; a height of 0 gives 0 instead of a division by zero.
        next.aspect = picture->height > 0 ? static_cast<double>(picture->width) / picture->height : 0;
        next.title = QString::fromStdString(banner->title.value_or(""));
        next.subtitle = QString::fromStdString(banner->subtitle.value_or(""));
        next.action = m_config.bannerActionURL().value_or("");
    }
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit bannerChanged();
}

void RemoteBannerModel::open()
{
    if (!m_state.action.empty() && m_opener)
        m_opener(m_state.action);
}

}  // namespace quillo::cloud
