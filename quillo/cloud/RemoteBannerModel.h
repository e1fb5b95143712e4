#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <string>

namespace quillo::cloud {

class RemoteConfig;

// What the Tools screen shows of the remote configuration: the banner card
// while a banner is active and its picture loaded, and where a tap goes.
// Notifies only real changes. Main thread only.
class RemoteBannerModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the banner model over its remote configuration.")
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY bannerChanged)
    Q_PROPERTY(QUrl image READ image NOTIFY bannerChanged)
    Q_PROPERTY(double imageAspect READ imageAspect NOTIFY bannerChanged)
    Q_PROPERTY(QString title READ title NOTIFY bannerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY bannerChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY bannerChanged)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY bannerChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY bannerChanged)

public:
    // Hands a link to where it goes: the app's own to its deep-link handling,
    // web links to the desktop's browser.
    using Opener = std::function<void(const std::string& url)>;

    RemoteBannerModel(RemoteConfig& config, Opener opener, QObject* parent = nullptr);
    ~RemoteBannerModel() override;

    bool showsBanner() const { return m_state.shows; }
    QUrl image() const { return m_state.image; }
    double imageAspect() const { return m_state.aspect; }
    QString title() const { return m_state.title; }
    QString subtitle() const { return m_state.subtitle; }
    bool hasText() const { return !m_state.title.isEmpty() || !m_state.subtitle.isEmpty(); }
    bool canOpen() const { return !m_state.action.empty(); }
    QString accessibilityLabel() const;

    // Re-reads the configuration (the clock moves the banner's window).
    Q_INVOKABLE void update();
    // A tap: the link read when the card was last drawn, if any.
    Q_INVOKABLE void open();

signals:
    void bannerChanged();

private:
    struct State {
        bool shows = false;
        QUrl image;
        double aspect = 0;
        QString title;
        QString subtitle;
        std::string action;
        bool operator==(const State&) const = default;
    };

    RemoteConfig& m_config;
    Opener m_opener;
    State m_state;
};

}  // namespace quillo::cloud
