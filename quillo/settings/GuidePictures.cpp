/*
 * Finds a guide picture by name, preferring an Arabic variant, and turns its path into a source
 * that QML can load.
 */
#include "quillo/settings/GuidePictures.h"

#include "platform/foundation/Locale.h"

#include <QFileInfo>

namespace quillo::settings {

QString GuidePictures::folder() { return QStringLiteral(":/qt/qml/Quillo/Settings/guide"); }

QString GuidePictures::resolvedFile(const QString& folder, const QString& name, const std::string& localeId)
{
    // Without this an empty name would look for a file called ".png".
    if (name.isEmpty())
        return {};
    // A missing Arabic variant is no failure: the search falls through to the plain picture.
    if (foundation::languageCode(localeId) == "ar") {
        const QString rightToLeft = folder + QLatin1Char('/') + name + QStringLiteral("-ar.png");
        if (QFileInfo(rightToLeft).isFile())
            return rightToLeft;
    }
    const QString plain = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return QFileInfo(plain).isFile() ? plain : QString();
}

QString GuidePictures::source(const QString& name) const
{
    const QString file = resolvedFile(folder(), name, foundation::userLocale());
    if (file.isEmpty())
        return {};
    // ":/x" is the resource "qrc:/x" to an Image.
    return file.startsWith(QLatin1Char(':')) ? QStringLiteral("qrc") + file : file;
}

}  // namespace quillo::settings
