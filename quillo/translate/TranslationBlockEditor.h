#pragma once

#include <QObject>
#include <QString>

namespace quillo::translate {

class TranslateModel;

// The editor of one translated block over the translation screen: the block
// open, its source and translation as they stand, and the three ways out (a
// change of either text, the source left untranslated, or nothing). A
// constant part of DocumentTranslation (`translation.blockEditor`); main
// thread only.
class TranslationBlockEditor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY editingChanged)
    Q_PROPERTY(QString source READ source NOTIFY editingChanged)
    Q_PROPERTY(QString translation READ translation NOTIFY editingChanged)
    Q_PROPERTY(bool sourceIsRightToLeft READ sourceIsRightToLeft NOTIFY editingChanged)

public:
    explicit TranslationBlockEditor(TranslateModel& model, QObject* parent = nullptr);

    // A block is open and still among the model's blocks.
    bool isEditing() const;
    QString source() const;
    QString translation() const;
    bool sourceIsRightToLeft() const;

    // Opens the block of that id; an id of no block opens none.
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void close();
    // The texts as typed: a changed source is translated anew, a changed
    // translation kept as typed.
    Q_INVOKABLE void finish(const QString& sourceText, const QString& translationText);
    Q_INVOKABLE void leaveUntranslated();

signals:
    // The open block, or its texts, changed.
    void editingChanged();

private:
    TranslateModel& m_model;
};

}  // namespace quillo::translate
