#include "quillo/app/QmlComponents.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

namespace quillo::app {

namespace {

constexpr auto kDefaultModule = "Quillo";

QString describe(const QList<QQmlError>& errors)
{
    QStringList lines;
    for (const auto& error : errors)
        lines << error.toString();
    return lines.join('\n');
}

}  // namespace

std::optional<ComponentRef> parseComponentName(const QString& name)
{
    if (name.endsWith(QLatin1String(".qml"))) {
        const QFileInfo info(name);
        if (!info.isFile())
            return std::nullopt;
        return ComponentRef{{}, info.completeBaseName(), QUrl::fromLocalFile(info.absoluteFilePath())};
    }
    // Module segments start with a letter; the type with a capital letter.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:([A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z][A-Za-z0-9_]*)*)\.)?([A-Z][A-Za-z0-9_]*)$)"));
    const auto match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QString module = match.captured(1);
    return ComponentRef{module.isEmpty() ? QString::fromLatin1(kDefaultModule) : module, match.captured(2), {}};
}

std::unique_ptr<QObject> createComponent(QQmlEngine& engine, const ComponentRef& component,
                                         const QVariantMap& properties, QString* errors)
{
    // Our modules' files sit in the resources under this root (the default
    // import path only from Qt 6.5 on); adding it again changes nothing.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent qml(&engine);
    if (component.file.isValid()) {
        qml.loadUrl(component.file, QQmlComponent::PreferSynchronous);
    } else {
        const QString source = QStringLiteral("import %1\n%2 {}\n").arg(component.module, component.type);
        qml.setData(source.toUtf8(), QUrl());
    }
    // Created in steps rather than with createWithInitialProperties, which
    // leaves an object that misses a required property to a deleteLater that
    // no loop may ever run.
    std::unique_ptr<QObject> object(qml.isReady() ? qml.beginCreate(engine.rootContext()) : nullptr);
    if (object) {
        qml.setInitialProperties(object.get(), properties);
        qml.completeCreate();
        if (qml.isError())
            object.reset();
    }
    if (!object) {
        if (errors)
            *errors = describe(qml.errors());
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(object.get(), QQmlEngine::CppOwnership);
    return object;
}

}  // namespace quillo::app
