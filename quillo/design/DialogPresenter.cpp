/*
 * Tries out the QML behind a dialog before opening it, and rejects the dialog when that QML does
 * not compile. The outcome is remembered per class name, with an empty string meaning that the
 * dialog can be opened, so later calls skip the compilation. A failure sets the problem text,
 * which stays until clearProblem().
 */
#include "quillo/design/DialogPresenter.h"

#include "platform/foundation/Localized.h"

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtDebug>

namespace quillo::design {

QString DialogPresenter::implementationUrl(const QString& className)
{
    // Keyed by the C++ class name the dialog's meta-object reports, not by the QML type name.
    static const QHash<QString, QString> files{
        {QStringLiteral("QQuickFileDialog"), QStringLiteral("FileDialog.qml")},
        {QStringLiteral("QQuickFolderDialog"), QStringLiteral("FolderDialog.qml")},
        {QStringLiteral("QQuickColorDialog"), QStringLiteral("ColorDialog.qml")},
        {QStringLiteral("QQuickFontDialog"), QStringLiteral("FontDialog.qml")},
        {QStringLiteral("QQuickMessageDialog"), QStringLiteral("MessageDialog.qml")},
    };
    const auto file = files.find(className);
    if (file == files.end())
        return {};
    return QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/") + *file;
}

QString DialogPresenter::implementationErrors(QQmlEngine& engine, const QString& className)
{
    const QString url = implementationUrl(className);
    if (url.isEmpty())
        return QStringLiteral("%1 is not a dialog of QtQuick.Dialogs").arg(className);
    // Compiles without creating an object. Loading has to finish here: a component still loading
    // has no error text yet, and the empty string returned would count as success.
    QQmlComponent component(&engine, QUrl(url), QQmlComponent::PreferSynchronous);
    return component.isReady() ? QString() : component.errorString().trimmed();
}

bool DialogPresenter::open(QObject* dialog)
{
    if (!dialog)
        return false;
    const QString className = QString::fromLatin1(dialog->metaObject()->className());
    auto known = m_errors.find(className);
    if (known == m_errors.end()) {
        QQmlEngine* engine = qmlEngine(dialog);
        known = m_errors.insert(className, engine ? implementationErrors(*engine, className)
                                                  : QStringLiteral("the dialog has no QML engine"));
    }
    if (known->isEmpty()) {
        // Called by name through the meta-object, since the dialog is only known as a QObject
        // here.
        QMetaObject::invokeMethod(dialog, "open");
        return true;
    }
    // The log gets the technical reason, the user a general sentence.
    qWarning().noquote() << "A dialog cannot be shown:" << *known;
    const QString text = QString::fromStdString(foundation::localized(
        "dialog.unavailable", "This window cannot be shown: a part of Qt it needs is not installed on this computer."));
    // Set before the rejection, so that a handler run by it can already read the problem. A second
    // failure with the same text emits nothing while the first is still uncleared.
    if (m_problem != text) {
        m_problem = text;
        emit problemChanged();
    }
    // Rejected as if cancelled: whoever waits for the dialog is told.
    QMetaObject::invokeMethod(dialog, "reject");
    return false;
}

void DialogPresenter::clearProblem()
{
    if (m_problem.isEmpty())
        return;
    m_problem.clear();
    emit problemChanged();
}

}  // namespace quillo::design
