#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::editor {

// Puts the editor's picture providers into the engine of the view that
// declares it, once per engine, before any page picture is asked for.
class EditorImageInstaller : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    explicit EditorImageInstaller(QObject* parent = nullptr) : QObject(parent) { }

    void classBegin() override;
    void componentComplete() override { }
};

}  // namespace quillo::editor
