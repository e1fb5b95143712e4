#pragma once

#include "quillo/editor/signature/SignatureSheetModel.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "quillo/editor/EditorTypes.h"
#endif

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quillo::storage {
class SignatureStore;
}

namespace quillo::editor {

class EditorModel;
class EditorSession;

// The editor screen's tool panels and the placements they arm: the shapes,
// fields and forms bars' choices, the picked picture, the text and blur
// placements, and the two covers over the whole editor (the signature sheet,
// a fresh one each time it opens, and the paper sizes). An armed placement
// waits for a tap on a page. A constant part of DocumentEditorScreen
// (`screen.panels`); main thread only.
class EditorToolPanels final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the editor screen")
    Q_PROPERTY(Cover cover READ cover NOTIFY coverChanged)
    // The signature sheet of this visit of the cover, while it shows.
    Q_PROPERTY(quillo::signature::SignatureSheetModel* signatureSheet READ signatureSheet NOTIFY coverChanged)

public:
    // The cover over the whole editor: the signature sheet or the paper sizes.
    enum class Cover { NoCover, Signature, PaperSize };
    Q_ENUM(Cover)

    // Runs one whole-document change, unless one already runs (the screen's).
    using ChangeDocument = std::function<bool(std::function<concurrency::Task<void>(EditorSession&)>)>;

    struct Services {
        // The largest picked picture read.
        std::uintmax_t maxImageBytes = 0;
        // Where the signature sheet keeps signatures; none: the app's store.
        storage::SignatureStore* signatures = nullptr;
    };

    EditorToolPanels(EditorModel& model, Services services, ChangeDocument changeDocument, QObject* parent = nullptr);
    ~EditorToolPanels() override;

    Cover cover() const;
    signature::SignatureSheetModel* signatureSheet() const { return m_signatureSheet.get(); }
    // Takes the cover anew and gives the signature cover its sheet; true
    // when the cover changed, which the screen tells with its own changes.
    bool follow();
    std::size_t runningTasks() const { return m_tasks.runningCount(); }

    Q_INVOKABLE void armTextPlacement();
    Q_INVOKABLE void armBlurPlacement();
    Q_INVOKABLE void cancelPlacement();
    // The first picked picture, armed for placing.
    Q_INVOKABLE void placePickedImage(const QStringList& localFiles);
    concurrency::Task<void> placePickedImageTask(std::filesystem::path file);
    // The cover's binding set to none.
    Q_INVOKABLE void closeToolPanel();
    // The bars' panel hand-offs: a closed panel stays untold.
    Q_INVOKABLE void closePanel();
    // A shape chip or a forms-bar mark (by its place in formMarks()), armed for a tap on a page.
    Q_INVOKABLE void armShape(const QString& form, bool filled);
    Q_INVOKABLE void armFormMark(int index);
    Q_INVOKABLE void placeField(const QString& shape);
    // Finds the blanks of the page visible when the detection starts.
    Q_INVOKABLE void detectBlanks();
    // The signature sheet's answer: PNG data, or empty for Cancel.
    Q_INVOKABLE void placeSignature(const QByteArray& png);
    Q_INVOKABLE void submitPaperSize(const QString& paper, const QString& fit);

signals:
    void coverChanged();

private:
    EditorSession& session() const;
    void arm(OverlayItem::Kind kind, graphics::Size size, std::string hint, bool beginsEditing);
    void followCover();

    EditorModel& m_model;
    Services m_services;
    ChangeDocument m_changeDocument;
    Cover m_lastCover = Cover::NoCover;
    // The sheet of the cover's visit; an ended one is kept until the next
    // visit, never deleted inside the signal that ended it.
    std::unique_ptr<signature::SignatureSheetModel> m_signatureSheet;
    std::unique_ptr<signature::SignatureSheetModel> m_endedSignatureSheet;
    // Declared last: its tasks end before anything they use.
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::editor
