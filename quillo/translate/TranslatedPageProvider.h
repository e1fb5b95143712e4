#pragma once

#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillo::translate {

// The provider's name in image URLs: "image://translatedpage/<id>".
inline constexpr const char* kTranslatedPageProviderName = "translatedpage";

// Serves the page pictures of the document translations that are open: each
// picture is published under an id of its own while its model holds it, and
// decoded from the model's bytes on the image loader's thread.
class TranslatedPageProvider final : public QQuickImageProvider {
public:
    TranslatedPageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Publishes `data` under `id` (the same id always means the same bytes).
    static void publish(const std::string& id, std::shared_ptr<const std::vector<std::uint8_t>> data);
    // Withdraws every id that starts with `prefix`.
    static void withdraw(const std::string& prefix);
};

// `TranslatedPages.source(translation, page, revision)` in QML: the URL of
// the picture a page of the translation shows, "" while there is none. An
// engine without the provider is given one on first use.
class TranslatedPageSources final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TranslatedPages)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString source(QObject* translation, int page, int revision) const;
};

}  // namespace quillo::translate
