#pragma once

#include "quillo/editor/EditorTypes.h"
#include "quillo/pdf/forms/FormFieldStyle.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::editor {

class EditorSession;

// The field settings sheet's working copy of the selected field: every row
// edits the copy, and only Done writes it back, as one "Edit field" step.
// Writes made while no field is loaded are dropped.
//
// Names the app makes up never join an unrelated field: a new group and a
// name that cleans to nothing take one above the highest number in use. A
// radio moved to another group (the Group picker, "Start a new group") moves
// alone; a radio whose name is edited takes its whole group along.
class FieldSettings {
public:
    explicit FieldSettings(EditorSession& session) : m_session(session) { }

    // Takes the selected field's style (none when the selection is not a field).
    void load();
    const std::optional<pdf::FormFieldStyle>& style() const { return m_style; }
    const std::string& originalName() const { return m_originalName; }

    void setLabel(std::string label);
    void setRequired(bool required);
    void setRTL(bool rtl);
    bool startsTicked() const;
    void setStartsTicked(bool ticked);
    void setExportValue(std::string value);
    // The name typed into the "Field name" row: a rename, which the group follows.
    void setName(std::string name);
    // The Group picker: the radio joins that group, alone.
    void chooseGroup(std::string name);
    // A fresh group of its own: "choice_" and one above the highest group number in use.
    void startNewGroup();
    // The label submitted: a name the app made up is replaced by one made from it.
    void nameFromLabel();

    const std::string& newOption() const { return m_newOption; }
    void setNewOption(std::string text) { m_newOption = std::move(text); }
    bool canAddOption() const;
    void addOption();
    void removeOption(std::size_t index);
    // The "Longest answer" text: a whole number of 1 or more, else no limit.
    void setMaxLength(std::string_view text);
    static std::optional<std::int64_t> maxLengthFrom(std::string_view text);

    // Done: the name cleaned (or made from the label), a blank export value
    // made "option_1", and the copy written back.
    void commit();

    // --- what the sheet shows ---

    std::string title() const;
    std::vector<RadioGroup> groups() const;
    bool showsGroupPicker() const;
    std::string groupFooter() const;
    std::string rtlFooter() const;
    std::string optionsFooter() const;

private:
    // The number a made-up name falls back to: one above both the other
    // fields' count and the highest number their made-up names carry.
    std::int64_t fallbackNumber() const;
    template <class Change>
    void edit(Change change);

    EditorSession& m_session;
    std::optional<pdf::FormFieldStyle> m_style;
    std::string m_originalName;
    std::string m_newOption;
    // Whether the radio left its group in this sheet (it then moves alone).
    bool m_leftGroup = false;
};

}  // namespace quillo::editor
