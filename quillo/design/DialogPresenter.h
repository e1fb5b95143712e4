#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;

namespace quillo::design {

// Opens the dialogs of QtQuick.Dialogs (file choosers, the colour picker) so
// that one Qt cannot build never takes the app down. Without a native dialog
// Qt draws its own from QML, and Qt 6.4 crashes inside open() when that QML
// does not load (a module it imports is not installed). So the dialog's QML
// is compiled first, once per kind; a dialog that cannot be built is
// rejected (its onRejected runs, as for Cancel), the reason is logged as a
// warning and `problem` tells the user, and the app goes on. Where the
// desktop would show a native dialog instead, the check still asks for Qt's
// own QML: a broken install is reported rather than guessed around.
class DialogPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // What the user reads about the last dialog that could not be shown;
    // empty when there is nothing to tell.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    using QObject::QObject;

    QString problem() const { return m_problem; }

    // Opens `dialog` (a FileDialog, FolderDialog, ColorDialog, FontDialog or
    // MessageDialog) and returns true, or rejects it and returns false.
    Q_INVOKABLE bool open(QObject* dialog);
    Q_INVOKABLE void clearProblem();

    // Qt's own QML for a dialog of that class ("QQuickFileDialog"); empty
    // for a class it does not know.
    static QString implementationUrl(const QString& className);
    // The errors compiling that QML reports in `engine`; empty when it loads.
    static QString implementationErrors(QQmlEngine& engine, const QString& className);

signals:
    void problemChanged();

private:
    QHash<QString, QString> m_errors;  // by dialog class, once checked
    QString m_problem;
};

}  // namespace quillo::design
