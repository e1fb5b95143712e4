/*
 * Edits one form field on a private copy: load() takes the selected field's style from the
 * session, the setters change the copy, and commit() cleans it and hands it back. The sheet's
 * texts are worked out from the copy, while the radio groups and free numbers are asked of the
 * session each time. Two members steer the write back: m_originalName, the name at load, and
 * m_leftGroup, whether the radio changed group since. Nothing here follows the selection, so
 * load() has to run again after it changes.
 */
#include "quillo/editor/FieldSettings.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Numbers.h"
#include "quillo/editor/EditorSession.h"

#include <algorithm>

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;
using Shape = pdf::FormFieldStyle::Shape;

namespace {

// Spaces and tabs at both ends; line breaks stay.
std::string_view trimmedBlanks(std::string_view text)
{
    // The returned view points into the caller's text and must not outlive it. For "  a b\t",
    // first is 2 and last is 4, so substr(2, 3) gives "a b".
    const auto first = text.find_first_not_of(" \t");
    // With nothing but blanks both searches give npos, and substr would throw on that start.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Starts over from the session: the pending option text and the group move are dropped too, since
// they belong to the field loaded before.
void FieldSettings::load()
{
    m_style = m_session.selectedFieldStyle();
    m_originalName = m_style ? m_style->name : std::string();
    m_newOption.clear();
    m_leftGroup = false;
}

// Runs the change on the copy, or not at all when none is loaded. It has finished when this
// returns, so callers may capture their arguments by reference.
template <class Change>
void FieldSettings::edit(Change change)
{
    if (m_style)
        change(*m_style);
}

void FieldSettings::setLabel(std::string label)
{
    edit([&](auto& s) { s.label = std::move(label); });
}

void FieldSettings::setRequired(bool required)
{
    edit([&](auto& s) { s.required = required; });
}

void FieldSettings::setRTL(bool rtl)
{
    edit([&](auto& s) { s.isRTL = rtl; });
}

// The state is kept in the default value: exactly "Yes" is ticked, anything else reads as
// unticked.
bool FieldSettings::startsTicked() const { return m_style && m_style->defaultValue == "Yes"; }

void FieldSettings::setStartsTicked(bool ticked)
{
    edit([&](auto& s) { s.defaultValue = ticked ? "Yes" : ""; });
}

void FieldSettings::setExportValue(std::string value)
{
    edit([&](auto& s) { s.exportValue = std::move(value); });
}

// Kept as typed, since cleaning waits for commit(). m_leftGroup is left alone, so a radio that
// already moved still goes by itself after a rename.
void FieldSettings::setName(std::string name)
{
    edit([&](auto& s) { s.name = std::move(name); });
}

void FieldSettings::chooseGroup(std::string name)
{
    if (!m_style)
        return;
    // Compared before name is moved from. Loaded in "size", choosing "color" sets the flag and
    // choosing "size" again clears it, as if the radio had never left.
    m_leftGroup = name != m_originalName;
    m_style->name = std::move(name);
}

void FieldSettings::startNewGroup()
{
    if (!m_style)
        return;
    m_style->name = "choice_" + std::to_string(m_session.nextGroupNumber());
    m_leftGroup = true;
}

std::int64_t FieldSettings::fallbackNumber() const { return m_session.nextFieldNumber(m_session.selection()); }

void FieldSettings::nameFromLabel()
{
    if (!m_style || m_style->label.empty())
        return;
    // The prefix alone decides: with the label "City", "field_3" is replaced and "town" stays.
    if (m_style->name.starts_with("field_") || m_style->name.starts_with("choice_"))
        m_style->name = pdf::FormFieldStyle::fieldName(m_style->label, fallbackNumber());
}

bool FieldSettings::canAddOption() const { return !trimmedBlanks(m_newOption).empty(); }

// The trimmed text is stored, so "  Red " adds "Red". Blank text leaves the list and the pending
// text as they are, and equal answers are not filtered out.
void FieldSettings::addOption()
{
    const std::string trimmed(trimmedBlanks(m_newOption));
    if (trimmed.empty())
        return;
    edit([&](auto& s) { s.options.push_back(trimmed); });
    m_newOption.clear();
}

// An index past the end is ignored, since erasing there would be undefined.
void FieldSettings::removeOption(std::size_t index)
{
    edit([&](auto& s) {
        if (index < s.options.size())
            s.options.erase(s.options.begin() + static_cast<std::ptrdiff_t>(index));
    });
}

std::optional<std::int64_t> FieldSettings::maxLengthFrom(std::string_view text)
{
    const auto value = foundation::decimalInteger(text);
    if (!value || *value < 1)
        return std::nullopt;  // empty, not a number, out of range, zero or negative: no limit
    return value;
}

// Text that gives no limit clears the one set before: "12" and then "0" ends with none.
void FieldSettings::setMaxLength(std::string_view text)
{
    edit([&](auto& s) { s.maxLength = maxLengthFrom(text); });
}

void FieldSettings::commit()
{
    if (!m_style)
        return;
    auto style = *m_style;
    // The label stands in only when the name is completely empty; a name of blanks is still used
    // as the source.
    const std::string source = style.name.empty() ? style.label : style.name;
    style.name = pdf::FormFieldStyle::fieldName(source, fallbackNumber());
    if (style.shape == Shape::radio && trimmedBlanks(style.exportValue).empty())
        style.exportValue = "option_1";
    // Stored before style is moved into the session, so the sheet shows the cleaned name and
    // export value.
    m_style = style;
    // A radio that left its group goes alone; a renamed one takes its group along.
    m_session.updateSelectedField(std::move(style),
                                  m_leftGroup ? std::nullopt : std::optional<std::string>(m_originalName));
}

std::string FieldSettings::title() const
{
    return m_style ? std::string(pdf::title(m_style->shape)) : localized("formBuilder.fieldTitleFallback", "Field");
}

std::vector<RadioGroup> FieldSettings::groups() const { return m_session.radioGroupNames(); }

// Hidden when there is nothing to switch to: no groups, or just the one the copy is in. If that
// single group is "color", startNewGroup() changes the copy's name and the picker appears.
bool FieldSettings::showsGroupPicker() const
{
    const auto all = groups();
    if (all.empty())
        return false;
    return !(all.size() == 1 && m_style && all.front().name == m_style->name);
}

std::string FieldSettings::groupFooter() const
{
    const auto all = groups();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const RadioGroup& g) { return m_style && g.name == m_style->name; });
    // A group started in this sheet is not in the session's list before commit(), so a missing
    // group reads as one option, the radio itself.
    if (found == all.end() || found->count == 1)
        return localized("formBuilder.footer.radioGroup.one",
                         "Options in the same group are alternatives: choosing one clears the others. This group has 1 "
                         "option.");
    return localizedFormat("formBuilder.footer.radioGroup.other",
                           "Options in the same group are alternatives: choosing one clears the others. This group has "
                           "%lld options.",
                           found->count);
}

std::string FieldSettings::rtlFooter() const
{
    return m_style && m_style->isRTL
        ? localized("Typing runs right to left, for Arabic.", "Typing runs right to left, for Arabic.")
        : localized("Turn this on for an Arabic field.", "Turn this on for an Arabic field.");
}

std::string FieldSettings::optionsFooter() const
{
    return m_style && !m_style->options.empty()
        ? localized("The first answer is what the menu starts on.", "The first answer is what the menu starts on.")
        : localized("A menu with no answers is an empty box. Add at least two.",
                    "A menu with no answers is an empty box. Add at least two.");
}

}  // namespace quillo::editor
