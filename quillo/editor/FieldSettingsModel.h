/*
 * Declares the bridge between the settings sheet's view and its working copy. Every property but
 * model shares one notify signal, so a single emission makes the view read them all again. The
 * view sets model, calls load(), edits through the writable properties and the invokable actions,
 * and ends with commit() or deleteField(). Until commit() the edits stay in the copy.
 */
#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "quillo/editor/FieldSettings.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

namespace quillo::editor {

class EditorModel;

// The field settings sheet as its view binds to it: the working copy of the
// selected field (FieldSettings) and what each section shows. `changed` is
// sent only when something the sheet shows really changed.
class FieldSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillo::editor::EditorModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString shape READ shape NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY changed)
    Q_PROPERTY(bool isRTL READ isRTL WRITE setRTL NOTIFY changed)
    Q_PROPERTY(bool startsTicked READ startsTicked WRITE setStartsTicked NOTIFY changed)
    Q_PROPERTY(QString exportValue READ exportValue WRITE setExportValue NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(QString newOption READ newOption WRITE setNewOption NOTIFY changed)
    Q_PROPERTY(bool canAddOption READ canAddOption NOTIFY changed)
    Q_PROPERTY(QString maxLengthText READ maxLengthText NOTIFY changed)
    Q_PROPERTY(bool showsGroupPicker READ showsGroupPicker NOTIFY changed)
    // [{name, title}] in the editor's order.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QString groupFooter READ groupFooter NOTIFY changed)
    Q_PROPERTY(QString rtlFooter READ rtlFooter NOTIFY changed)
    Q_PROPERTY(QString optionsFooter READ optionsFooter NOTIFY changed)

public:
    explicit FieldSettingsModel(QObject* parent = nullptr);
    ~FieldSettingsModel() override;

    EditorModel* model() const { return m_model; }
    // A different model, or null, discards the working copy with its uncommitted edits; load()
    // fills the new one.
    void setModel(EditorModel* model);

    // False without a model, before load(), and when the selection was not a field; the field's
    // own getters then return empty or false.
    bool isLoaded() const;
    QString title() const;
    QString shape() const;
    QString label() const;
    void setLabel(const QString& label);
    bool required() const;
    void setRequired(bool required);
    bool isRTL() const;
    void setRTL(bool rtl);
    bool startsTicked() const;
    void setStartsTicked(bool ticked);
    QString exportValue() const;
    void setExportValue(const QString& value);
    QString name() const;
    void setName(const QString& name);
    QStringList options() const;
    QString newOption() const;
    void setNewOption(const QString& text);
    bool canAddOption() const;
    // Read-only as a property: new text comes in through setMaxLength(), so the view decides when
    // it is taken over.
    QString maxLengthText() const;
    bool showsGroupPicker() const;
    QVariantList groups() const;
    QString groupFooter() const;
    QString rtlFooter() const;
    QString optionsFooter() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void nameFromLabel();
    // Expects a group's name from the groups list, not its title.
    Q_INVOKABLE void chooseGroup(const QString& name);
    Q_INVOKABLE void startNewGroup();
    Q_INVOKABLE void addOption();
    // Indexes out of range, negative ones included, do nothing.
    Q_INVOKABLE void removeOption(int index);
    Q_INVOKABLE void setMaxLength(const QString& text);
    // Done: the copy written back as one step.
    Q_INVOKABLE void commit();
    Q_INVOKABLE void deleteField();

    // Null without a model; the pointer is good only until another model is set.
    const FieldSettings* settings() const { return m_settings.get(); }

signals:
    void modelChanged();
    // Also sent when the editor reports changed pages, whether or not the copy changed.
    void changed();

private:
    struct Shown;
    Shown shown() const;
    // Defined in the source file, so only code there can use it.
    template <class Change>
    void edit(Change change);

    // Not owned; QPointer turns null when the model is destroyed.
    QPointer<EditorModel> m_model;
    // Made anew by setModel(), and null when that was given no model, so uses check it first.
    std::unique_ptr<FieldSettings> m_settings;
    // Kept so the old editor can be disconnected when another model is set.
    QMetaObject::Connection m_pagesConnection;
};

}  // namespace quillo::editor
