/*
 * Holds the state behind the signature sheet and turns it into image bytes, which leave through
 * the `done` signal. Strokes, typed name and lifted photo are kept side by side, and the current
 * mode decides which of them counts as the signature. A photo is read and lifted on the thread
 * pool, comes back to the main executor and is posted to the shared board, where the image
 * provider finds it. Work that ends by changing the model runs in `m_scope`; saving a signature or
 * marking one as used is detached onto the store's executor, so that it can outlast the sheet.
 */
#include "quillo/editor/signature/SignatureSheetModel.h"

#include "quillo/editor/signature/InkDrawingState.h"
#include "quillo/editor/signature/LiftedSignatureBoard.h"
#include "quillo/editor/signature/SavedSignatureList.h"
#include "quillo/editor/signature/SignatureRendering.h"

#include "platform/concurrency/Executor.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/SignatureStore.h"

#include <QStandardPaths>

namespace quillo::signature {

namespace {

// Padded with zeros to six hex digits: a value of 255 becomes "#0000ff", where "#ff" would not be
// a colour.
QString colorName(const graphics::Color& color)
{
    return QStringLiteral("#%1").arg(rgbValue(color), 6, 16, QLatin1Char('0'));
}

// Makes a deep copy, so the result does not depend on how long the vector lives.
QByteArray toByteArray(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

SignatureSheetModel::SignatureSheetModel(SignatureSheetServices services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_saved(new SavedSignatureList(this)),
      m_drawing(new InkDrawingState(this)),
      m_liftedKey(LiftedSignatureBoard::shared().newKey())
{
    // Fills in the services that are later called without a check. `haptics` and `defaults` may
    // stay empty, and play() tests for both.
    if (!m_services.note)
        m_services.note = [](record::RecordEvent event) { record::AchievementStore::post(std::move(event)); };
    if (!m_services.lift)
        m_services.lift = liftSignature;
    // Stroke changes are picked up from the drawing's own signal, so undo and clear below need not
    // announce anything themselves.
    connect(m_drawing, &InkDrawingState::drawingChanged, this, [this] {
        emit strokeCountChanged();
        updateHasSignature();
    });
    refreshScriptFonts();
}

// The board is shared and would otherwise keep this sheet's lifted picture after the sheet has
// gone.
SignatureSheetModel::~SignatureSheetModel() { LiftedSignatureBoard::shared().remove(m_liftedKey); }

QString SignatureSheetModel::liftedKey() const { return QString::number(m_liftedKey); }

// modes() hands QML the plain integers of SignatureMode, which must therefore agree with the Mode
// values QML sees.
static_assert(int(SignatureSheetModel::Mode::Draw) == int(SignatureMode::draw));
static_assert(int(SignatureSheetModel::Mode::Type) == int(SignatureMode::type));
static_assert(int(SignatureSheetModel::Mode::Photo) == int(SignatureMode::photo));

void SignatureSheetModel::setMode(SignatureMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
    // The content of the other modes stays, but the answer may change: with a name typed and
    // nothing drawn, going from type to draw turns it from true to false.
    updateHasSignature();
}

QVariantList SignatureSheetModel::modes() const
{
    QVariantList list;
    for (const auto mode : kAllModes)
        list.append(QVariantMap{{QStringLiteral("mode"), int(mode)},
                                {QStringLiteral("name"), QString::fromLatin1(rawValue(mode))},
                                {QStringLiteral("title"), QString::fromStdString(title(mode))},
                                {QStringLiteral("symbol"), QString::fromLatin1(symbol(mode))}});
    return list;
}

void SignatureSheetModel::setTyped(const QString& typed)
{
    if (m_typed == typed)
        return;
    const bool wasArabic = m_typedIsArabic;
    m_typed = typed;
    // Updated before either signal, so that a handler reading scriptFace() gets the face that fits
    // the new text. The face is announced only when the text gains its first Arabic letters or
    // loses its last.
    m_typedIsArabic = pdf::containsArabic(typed.toStdString());
    emit typedChanged();
    if (wasArabic != m_typedIsArabic)
        emit scriptFaceChanged();
    updateHasSignature();
}

QString SignatureSheetModel::script() const { return QString::fromLatin1(rawValue(m_script)); }

void SignatureSheetModel::setScript(const QString& raw)
{
    // An unknown name leaves the current script as it is.
    if (const auto font = scriptFontNamed(raw.toStdString()))
        setScript(*font);
}

void SignatureSheetModel::setScript(ScriptFont font)
{
    if (m_script == font)
        return;
    m_script = font;
    emit scriptChanged();
    emit scriptFaceChanged();
}

QVariantMap SignatureSheetModel::scriptFace() const
{
    // Only an installed face is named: Qt would otherwise substitute a face
    // of its own choosing, where the image falls back to the system face.
    const auto font = renderFont(m_script, kTypedPointSize, m_typedIsArabic);
    return {{QStringLiteral("family"), QString::fromStdString(font.family)},
            {QStringLiteral("weight"), font.weight},
            {QStringLiteral("italic"), font.italic}};
}

void SignatureSheetModel::refreshScriptFonts()
{
    QVariantList fonts;
    for (const auto font : availableScriptFonts()) {
        const auto f = face(font);
        fonts.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(rawValue(font))},
                                 {QStringLiteral("family"), QString::fromLatin1(f.family.data(), qsizetype(f.family.size()))},
                                 {QStringLiteral("weight"), f.weight},
                                 {QStringLiteral("italic"), f.italic}});
    }
    // An unchanged list emits nothing. When it did change, the current face is announced too,
    // because a face that has become available, or has gone, changes what scriptFace() resolves
    // to.
    if (fonts == m_scriptFonts)
        return;
    m_scriptFonts = std::move(fonts);
    emit scriptFontsChanged();
    emit scriptFaceChanged();
}

QStringList SignatureSheetModel::inks() const
{
    QStringList list;
    for (const auto& color : inkChoices())
        list.append(colorName(color));
    return list;
}

QString SignatureSheetModel::inkColor() const { return colorName(ink()); }

const graphics::Color& SignatureSheetModel::ink() const { return inkChoices()[static_cast<std::size_t>(m_inkIndex)]; }

void SignatureSheetModel::selectInk(int index)
{
    // Keeps the index inside the choices, which ink() relies on when it indexes without a check.
    if (index < 0 || index >= static_cast<int>(inkChoices().size()))
        return;
    if (index != m_inkIndex) {
        m_inkIndex = index;
        emit inkChanged();
    }
    // The ink is part of the lifted picture's pixels, so a choice made in photo mode needs a new
    // lift from the file. This stands outside the test above, so choosing the same ink again also
    // lifts again.
    if (m_mode == SignatureMode::photo && m_photo)
        startLift();
}

void SignatureSheetModel::setKeepsIt(bool keepsIt)
{
    if (m_keepsIt == keepsIt)
        return;
    m_keepsIt = keepsIt;
    emit keepsItChanged();
}

QObject* SignatureSheetModel::savedObject() const { return m_saved; }
QObject* SignatureSheetModel::drawingObject() const { return m_drawing; }
int SignatureSheetModel::strokeCount() const { return m_drawing->strokeCount(); }

void SignatureSheetModel::undoLastStroke() { m_drawing->undoLastStroke(); }
void SignatureSheetModel::clearDrawing() { m_drawing->clear(); }

void SignatureSheetModel::choosePhoto(const QString& location)
{
    const QUrl url(location);
    choosePhoto(std::filesystem::path((url.isLocalFile() ? url.toLocalFile() : location).toStdString()));
}

QUrl SignatureSheetModel::picturesFolder() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void SignatureSheetModel::choosePhoto(const std::filesystem::path& file)
{
    m_photo = file;
    startLift();
}

// Needs `m_photo` to be set, as both callers make sure. Each start takes the next request number,
// which makes the results of earlier lifts stale.
void SignatureSheetModel::startLift()
{
    setLifting(true);
    m_scope.spawn(liftFrom(*m_photo, ink(), ++m_liftRequest), &concurrency::MainExecutor::shared());
}

// Takes its arguments by value, because the task outlives the call that starts it. If photo A is
// request 1 and B is chosen before A is done, A returns to find the counter at 2 and leaves both
// the picture and the lifting flag to B.
concurrency::Task<void> SignatureSheetModel::liftFrom(std::filesystem::path file, graphics::Color color,
                                                      std::uint64_t request)
{
    // Reading and lifting a photo of many megapixels takes long enough to
    // drop frames: both run on the pool, and only the result comes back.
    auto lift = m_services.lift;
    // From here until the return to the main executor no member is touched: the lift function was
    // copied above, and the file and colour are the task's own.
    co_await concurrency::on(concurrency::ThreadPool::shared());
    std::optional<std::vector<std::uint8_t>> result;
    if (const auto bytes = readPhoto(file))
        result = lift(*bytes, color);
    co_await concurrency::on(concurrency::MainExecutor::shared());
    // A later request owns the pane: this one's result is stale.
    if (request != m_liftRequest)
        co_return;
    // When the file could not be read or the lift gave nothing, the previous picture stays and
    // only the lifting state ends.
    if (result)
        setLifted(std::move(*result));
    setLifting(false);
}

void SignatureSheetModel::setLifting(bool lifting)
{
    if (m_isLifting == lifting)
        return;
    m_isLifting = lifting;
    emit isLiftingChanged();
}

void SignatureSheetModel::setLifted(std::vector<std::uint8_t> png)
{
    // Identical bytes keep the version, and so the URL, and nothing is loaded again.
    if (m_lifted == png)
        return;
    m_lifted = std::move(png);
    // Posted before the version goes up and the signal is sent, since the signal may lead QML to
    // request the new URL at once. The board gets a copy of its own, which a reader can go on
    // holding when a later lift replaces it.
    LiftedSignatureBoard::shared().post(m_liftedKey, std::make_shared<const std::vector<std::uint8_t>>(*m_lifted));
    ++m_liftedVersion;
    emit liftedChanged();
    updateHasSignature();
}

bool SignatureSheetModel::hasSignature() const
{
    switch (m_mode) {
    case SignatureMode::draw: return m_drawing->strokeCount() > 0;
    case SignatureMode::type: return !trimmedName(m_typed.toStdString()).empty();
    case SignatureMode::photo: return m_lifted.has_value();
    }
    return false;
}

// `m_hasSignature` is only the last value announced, kept so that the signal fires on a real
// change; hasSignature() works the answer out afresh.
void SignatureSheetModel::updateHasSignature()
{
    const bool has = hasSignature();
    if (has == m_hasSignature)
        return;
    m_hasSignature = has;
    emit hasSignatureChanged();
}

// Empty when the current mode has nothing to give or rendering fails. A photo is not rendered
// again: its lifted bytes already carry their ink.
std::optional<std::vector<std::uint8_t>> SignatureSheetModel::renderedSignature() const
{
    switch (m_mode) {
    case SignatureMode::draw: return renderDrawnSignature(m_drawing->drawing());
    case SignatureMode::type: return renderTypedSignature(m_typed.toStdString(), m_script, ink());
    case SignatureMode::photo: return m_lifted;
    }
    return std::nullopt;
}

void SignatureSheetModel::useSignature()
{
    auto data = renderedSignature();
    if (!data)
        return;
    if (m_keepsIt) {
        // Fire and forget: it runs on after the sheet has closed, and a
        // failure to keep it never holds the signature back.
        auto save = [](storage::SignatureStore& store, std::vector<std::uint8_t> png) -> concurrency::Task<void> {
            try {
                co_await store.save(std::move(png));
            } catch (const std::exception&) {
            }
        };
        // Started on the store's executor, so that the store waits for it
        // should it go before the save has run.
        concurrency::detach(save(m_services.store, *data), &m_services.store.executor());
    }
    note();
    play(SignatureHaptic::success);
    // Comes last, after the save has been started and the event noted, and no member is used after
    // it.
    emit done(toByteArray(*data));
}

void SignatureSheetModel::useSaved(const QString& id)
{
    const auto* signature = m_saved->find(id);
    if (!signature)
        return;
    // Copied out because `signature` points into the list, whose entries are replaced on a reload.
    // The stored bytes go out as they are, without rendering or a second save.
    const QByteArray data = toByteArray(signature->data);
    note();
    // Captures nothing and takes what it needs as parameters: those live in the coroutine's frame,
    // while captures would go with the lambda when this function returns and the task may still be
    // running.
    auto mark = [](storage::SignatureStore& store, foundation::Uuid uuid) -> concurrency::Task<void> {
        try {
            co_await store.markUsed(uuid);
        } catch (const std::exception&) {
        }
    };
    concurrency::detach(mark(m_services.store, signature->id), &m_services.store.executor());
    play(SignatureHaptic::selection);
    emit done(data);
}

void SignatureSheetModel::deleteSaved(const QString& id)
{
    const auto uuid = foundation::Uuid::parse(id.toStdString());
    if (!uuid)
        return;
    // Kept in the scope rather than detached, because the task goes on to reload this model's
    // list. Text that is not a UUID never gets this far.
    m_scope.spawn(deleteAndReload(*uuid), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> SignatureSheetModel::deleteAndReload(foundation::Uuid id)
{
    try {
        co_await m_services.store.deleteSignature(id);
    } catch (const std::exception&) {
        // Not reported: the reload shows the strip as the store has it.
    }
    co_await reloadSaved();
}

void SignatureSheetModel::loadSaved() { m_scope.spawn(reloadSaved(), &concurrency::MainExecutor::shared()); }

concurrency::Task<void> SignatureSheetModel::reloadSaved()
{
    auto signatures = co_await m_services.store.all();
    // The list feeds views, and Qt wants a model changed on the thread its views live on, so the
    // task returns to the main executor wherever the store resumed it.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    m_saved->assign(std::move(signatures));
}

void SignatureSheetModel::cancel() { emit cancelled(); }

void SignatureSheetModel::play(SignatureHaptic haptic) const
{
    // The setting is read at each call, from the given defaults if there are any, so a change
    // takes effect without a new model.
    const bool enabled = m_services.defaults ? navigation::HapticSettings::isEnabled(*m_services.defaults)
                                             : navigation::HapticSettings::isEnabled();
    if (enabled && m_services.haptics)
        m_services.haptics(haptic);
}

// Called without a test because the constructor has put a default in place of an empty `note`.
void SignatureSheetModel::note() const { m_services.note(record::RecordEvent::signed_()); }

}  // namespace quillo::signature
