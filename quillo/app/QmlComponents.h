#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QObject;
class QQmlEngine;

namespace quillo::app {

// A QML component by name: a type of one of our modules ("AppRoot" is in the
// `Quillo` module, "Quillo.Design.PrimaryButton" names its module in full) or
// a .qml file.
struct ComponentRef {
    QString module;  // empty for a file
    QString type;
    QUrl file;
};

// Parses a component name. Module and type names must be plain QML
// identifiers, so that a name given on a command line can never add code to
// the snippet that instantiates it. Nothing for anything else.
std::optional<ComponentRef> parseComponentName(const QString& name);

// Instantiates `component` in `engine`, with `properties` set before it
// completes. On failure returns nothing and fills `errors` with the engine's
// messages. The caller owns the object; the engine must outlive it.
std::unique_ptr<QObject> createComponent(QQmlEngine& engine, const ComponentRef& component,
                                         const QVariantMap& properties, QString* errors);

}  // namespace quillo::app
