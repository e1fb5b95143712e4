/*
 * Puts FieldSettings behind Qt properties: getters turn its strings into QString, with plain
 * defaults while no model is set or no field is loaded, and edits of the copy pass through edit().
 * That helper compares the shown state before and after a change and emits changed() only if they
 * differ. The radio groups belong to the editor, so its pagesChanged signal is passed on as
 * changed() too. A model has to be set and load() called before the getters return a field's
 * values.
 */
#include "quillo/editor/FieldSettingsModel.h"

#include "quillo/design/QtStrings.h"

#include "quillo/editor/EditorModel.h"

namespace quillo::editor {

// Everything the sheet shows, to tell a real change.
struct FieldSettingsModel::Shown {
    // The defaulted operator== compares all members, so a new piece of shown state kept outside
    // the style has to be added here, or its changes go unsignalled.
    std::optional<pdf::FormFieldStyle> style;
    std::string newOption;
    std::vector<RadioGroup> groups;
    friend bool operator==(const Shown&, const Shown&) = default;
};

FieldSettingsModel::FieldSettingsModel(QObject* parent) : QObject(parent) { }
// Ends the forwarding while the members still exist; left to QObject's destructor, the connection
// would outlive m_settings.
FieldSettingsModel::~FieldSettingsModel() { disconnect(m_pagesConnection); }

void FieldSettingsModel::setModel(EditorModel* model)
{
    // Setting the same model again keeps the working copy and its uncommitted edits.
    if (model == m_model)
        return;
    // Otherwise the previous editor would go on triggering changed(). On the first call the
    // connection is empty and this has no effect.
    disconnect(m_pagesConnection);
    m_model = model;
    // The new copy is bound to the new session and holds no field until load().
    m_settings = model ? std::make_unique<FieldSettings>(model->session()) : nullptr;
    // The group list and its counts are read from the editor each time.
    if (model)
        m_pagesConnection = connect(model, &EditorModel::pagesChanged, this, &FieldSettingsModel::changed);
    emit modelChanged();
    emit changed();
}

FieldSettingsModel::Shown FieldSettingsModel::shown() const
{
    if (!m_settings)
        return {};
    return {m_settings->style(), m_settings->newOption(), m_settings->groups()};
}

// One call sends at most one signal from here, even if several parts change: addOption() alters
// both the options and the pending text. Writing back an unchanged value is silent, which keeps a
// two-way binding from looping. Each call costs two snapshots, and both read the groups from the
// session.
template <class Change>
void FieldSettingsModel::edit(Change change)
{
    if (!m_settings)
        return;
    // Has to be a copy taken first, because style() returns a reference into the settings about to
    // change.
    const Shown before = shown();
    change(*m_settings);
    if (shown() != before)
        emit changed();
}

// Checks the settings and then the optional, so getters may dereference style() once this holds.
bool FieldSettingsModel::isLoaded() const { return m_settings && m_settings->style(); }
QString FieldSettingsModel::title() const { return m_settings ? design::toQString(m_settings->title()) : QStringLiteral("Field"); }

QString FieldSettingsModel::shape() const
{
    return isLoaded() ? design::toQString(std::string(pdf::rawValue(m_settings->style()->shape))) : QString();
}

QString FieldSettingsModel::label() const { return isLoaded() ? design::toQString(m_settings->style()->label) : QString(); }
void FieldSettingsModel::setLabel(const QString& v)
{
    edit([&](FieldSettings& s) { s.setLabel(v.toStdString()); });
}
bool FieldSettingsModel::required() const { return isLoaded() && m_settings->style()->required; }
void FieldSettingsModel::setRequired(bool v)
{
    edit([&](FieldSettings& s) { s.setRequired(v); });
}
bool FieldSettingsModel::isRTL() const { return isLoaded() && m_settings->style()->isRTL; }
void FieldSettingsModel::setRTL(bool v)
{
    edit([&](FieldSettings& s) { s.setRTL(v); });
}
bool FieldSettingsModel::startsTicked() const { return m_settings && m_settings->startsTicked(); }
void FieldSettingsModel::setStartsTicked(bool v)
{
    edit([&](FieldSettings& s) { s.setStartsTicked(v); });
}
QString FieldSettingsModel::exportValue() const { return isLoaded() ? design::toQString(m_settings->style()->exportValue) : QString(); }
void FieldSettingsModel::setExportValue(const QString& v)
{
    edit([&](FieldSettings& s) { s.setExportValue(v.toStdString()); });
}
QString FieldSettingsModel::name() const { return isLoaded() ? design::toQString(m_settings->style()->name) : QString(); }
void FieldSettingsModel::setName(const QString& v)
{
    edit([&](FieldSettings& s) { s.setName(v.toStdString()); });
}

// Rebuilt on each read in stored order, so a position in it is the index removeOption() takes.
QStringList FieldSettingsModel::options() const
{
    QStringList out;
    if (isLoaded())
        for (const auto& option : m_settings->style()->options)
            out.append(design::toQString(option));
    return out;
}

// Needs settings but no loaded field, since the pending text is kept beside the style.
QString FieldSettingsModel::newOption() const { return m_settings ? design::toQString(m_settings->newOption()) : QString(); }
void FieldSettingsModel::setNewOption(const QString& v)
{
    edit([&](FieldSettings& s) { s.setNewOption(v.toStdString()); });
}
bool FieldSettingsModel::canAddOption() const { return m_settings && m_settings->canAddOption(); }

// No limit shows as empty text, which setMaxLength() reads back as no limit; a limit of 40 shows
// as "40".
QString FieldSettingsModel::maxLengthText() const
{
    return isLoaded() && m_settings->style()->maxLength ? QString::number(*m_settings->style()->maxLength) : QString();
}

bool FieldSettingsModel::showsGroupPicker() const { return m_settings && m_settings->showsGroupPicker(); }

QVariantList FieldSettingsModel::groups() const
{
    QVariantList out;
    // The name is the key to hand to chooseGroup(); the title is for display and falls back to the
    // name when the group has no label.
    if (m_settings)
        for (const auto& g : m_settings->groups())
            out.append(QVariantMap{{"name", design::toQString(g.name)}, {"title", design::toQString(g.label.empty() ? g.name : g.label)}});
    return out;
}

QString FieldSettingsModel::groupFooter() const { return m_settings ? design::toQString(m_settings->groupFooter()) : QString(); }
QString FieldSettingsModel::rtlFooter() const { return m_settings ? design::toQString(m_settings->rtlFooter()) : QString(); }
QString FieldSettingsModel::optionsFooter() const { return m_settings ? design::toQString(m_settings->optionsFooter()) : QString(); }

// Goes through edit() as well, so loading a field equal to the one shown sends nothing.
void FieldSettingsModel::load()
{
    edit([](FieldSettings& s) { s.load(); });
}
void FieldSettingsModel::nameFromLabel()
{
    edit([](FieldSettings& s) { s.nameFromLabel(); });
}
void FieldSettingsModel::chooseGroup(const QString& v)
{
    edit([&](FieldSettings& s) { s.chooseGroup(v.toStdString()); });
}
void FieldSettingsModel::startNewGroup()
{
    edit([](FieldSettings& s) { s.startNewGroup(); });
}
void FieldSettingsModel::addOption()
{
    edit([](FieldSettings& s) { s.addOption(); });
}
void FieldSettingsModel::removeOption(int index)
{
    // A negative index is stopped before the unsigned conversion would make it huge; one past the
    // end is dropped by FieldSettings.
    if (index >= 0)
        edit([&](FieldSettings& s) { s.removeOption(static_cast<std::size_t>(index)); });
}
void FieldSettingsModel::setMaxLength(const QString& v)
{
    edit([&](FieldSettings& s) { s.setMaxLength(v.toStdString()); });
}
// The copy itself may change here, for instance a radio's blank export value turning into
// "option_1", and the sheet is then told.
void FieldSettingsModel::commit()
{
    edit([](FieldSettings& s) { s.commit(); });
}

// Acts on the editor's selection directly and leaves the working copy as it is until the next
// load().
void FieldSettingsModel::deleteField()
{
    if (m_model)
        m_model->selected()->remove();
}

}  // namespace quillo::editor
