#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <string>

namespace quillo::settings {

// The widgets guide's pictures, shipped in the module's resources as
// "<name>.png", with a right-to-left variant "<name>-ar.png" where one was made.
class GuidePictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Where the module keeps them.
    static QString folder();
    // The file of picture `name` in `folder` for the locale `localeId`: the
    // "-ar" one when the locale's language is Arabic and it exists, else the
    // plain one; empty when neither exists.
    static QString resolvedFile(const QString& folder, const QString& name, const std::string& localeId);

    // The picture for the user's locale as an image source; empty for none.
    Q_INVOKABLE QString source(const QString& name) const;
};

}  // namespace quillo::settings
