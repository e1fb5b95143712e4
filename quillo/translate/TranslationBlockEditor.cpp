/*
 * Gives QML one block to edit while keeping no copy of it: the model's editing id says which block
 * is open, and each getter looks it up afresh. finish and leaveUntranslated pass their result to
 * the model first and close last, since closing clears that id.
 */
#include "quillo/translate/TranslationBlockEditor.h"

#include "quillo/design/QtStrings.h"
#include "quillo/translate/TranslateModel.h"
#include "quillo/translate/TranslateViews.h"

namespace quillo::translate {

namespace {

// Null when nothing is open or the id no longer matches a block. The pointer leads into the
// model's blocks, so it must not be kept across a change to them.
const pdf::TranslationBlock* openBlock(const TranslateModel& model)
{
    return model.editing() ? model.block(*model.editing()) : nullptr;
}

}  // namespace

TranslationBlockEditor::TranslationBlockEditor(TranslateModel& model, QObject* parent)
    : QObject(parent), m_model(model)
{
}

bool TranslationBlockEditor::isEditing() const { return openBlock(m_model) != nullptr; }

QString TranslationBlockEditor::source() const
{
    const auto* b = openBlock(m_model);
    return b ? design::toQString(b->sourceText) : QString();
}

QString TranslationBlockEditor::translation() const
{
    const auto* b = openBlock(m_model);
    return b ? design::toQString(b->translatedText) : QString();
}

bool TranslationBlockEditor::sourceIsRightToLeft() const
{
    const auto* b = openBlock(m_model);
    return b && translate::sourceIsRightToLeft(b->sourceText);
}

void TranslationBlockEditor::open(const QString& id) { m_model.setEditing(foundation::Uuid::parse(id.toStdString())); }

void TranslationBlockEditor::close() { m_model.setEditing(std::nullopt); }

void TranslationBlockEditor::finish(const QString& sourceText, const QString& translationText)
{
    if (const auto* b = openBlock(m_model)) {
        // Copied because the model may change its blocks while finishEditing still uses this one's
        // id.
        const pdf::TranslationBlock block = *b;
        translate::finishEditing(m_model, block, sourceText.toStdString(), translationText.toStdString());
    }
    close();
}

void TranslationBlockEditor::leaveUntranslated()
{
    if (m_model.editing())
        m_model.leaveUntranslated(*m_model.editing());
    close();
}

}  // namespace quillo::translate
