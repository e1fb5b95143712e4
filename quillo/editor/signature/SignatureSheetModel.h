#pragma once

#include "quillo/editor/signature/SignatureTypes.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::record {
class RecordEvent;
}
namespace quillo::storage {
class SignatureStore;
}

namespace quillo::signature {

class InkDrawingState;
class SavedSignatureList;

enum class SignatureHaptic { success, selection };

// What the sheet works with; everything but the store has a default.
struct SignatureSheetServices {
    storage::SignatureStore& store;
    // Where "haptics.enabled" is read; none: the standard user defaults.
    const foundation::UserDefaults* defaults = nullptr;
    // Notes a usage event without waiting; none: AchievementStore::post.
    std::function<void(record::RecordEvent)> note = {};
    // Plays feedback; none plays nothing (this desktop has no haptic engine).
    std::function<void(SignatureHaptic)> haptics = {};
    // Lifts the ink off a photo's bytes, on a pool thread; none: liftSignature.
    std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>, const graphics::Color&)> lift = {};
};

// The state of one presentation of the signature sheet and what its buttons
// do. A signature is made by drawing, by typing a name set in a script face
// or by lifting the ink off a photo, or taken again from the saved strip; it
// leaves as PNG bytes through `done`, and Cancel sends `cancelled`. The owner
// closes the sheet on either signal; the model never closes anything itself.
// Every mode keeps its work while another is shown, and the current mode's
// alone is used. Main thread only.
class SignatureSheetModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    // Each: mode, name (its raw value), title, symbol.
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
    Q_PROPERTY(bool typedIsArabic READ typedIsArabic NOTIFY typedChanged)
    Q_PROPERTY(QString script READ script WRITE setScript NOTIFY scriptChanged)
    Q_PROPERTY(QVariantMap scriptFace READ scriptFace NOTIFY scriptFaceChanged)
    Q_PROPERTY(QVariantList scriptFonts READ scriptFonts NOTIFY scriptFontsChanged)
    Q_PROPERTY(QStringList inks READ inks CONSTANT)
    Q_PROPERTY(int inkIndex READ inkIndex NOTIFY inkChanged)
    Q_PROPERTY(QString inkColor READ inkColor NOTIFY inkChanged)
    Q_PROPERTY(bool keepsIt READ keepsIt WRITE setKeepsIt NOTIFY keepsItChanged)
    Q_PROPERTY(QObject* saved READ savedObject CONSTANT)
    Q_PROPERTY(QObject* drawing READ drawingObject CONSTANT)
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY strokeCountChanged)
    Q_PROPERTY(bool isLifting READ isLifting NOTIFY isLiftingChanged)
    Q_PROPERTY(bool hasLifted READ hasLifted NOTIFY liftedChanged)
    // The lifted ink for SignatureCards.liftedSource(liftedKey, liftedVersion).
    Q_PROPERTY(QString liftedKey READ liftedKey CONSTANT)
    Q_PROPERTY(int liftedVersion READ liftedVersion NOTIFY liftedChanged)
    Q_PROPERTY(bool hasSignature READ hasSignature NOTIFY hasSignatureChanged)
    Q_PROPERTY(QUrl picturesFolder READ picturesFolder CONSTANT)

public:
    // How the signature is made: the cases of `SignatureMode`, in its order.
    enum class Mode { Draw, Type, Photo };
    Q_ENUM(Mode)

    explicit SignatureSheetModel(SignatureSheetServices services, QObject* parent = nullptr);
    ~SignatureSheetModel() override;

    Mode mode() const { return static_cast<Mode>(m_mode); }
    SignatureMode signatureMode() const { return m_mode; }
    void setMode(Mode mode) { setMode(static_cast<SignatureMode>(mode)); }
    void setMode(SignatureMode mode);
    QVariantList modes() const;

    QString typed() const { return m_typed; }
    void setTyped(const QString& typed);
    bool typedIsArabic() const { return m_typedIsArabic; }

    QString script() const;
    ScriptFont scriptFont() const { return m_script; }
    void setScript(const QString& raw);
    void setScript(ScriptFont font);
    // The chosen face as the preview sets it: family (empty when the face is
    // missing or the name is Arabic, for the system face), weight, italic.
    QVariantMap scriptFace() const;
    // One entry per installed script face: name, family, weight, italic.
    QVariantList scriptFonts() const { return m_scriptFonts; }
    // Asks fontconfig again; the chips call it each time they are built.
    Q_INVOKABLE void refreshScriptFonts();

    QStringList inks() const;
    int inkIndex() const { return m_inkIndex; }
    QString inkColor() const;
    const graphics::Color& ink() const;
    // The ink for every route from now on; in photo mode with a chosen photo
    // its ink is lifted again in the new colour.
    Q_INVOKABLE void selectInk(int index);

    bool keepsIt() const { return m_keepsIt; }
    void setKeepsIt(bool keepsIt);

    SavedSignatureList& saved() const { return *m_saved; }
    QObject* savedObject() const;
    InkDrawingState& drawing() const { return *m_drawing; }
    QObject* drawingObject() const;
    int strokeCount() const;
    Q_INVOKABLE void undoLastStroke();
    Q_INVOKABLE void clearDrawing();

    bool isLifting() const { return m_isLifting; }
    bool hasLifted() const { return m_lifted.has_value(); }
    QString liftedKey() const;
    int liftedVersion() const { return m_liftedVersion; }
    const std::optional<std::vector<std::uint8_t>>& lifted() const { return m_lifted; }
    // Lifts the ink off the photo at `location` (a file URL or a path) away
    // from the main thread. The latest request wins: an earlier lift that ends
    // later changes nothing, and `isLifting` holds until the latest ends. A
    // file that cannot be read or is no picture leaves the lifted ink as it was.
    Q_INVOKABLE void choosePhoto(const QString& location);
    // Where the photo chooser opens: the user's Pictures folder.
    QUrl picturesFolder() const;
    void choosePhoto(const std::filesystem::path& file);

    bool hasSignature() const;
    // The current mode's signature image, or nothing.
    std::optional<std::vector<std::uint8_t>> renderedSignature() const;

    // "Use this signature": hands the rendered image over, saves it when
    // `keepsIt` is on, notes the usage event. Nothing happens without one.
    Q_INVOKABLE void useSignature();
    // A tap on a saved card: hands its stored bytes over unchanged and moves
    // it to the front of the strip for next time.
    Q_INVOKABLE void useSaved(const QString& id);
    // Removes a saved signature, then shows the strip as the store has it.
    Q_INVOKABLE void deleteSaved(const QString& id);
    // Fills the strip from the store; the view calls it when the sheet shows.
    Q_INVOKABLE void loadSaved();
    Q_INVOKABLE void cancel();

    // The strip as the store has it; the awaitable form of loadSaved().
    concurrency::Task<void> reloadSaved();
    // Tasks of this sheet that have not ended yet (loads, deletions, lifts).
    std::size_t runningTasks() const { return m_scope.runningCount(); }

signals:
    void modeChanged();
    void typedChanged();
    void scriptChanged();
    void scriptFaceChanged();
    void scriptFontsChanged();
    void inkChanged();
    void keepsItChanged();
    void strokeCountChanged();
    void isLiftingChanged();
    void liftedChanged();
    void hasSignatureChanged();
    // The signature chosen: PNG (or, for a photo without ink, the photo).
    void done(const QByteArray& data);
    void cancelled();

private:
    concurrency::Task<void> deleteAndReload(foundation::Uuid id);
    concurrency::Task<void> liftFrom(std::filesystem::path file, graphics::Color ink, std::uint64_t request);
    void startLift();
    void setLifting(bool lifting);
    void setLifted(std::vector<std::uint8_t> png);
    void play(SignatureHaptic haptic) const;
    void note() const;
    void updateHasSignature();

    SignatureSheetServices m_services;
    SignatureMode m_mode = SignatureMode::draw;
    QString m_typed;
    bool m_typedIsArabic = false;
    ScriptFont m_script = ScriptFont::dancingScript;
    QVariantList m_scriptFonts;
    int m_inkIndex = 0;
    bool m_keepsIt = true;
    SavedSignatureList* m_saved;
    InkDrawingState* m_drawing;
    std::optional<std::filesystem::path> m_photo;
    std::uint64_t m_liftRequest = 0;
    bool m_isLifting = false;
    std::optional<std::vector<std::uint8_t>> m_lifted;
    std::uint64_t m_liftedKey;
    int m_liftedVersion = 0;
    bool m_hasSignature = false;
    concurrency::TaskScope m_scope;
};

}  // namespace quillo::signature
