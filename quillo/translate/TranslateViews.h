#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/translate/TranslateModel.h"
#include "quillo/translate/TranslationLanguage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::translate {

// What the translation screen and its sheets show and do, worked out from
// the model so the views only lay it out.

// --- language picker ---

struct PickerRow {
    bool isAutomatic = false;
    std::string code;  // empty for the automatic row
    std::string title;
    std::string subtitle;  // empty: none
    bool isChosen = false;
    friend bool operator==(const PickerRow&, const PickerRow&) = default;
};
// The automatic row first when it is offered (it takes no part in the
// search), then a row per language whose name, own name or code
// contains the query (filteredLanguages).
std::vector<PickerRow> pickerRows(const std::vector<TranslationLanguage>& languages, std::string_view query,
                                  bool allowsAutomatic, const TranslationSource& selection,
                                  const std::optional<TranslationLanguage>& detected);

// The picker's answer: closes the sheet, then the source takes any choice and
// the target a fixed one; an automatic target changes nothing.
void chooseLanguage(TranslateModel& model, bool pickingSource, const TranslationSource& choice);
// The page language becomes the target and the target the page language;
// nothing without a page language (automatic, none recognised).
void swapLanguages(TranslateModel& model);
bool canSwap(const TranslateModel& model);

// --- block editor ---

enum class EditorOutcome { nothing, correctSource, setTranslation };
// Done: a changed page text wins over a changed translation; white space
// counts.
EditorOutcome editorOutcome(const pdf::TranslationBlock& block, std::string_view sourceText,
                            std::string_view translationText);
// Hands Done's outcome to the model.
void finishEditing(TranslateModel& model, const pdf::TranslationBlock& block, std::string sourceText,
                   std::string translationText);
// The page text is edited right to left when the block's own text holds
// Arabic; the translation follows the target language.
bool sourceIsRightToLeft(std::string_view text);

// --- reading sheet ---

// The translations, one paragraph each, without the page texts.
std::string shareText(const std::vector<TranslateModel::ReadingPair>& pairs);

// --- page area ---

// The status card's text for a phase; none where no status card shows.
std::optional<std::string> statusCardText(const TranslatePhase& phase);
bool showsFailureCard(const TranslatePhase& phase);
// The page's height over its width; 1.414 without an entry.
double pageAspect(const TranslateModel& model, int page);
// The picture a page shows: the preview unless the original is asked for,
// else the original; none while it is missing.
const PageImage* pageImage(const TranslateModel& model, int page);
// A block's tap target on a page drawn `width` × `height`: its frame, at
// least 24 × 20 points, from its top-left corner.
graphics::Rect blockHitArea(const graphics::Rect& frame, double width, double height);
// Announced by its translation, or its page text without one.
const std::string& accessibilityLabel(const pdf::TranslationBlock& block);

// --- screen ---

// "Page 2 of 5"; none for a document of one page.
std::optional<std::string> pageCounterText(int visiblePage, int pageCount);
std::string translatedCountText(int count);
bool canSave(const TranslateModel& model);
// The hold button: the originals while the finger is down, written once.
void holdMoved(TranslateModel& model);
void holdEnded(TranslateModel& model);

}  // namespace quillo::translate
