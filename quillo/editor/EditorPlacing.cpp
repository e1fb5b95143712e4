// Placing items, form fields and page text lines.

#include "quillo/editor/EditorSession.h"

#include "platform/foundation/Localized.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/text/PageTextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;
using foundation::Uuid;
using Shape = pdf::FormFieldStyle::Shape;

namespace {

// Sizes are fractions of the page's width and height. The square shapes are 0.028 by 0.02: on an
// A4 page of aspect 0.707 that width is 0.0198 page heights, so the box looks square. The flag
// itself only picks the hint's wording.
struct ArmedField {
    graphics::Size size;
    bool square;
};

ArmedField armed(Shape shape)
{
    switch (shape) {
    case Shape::text: return {{0.42, 0.035}, false};
    case Shape::multiline: return {{0.6, 0.11}, false};
    case Shape::checkbox: return {{0.028, 0.02}, true};
    case Shape::radio: return {{0.028, 0.02}, true};
    case Shape::dropdown: return {{0.34, 0.035}, false};
    case Shape::date: return {{0.42, 0.035}, false};
    case Shape::signature: return {{0.36, 0.07}, false};
    }
    return {{0.42, 0.035}, false};
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for most negative values,
    // which a plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The number in a default field name ("field_7", "choice_3"); none for any other name.
std::optional<std::int64_t> defaultNameNumber(std::string_view name)
{
    for (const std::string_view prefix : {std::string_view("field_"), std::string_view("choice_")}) {
        if (!name.starts_with(prefix))
            continue;
        const auto digits = name.substr(prefix.size());
        std::int64_t value = 0;
        // The whole rest must be a number: field_7 gives 7, while field_, field_7a, field_-3 and a
        // number too big for 64 bits give none.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty() && value >= 0)
            return value;
    }
    return std::nullopt;
}

OverlayItem newItem(OverlayItem::Kind kind, graphics::Point center, graphics::Size size, double rotation = 0)
{
    return {Uuid::random(), std::move(kind), center, size, rotation, false, false, std::nullopt};
}

// Spaces and tabs at both ends; line breaks are kept.
bool isBlankLine(std::string_view text)
{
    // An empty text counts as blank, but a line break alone does not.
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

// Only arms the field: its kind, size and hint wait in the pending state until placePending turns
// a tap into an item.
void EditorSession::startPlacingField(Shape shape)
{
    const auto fieldsNow = allFields();
    pdf::FormFieldStyle style(shape, nextFieldNumber(), false);
    if (shape == Shape::radio) {
        // A new radio button joins the group of the last radio in the list, taking its name and
        // label. With two members there already, its export value is option_3.
        const auto last = std::find_if(fieldsNow.rbegin(), fieldsNow.rend(),
                                       [](const pdf::PlacedFormField& f) { return f.style.shape == Shape::radio; });
        if (last != fieldsNow.rend()) {
            style.name = last->style.name;
            style.label = last->style.label;
            const auto members = std::count_if(fieldsNow.begin(), fieldsNow.end(), [&](const pdf::PlacedFormField& f) {
                return f.style.shape == Shape::radio && f.style.name == last->style.name;
            });
            style.exportValue = "option_" + std::to_string(members + 1);
        }
    }
    const auto [size, square] = armed(shape);
    setPendingKind(OverlayItem::Field{style});
    setPendingSize(size);
    setPendingRotation(0);
    const auto word = asciiLower(pdf::title(shape));
    setPendingHint(square ? localizedFormat("editor.field.hintSquare", "Tap the box on the form where the %@ goes.", word)
                          : localizedFormat("editor.field.hintGeneric", "Tap where the %@ field goes.", word));
    setPendingBeginsEditing(false);
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
}

// Takes the larger of the field count and the highest default number, plus one. Fields named Name,
// field_7 and choice_3 give 3 and 7, so the next is 8; three fields with names of their own give
// 4. The excluded item is left out of both figures.
std::int64_t EditorSession::nextFieldNumber(std::optional<Uuid> excluding) const
{
    std::int64_t count = 0, highest = 0;
    for (const auto& [page, list] : m_pages)
        for (const auto& item : list) {
            const auto* field = std::get_if<OverlayItem::Field>(&item.kind);
            if (!field || item.id == excluding)
                continue;
            ++count;
            if (const auto n = defaultNameNumber(field->style.name))
                highest = std::max(highest, *n);
        }
    return std::max(count, highest) + 1;
}

// Starts from the number of distinct radio groups, so two groups named choice_2 and Colour give 3.
// The prefix test is needed because defaultNameNumber also accepts field_ names.
std::int64_t EditorSession::nextGroupNumber() const
{
    auto highest = static_cast<std::int64_t>(radioGroupNames().size());
    for (const auto& field : allFields())
        if (field.style.name.starts_with("choice_"))
            if (const auto n = defaultNameNumber(field.style.name))
                highest = std::max(highest, *n);
    return highest + 1;
}

void EditorSession::placePending(std::int64_t page, graphics::Point at)
{
    if (!m_pendingKind)
        return;
    graphics::Size size = m_pendingSize;
    if (const auto* image = std::get_if<OverlayItem::Image>(&*m_pendingKind)) {
        const auto info = imaging::probe(image->payload.data());
        if (info && info->uprightHeight() > 0) {
            double ratio = static_cast<double>(info->uprightWidth()) / info->uprightHeight();
            // The floor also keeps an image of zero width from causing a division by zero below.
            if (ratio <= 0.05)
                ratio = 0.05;
            const auto found = m_aspects.find(page);
            const double a = found == m_aspects.end() ? fallbackAspect : found->second;
            // The pending size is a box the image is fitted into. Width and height are fractions
            // of different lengths, so the page's aspect enters: for a box of 0.5 by 0.3 on A4, a
            // ratio of 2 gives the height 0.5 × 0.707 / 2 = 0.177, which fits. A ratio of 0.5
            // would give 0.707, so the height stays 0.3 and the width becomes 0.212.
            if (m_pendingSize.width * a / ratio <= m_pendingSize.height)
                size = {m_pendingSize.width, m_pendingSize.width * a / ratio};
            else
                size = {m_pendingSize.height * ratio / a, m_pendingSize.height};
        }
    }
    // The centre stays 0.05 inside the page's edges, and far enough in that
    // an item that fits on the page ends at its edges, not past them.
    const auto clamp = [](double v, double extent) {
        // A width of 0.42 keeps the centre between 0.21 and 0.79, a small one between 0.05 and
        // 0.95. Past an extent of 1 the limits cross, which std::clamp does not allow, so the item
        // is centred.
        const double low = std::max(0.05, extent / 2), high = std::min(0.95, 1 - extent / 2);
        return low <= high ? std::clamp(v, low, high) : 0.5;
    };
    OverlayItem item = newItem(*m_pendingKind, {clamp(at.x, size.width), clamp(at.y, size.height)}, size,
                               m_pendingRotation);
    auto list = items(page);
    list.push_back(item);
    commit(std::move(list), page);
    setSelection(item.id);
    setSelectedPage(page);
    if (m_pendingBeginsEditing)
        setEditingTextID(item.id);
    setPendingKind(std::nullopt);
    setPendingHint(std::nullopt);
    play(EditorHaptic::selection);
}

std::vector<pdf::PlacedFormField> EditorSession::fields(const EditorPages& pages)
{
    std::vector<pdf::PlacedFormField> out;
    for (const auto& [page, list] : pages)
        for (const auto& item : list)
            if (const auto style = item.fieldStyle())
                out.push_back({page,
                               {item.center.x - item.size.width / 2, item.center.y - item.size.height / 2,
                                item.size.width, item.size.height},
                               *style});
    return out;
}

std::vector<pdf::PlacedFormField> EditorSession::allFields() const { return fields(m_pages); }

concurrency::Task<void> EditorSession::detectFields(std::int64_t page)
{
    if (!m_originalURL)
        co_return;
    setWorking(true);
    const auto candidates =
        co_await m_services.fieldDetector.detect(*m_originalURL, page, nextFieldNumber(), std::nullopt);
    if (!candidates.empty()) {
        // Read after the wait, so changes made to the page during detection are kept. All the
        // finds go in with one commit and so form one step.
        auto list = items(page);
        for (const auto& candidate : candidates)
            list.push_back(newItem(OverlayItem::Field{candidate.style},
                                   {candidate.frame.midX(), candidate.frame.midY()}, candidate.frame.size()));
        commit(std::move(list), page, localized("editor.undo.detectFields", "Detect fields"));
        setSelection(std::nullopt);
        const auto n = static_cast<std::int64_t>(candidates.size());
        setStatusMessage(n == 1 ? localized("editor.status.oneFieldAdded",
                                            "One field added. Check its label before you save.")
                                : localizedFormat("editor.status.fieldsAdded",
                                                  "%lld fields added. Check their labels before you save.", n));
        play(EditorHaptic::success);
    } else {
        setStatusMessage(localized("editor.status.noBlanksFound", "Nothing on this page looks like a blank to fill."));
    }
    setWorking(false);
}

void EditorSession::updateSelectedField(pdf::FormFieldStyle style, std::optional<std::string> previousName)
{
    if (!m_selection || !m_selectedPage)
        return;
    auto list = items(*m_selectedPage);
    const auto found = std::find_if(list.begin(), list.end(), [&](const OverlayItem& i) { return i.id == *m_selection; });
    if (found == list.end())
        return;
    found->kind = OverlayItem::Field{style};
    commit(std::move(list), *m_selectedPage, localized("editor.undo.editField", "Edit field"));
    if (!previousName || *previousName == style.name)
        return;
    // The rest of the group follows, inside the step just recorded.
    auto pages = m_pages;
    bool changed = false;
    // Renaming choice_1 to Colour takes along the other radio buttons named choice_1, on whichever
    // page, and gives them the new label too; their export values stay. The copy was taken after
    // the commit, so it already holds the edited field.
    for (auto& [page, entry] : pages) {
        auto renamed = entry.items();
        bool pageChanged = false;
        for (auto& item : renamed) {
            auto* field = std::get_if<OverlayItem::Field>(&item.kind);
            if (item.id == *m_selection || !field || field->style.shape != Shape::radio ||
                field->style.name != *previousName)
                continue;
            field->style.name = style.name;
            field->style.label = style.label;
            pageChanged = true;
        }
        if (pageChanged) {
            entry = ItemList(std::move(renamed));
            changed = true;
        }
    }
    if (changed)
        setPages(std::move(pages));
}

// Groups come in the order of their first member, whose label stands for the group: radios named
// A, B, A give A with 2 and B with 1.
std::vector<RadioGroup> EditorSession::radioGroupNames() const
{
    std::vector<RadioGroup> groups;
    for (const auto& field : allFields()) {
        if (field.style.shape != Shape::radio)
            continue;
        const auto found = std::find_if(groups.begin(), groups.end(),
                                        [&](const RadioGroup& g) { return g.name == field.style.name; });
        if (found == groups.end())
            groups.push_back({field.style.name, field.style.label, 1});
        else
            ++found->count;
    }
    return groups;
}

concurrency::Task<void> EditorSession::findTextLines()
{
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
    setPendingKind(std::nullopt);
    setPendingHint(std::nullopt);
    assign(m_isFindingText, true, EditorProperty::isFindingText);
    assign(m_isEditingPageText, true, EditorProperty::isEditingPageText);
    std::vector<pdf::FoundTextLine> lines;
    try {
        // Both flags are up before the wait. The catch lets the code below run after a
        // std::exception, so isFindingText is lowered again and an empty result leaves the mode.
        lines = co_await m_services.textLines.lines(documentURL(), m_visiblePage, std::nullopt);
    } catch (const std::exception&) {
        lines.clear();  // an unreadable page reads as a page without text
    }
    m_textLines = std::move(lines);
    notify(EditorProperty::textLines);
    assign(m_isFindingText, false, EditorProperty::isFindingText);
    if (m_textLines.empty()) {
        assign(m_isEditingPageText, false, EditorProperty::isEditingPageText);
        setStatusMessage(localized("editor.status.noTextFound", "No text found on this page to edit."));
    }
}

// Replaces the line with its own text, which gives an item that replaceTextLine selects, then
// opens that item for editing.
void EditorSession::editTextLine(const pdf::FoundTextLine& line)
{
    replaceTextLine(line, line.string);
    if (m_selection)
        setEditingTextID(m_selection);
}

void EditorSession::replaceTextLine(const pdf::FoundTextLine& line, const std::string& text)
{
    const std::int64_t page = m_visiblePage;
    const graphics::Point mid{line.rect.midX(), line.rect.midY()};
    // The page's own text is not changed: a rectangle in the background colour covers it and goes
    // into the list ahead of the new text. A line of 0.5 by 0.02 gets a cover of 0.52 by 0.026 and
    // a text box of 0.55 by 0.032, each side held to 1.
    auto list = items(page);
    list.push_back(newItem(OverlayItem::Shape{{OverlayItem::ShapeStyle::Form::rectangle, line.backgroundHex, 1, 0.006,
                                               true}},
                           mid, {std::min(line.rect.width * 1.04, 1.0), std::min(line.rect.height * 1.3, 1.0)}));
    std::optional<Uuid> textID;
    // Blank text leaves just the cover, so the line vanishes and the selection is not set.
    if (!isBlankLine(text)) {
        auto item = newItem(OverlayItem::Text{{text, line.relativeSize, line.colorHex, 1, false}}, mid,
                            {std::min(line.rect.width * 1.1, 1.0), std::min(line.rect.height * 1.6, 1.0)});
        textID = item.id;
        list.push_back(std::move(item));
    }
    commit(std::move(list), page);
    if (textID) {
        setSelection(textID);
        setSelectedPage(page);
    }
    const auto before = m_textLines.size();
    // The replaced line leaves the list so it cannot be picked from it again; views are told only
    // if it was there.
    std::erase_if(m_textLines, [&](const pdf::FoundTextLine& l) { return l.id == line.id; });
    if (m_textLines.size() != before)
        notify(EditorProperty::textLines);
    play(EditorHaptic::success);
}

// Items already placed stay; only the found lines and the mode go.
void EditorSession::endPageTextEditing()
{
    assign(m_isEditingPageText, false, EditorProperty::isEditingPageText);
    if (!m_textLines.empty()) {
        m_textLines.clear();
        notify(EditorProperty::textLines);
    }
}

}  // namespace quillo::editor
