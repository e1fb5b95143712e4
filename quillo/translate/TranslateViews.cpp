/*
 * Free functions with no state of their own stand between TranslateModel and the translation
 * screen. One group reads the model's getters, or a block, phase or language list, and works out
 * rows, texts, sizes and pictures; the other turns a choice, a finished edit or a held button into
 * calls on the model's setters. Where a decision has its own function, as with editorOutcome, the
 * acting function asks it first and then writes. pageImage and accessibilityLabel hand out a
 * pointer and a reference into what they were given, so their results must not outlive it.
 */
#include "quillo/translate/TranslateViews.h"

#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/translate/LiveTranslateViews.h"

#include <algorithm>

namespace quillo::translate {

std::vector<PickerRow> pickerRows(const std::vector<TranslationLanguage>& languages, std::string_view query,
                                  bool allowsAutomatic, const TranslationSource& selection,
                                  const std::optional<TranslationLanguage>& detected)
{
    std::vector<PickerRow> rows;
    if (allowsAutomatic)
        rows.push_back({true, {}, "Auto Detect",
                        detected ? "Reads as " + detected->name() : std::string("Work it out from the page"),
                        selection.isAutomatic()});
    // Rows are matched to the selection by code. An automatic selection has no fixed language, so
    // it marks none of these rows.
    for (const auto& language : filteredLanguages(languages, query, LanguageMatch::namesAndCode))
        rows.push_back({false, language.code, language.label(), {},
                        selection.fixed && selection.fixed->code == language.code});
    return rows;
}

void chooseLanguage(TranslateModel& model, bool pickingSource, const TranslationSource& choice)
{
    if (pickingSource)
        model.setSource(choice);
    else if (choice.fixed)
        model.setTarget(*choice.fixed);
}

// The same condition under which swapLanguages finds a page language; the two have to change
// together.
bool canSwap(const TranslateModel& model) { return model.source().fixed || model.detected(); }

void swapLanguages(TranslateModel& model)
{
    // Held by value because setSource below replaces the source this is read from. With an
    // automatic source detected as German and English as target, the result is a source fixed to
    // English and German as target, so the source is no longer automatic.
    const std::optional<TranslationLanguage> page = model.source().fixed ? model.source().fixed : model.detected();
    if (!page)
        return;
    const TranslationLanguage target = model.target();
    model.setSource(TranslationSource::fixedTo(target));
    model.setTarget(*page);
}

EditorOutcome editorOutcome(const pdf::TranslationBlock& block, std::string_view sourceText,
                            std::string_view translationText)
{
    // Tested first, so when both texts changed the typed translation is dropped: it belonged to
    // the old page text, which is about to be translated again.
    if (sourceText != block.sourceText)
        return EditorOutcome::correctSource;
    if (translationText != block.translatedText)
        return EditorOutcome::setTranslation;
    return EditorOutcome::nothing;
}

void finishEditing(TranslateModel& model, const pdf::TranslationBlock& block, std::string sourceText,
                   std::string translationText)
{
    // The outcome is settled before either string is moved from; only the text that won is handed
    // on.
    switch (editorOutcome(block, sourceText, translationText)) {
    case EditorOutcome::correctSource: model.correctSource(std::move(sourceText), block.id); break;
    case EditorOutcome::setTranslation: model.setTranslation(std::move(translationText), block.id); break;
    case EditorOutcome::nothing: break;
    }
}

bool sourceIsRightToLeft(std::string_view text) { return pdf::containsArabic(text); }

std::string shareText(const std::vector<TranslateModel::ReadingPair>& pairs)
{
    std::string text;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The blank line goes between translations only: none leads or trails, and an empty list
        // gives an empty string.
        if (i > 0)
            text += "\n\n";
        text += pairs[i].translation;
    }
    return text;
}

std::optional<std::string> statusCardText(const TranslatePhase& phase)
{
    using Kind = TranslatePhase::Kind;
    switch (phase.kind) {
    case Kind::reading: return "Reading the page…";
    case Kind::needsDownload: return "Getting the language ready…";
    case Kind::translating:
        // Also covers 0 of 0, so a run without blocks shows no card. The texts below name the
        // total, not the progress: 3 done of 12 reads "Translating 12 blocks…".
        if (phase.done >= phase.total)
            return std::nullopt;
        if (phase.total == 1)
            return "Translating 1 block…";
        return "Translating " + std::to_string(phase.total) + " blocks…";
    case Kind::idle:
    case Kind::ready:
    case Kind::failed: return std::nullopt;
    }
    // Every enumerator has returned by now; this keeps a value outside them from running off the
    // end.
    return std::nullopt;
}

bool showsFailureCard(const TranslatePhase& phase) { return phase.kind == TranslatePhase::Kind::failed; }

double pageAspect(const TranslateModel& model, int page)
{
    const auto found = model.pageAspects().find(page);
    return found == model.pageAspects().end() ? 1.414 : found->second;
}

const PageImage* pageImage(const TranslateModel& model, int page)
{
    // A missing preview falls through to the original, so the page has something to show until its
    // preview is stored. The pointer leads into the model's map and lasts only as long as that
    // entry.
    if (!model.showsSource())
        if (const auto found = model.previews().find(page); found != model.previews().end())
            return &found->second;
    const auto found = model.sources().find(page);
    return found == model.sources().end() ? nullptr : &found->second;
}

graphics::Rect blockHitArea(const graphics::Rect& frame, double width, double height)
{
    // The frame is in fractions of the page. On a 600 × 800 page, a frame at 0.1, 0.2 sized 0.02 ×
    // 0.01 lands at 60, 160 and would be 12 × 8, so it grows to 24 × 20, rightwards and downwards
    // only.
    return {width * frame.x, height * frame.y, std::max(width * frame.width, 24.0),
            std::max(height * frame.height, 20.0)};
}

const std::string& accessibilityLabel(const pdf::TranslationBlock& block)
{
    return block.translatedText.empty() ? block.sourceText : block.translatedText;
}

std::optional<std::string> pageCounterText(int visiblePage, int pageCount)
{
    if (pageCount < 2)
        return std::nullopt;
    // Pages are counted from 0 in the model and from 1 on screen.
    return "Page " + std::to_string(visiblePage + 1) + " of " + std::to_string(pageCount);
}

std::string translatedCountText(int count) { return std::to_string(count) + " translated"; }

bool canSave(const TranslateModel& model) { return model.translatedCount() >= 1 && !model.isExporting(); }

void holdMoved(TranslateModel& model)
{
    // Later moves of the same hold find the originals already showing and write nothing.
    if (!model.showsSource())
        model.setShowsSource(true);
}

void holdEnded(TranslateModel& model) { model.setShowsSource(false); }

}  // namespace quillo::translate
