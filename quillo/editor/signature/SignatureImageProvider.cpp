/*
 * Answers image requests from QML with signature pictures and makes the URLs that lead to them. An
 * id takes one of two routes to encoded bytes, a file named by a UUID or an entry on the shared
 * board, and from there both pass through the same decoding and scaling. The URL makers check
 * their input and put the provider in place before they return, so that the engine can resolve the
 * result.
 */
#include "quillo/editor/signature/SignatureImageProvider.h"

#include "quillo/editor/signature/LiftedSignatureBoard.h"

#include "quillo/design/QtImages.h"

#include "platform/foundation/Uuid.h"
#include "platform/imaging/Image.h"
#include "quillo/storage/SignatureStore.h"

#include <QQmlEngine>

namespace quillo::signature {

namespace {

// A saved signature is a PNG of a few hundred kilobytes; anything far larger
// in that folder is not one of ours.
constexpr std::uintmax_t kMaxCardBytes = 64u << 20;

}  // namespace

SignatureImageProvider::SignatureImageProvider(std::filesystem::path folder)
    : QQuickImageProvider(QQuickImageProvider::Image), m_folder(std::move(folder))
{
}

QImage SignatureImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The two possible owners of the bytes live until the function returns, so the plain pointer
    // into either stays good through decoding.
    std::optional<std::vector<std::uint8_t>> file;
    LiftedSignatureBoard::Bytes posted;
    const std::vector<std::uint8_t>* bytes = nullptr;
    if (id.startsWith(QLatin1String("lifted/"))) {
        bool ok = false;
        // Only the key is read: "lifted/7/3" gives 7. The version merely makes the URL differ
        // after each lift, so that a cached older picture is not shown.
        const auto key = id.section(QLatin1Char('/'), 1, 1).toULongLong(&ok);
        posted = ok ? LiftedSignatureBoard::shared().bytes(key) : nullptr;
        bytes = posted.get();
    } else if (const auto uuid = foundation::Uuid::parse(id.toStdString())) {
        file = imaging::readFile(m_folder / (uuid->text() + ".png"), kMaxCardBytes);
        bytes = file ? &*file : nullptr;
    }
    if (!bytes)
        return {};
    // Decoded by our own layer, so the limits and orientation of every other
    // picture apply here too.
    auto picture = imaging::decode(*bytes);
    if (!picture || picture->isEmpty())
        return {};
    const QImage image = design::toQImage(std::move(*picture));
    if (size)
        *size = image.size();
    // A 600 by 200 card requested at 300 by 300 comes back as 300 by 100; a request with a zero
    // side gets the full size.
    if (requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image.size())
        return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void registerSignatureImageProvider(QQmlEngine& engine, const std::filesystem::path& folder)
{
    engine.addImageProvider(QString::fromLatin1(kSignatureProviderName), new SignatureImageProvider(folder));
}

void SignatureCards::ensureProvider() const
{
    design::addImageProviderOnce(qmlEngine(this), QString::fromLatin1(kSignatureProviderName), [] {
        return new SignatureImageProvider(storage::SignatureStore::shared().folderURL());
    });
}

QString SignatureCards::source(const QString& id) const
{
    if (!foundation::Uuid::parse(id.toStdString()))
        return QString();
    ensureProvider();
    return QStringLiteral("image://%1/%2").arg(QString::fromLatin1(kSignatureProviderName), id);
}

QString SignatureCards::liftedSource(const QString& key, int version) const
{
    bool ok = false;
    // Only tests that the key is a number; its text goes into the URL.
    key.toULongLong(&ok);
    if (!ok)
        return QString();
    ensureProvider();
    return QStringLiteral("image://%1/lifted/%2/%3").arg(QString::fromLatin1(kSignatureProviderName), key).arg(version);
}

}  // namespace quillo::signature
