#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#endif

#include <QObject>
#include <QString>

#include <functional>

namespace quillo::editor {

class EditorModel;

// The editor's rename alert: the name typed and its commit. A name of
// spaces and tabs alone changes nothing (a line break is part of the name
// typed). A constant part of DocumentEditorScreen (`screen.rename`); main
// thread only.
class EditorRename final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown WRITE setShown NOTIFY isShownChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY accessibleNameChanged)

public:
    // What follows a rename that took: the screen's hand-back of the document.
    using Renamed = std::function<concurrency::Task<void>()>;

    EditorRename(EditorModel& model, Renamed renamed, QObject* parent = nullptr);
    ~EditorRename() override;

    bool isShown() const { return m_isShown; }
    void setShown(bool shown);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QString accessibleName() const;
    std::size_t runningTasks() const { return m_tasks.runningCount(); }

    // The alert, with the document's name to change.
    Q_INVOKABLE void begin();
    Q_INVOKABLE void commit();
    concurrency::Task<void> commitTask();

signals:
    void isShownChanged();
    void textChanged();
    void accessibleNameChanged();

private:
    EditorModel& m_model;
    Renamed m_renamed;
    bool m_isShown = false;
    QString m_text;
    // Declared last: its tasks end before anything they use.
    concurrency::TaskScope m_tasks;
};

// The editor's question before it deletes the document. A constant part of
// DocumentEditorScreen (`screen.deletion`); main thread only.
class EditorDeleteQuestion final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAsked READ isAsked NOTIFY isAskedChanged)
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)

public:
    EditorDeleteQuestion(EditorModel& model, std::function<void()> deleteDocument, QObject* parent = nullptr);

    bool isAsked() const { return m_isAsked; }
    QString question() const;

    void ask() { setAsked(true); }
    // Deletes once for each time it was asked.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel() { setAsked(false); }

signals:
    void isAskedChanged();
    void questionChanged();

private:
    void setAsked(bool asked);

    EditorModel& m_model;
    std::function<void()> m_deleteDocument;
    bool m_isAsked = false;
};

}  // namespace quillo::editor
