/*
 * Backs the editor's rename alert and its delete question. Both read the document's name through
 * the shared EditorModel and pass its name change on as their own signal; renaming then runs as a
 * coroutine in a task scope, while deleting calls the function handed in. The model is held by
 * reference and must outlive both objects.
 */
#include "quillo/editor/EditorScreenQuestions.h"

#include "quillo/design/QtStrings.h"
#include "quillo/editor/EditorModel.h"

#include "platform/foundation/Localized.h"

#include <algorithm>

namespace quillo::editor {

using concurrency::Task;
using foundation::localizedFormat;

namespace {

// Spaces and tabs only: a line break is part of the name the user typed.
bool isBlank(const QString& text)
{
    // An empty text passes as well, since there is no character to fail the test.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

EditorRename::EditorRename(EditorModel& model, Renamed renamed, QObject* parent)
    : QObject(parent), m_model(model), m_renamed(std::move(renamed))
{
    connect(&model, &EditorModel::nameChanged, this, &EditorRename::accessibleNameChanged);
}

// Running commits are cancelled while the callback and the text they use still exist.
EditorRename::~EditorRename() { m_tasks.cancelAll(); }

void EditorRename::setShown(bool shown)
{
    // Without this test, a write of the same value would signal again and could send a two-way
    // binding round in circles.
    if (m_isShown == shown)
        return;
    m_isShown = shown;
    emit isShownChanged();
}

void EditorRename::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

QString EditorRename::accessibleName() const
{
    return design::toQString(localizedFormat("Rename %@", "Rename %@", m_model.session().name()));
}

void EditorRename::begin()
{
    // The text is filled in before the alert appears, so it opens on the current name and not on
    // what was typed last time.
    setText(m_model.name());
    setShown(true);
}

void EditorRename::commit()
{
    // Hides the alert without waiting for the rename; the typed text stays in m_text for the task
    // to read.
    setShown(false);
    m_tasks.spawn(commitTask());
}

Task<void> EditorRename::commitTask()
{
    const QString typed = m_text;
    if (isBlank(typed))
        co_return;
    co_await m_model.session().document().rename(typed.toStdString());
    // Reached only once the rename has finished without throwing. An empty function must be
    // skipped, as calling it would throw.
    if (m_renamed)
        co_await m_renamed();
}

EditorDeleteQuestion::EditorDeleteQuestion(EditorModel& model, std::function<void()> deleteDocument,
                                           QObject* parent)
    : QObject(parent), m_model(model), m_deleteDocument(std::move(deleteDocument))
{
    connect(&model, &EditorModel::nameChanged, this, &EditorDeleteQuestion::questionChanged);
}

QString EditorDeleteQuestion::question() const
{
    return design::toQString(localizedFormat("editor.delete.question", "Delete “%@”?", m_model.session().name()));
}

void EditorDeleteQuestion::setAsked(bool asked)
{
    if (m_isAsked == asked)
        return;
    m_isAsked = asked;
    emit isAskedChanged();
}

void EditorDeleteQuestion::confirm()
{
    if (!m_isAsked)
        return;
    // The flag falls before the callback runs, so a second confirm, even one made from inside it,
    // returns at the test above. Nothing of this object is touched after the callback.
    setAsked(false);
    if (m_deleteDocument)
        m_deleteDocument();
}

}  // namespace quillo::editor
