#pragma once

#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <filesystem>

class QQmlEngine;

namespace quillo::signature {

// The provider's name in image URLs: "image://quillosignature/<UUID>" for a
// saved card, "image://quillosignature/lifted/<key>/<version>" for a sheet's
// lifted ink.
inline constexpr const char* kSignatureProviderName = "quillosignature";

// Serves the saved signatures' cards from their files in the store's folder,
// and each sheet's lifted ink from the LiftedSignatureBoard. Only an id that
// reads as a UUID names a file, so no URL can reach outside the folder; a
// file that is missing or not a picture gives no image, and the card stays
// blank. The bytes of an id never change (a new signature is a new id, a new
// lift a new version), so Qt's cache may keep them.
class SignatureImageProvider final : public QQuickImageProvider {
public:
    explicit SignatureImageProvider(std::filesystem::path folder);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::filesystem::path m_folder;
};

// Adds the provider over `folder` to the engine, which owns it.
void registerSignatureImageProvider(QQmlEngine& engine, const std::filesystem::path& folder);

// `SignatureCards.source(id)` in QML: the card image's URL of a saved
// signature. An engine without the provider is given the shared store's on
// first use.
class SignatureCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString source(const QString& id) const;
    // The URL of a sheet's lifted ink (SignatureSheetModel's liftedKey and
    // liftedVersion).
    Q_INVOKABLE QString liftedSource(const QString& key, int version) const;

private:
    void ensureProvider() const;
};

}  // namespace quillo::signature
