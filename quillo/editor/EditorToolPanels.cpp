#include "quillo/editor/EditorToolPanels.h"

#include "quillo/editor/EditorBars.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/EditorScreenBars.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/storage/SignatureStore.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"

#include <algorithm>

namespace quillo::editor {

using concurrency::Task;
using foundation::localized;

namespace {

// What a picked picture is placed as. A picture item covers at most a page:
// a grey or colour JPEG within that keeps its own bytes (the PDF takes them
// as they are, so the saved file grows by the photo and no more); a larger
// one, or another kind of picture, is decoded reduced to what a page shows
// (a JPEG scales as it decodes) and encoded once, a photo as JPEG. Null when
// the data is no picture that decodes.
std::optional<std::vector<std::uint8_t>> placedPicture(std::vector<std::uint8_t> bytes)
{
    constexpr imaging::DecodeLimits kPlaced{.maxPixels = 16'000'000, .maxSide = 8'000, .reduce = true};
    const auto info = imaging::probe(bytes);
    if (!info)
        return std::nullopt;
    const bool jpeg = info->format == imaging::ImageFormat::jpeg;
    const bool keepsBytes = jpeg && (info->components == 1 || info->components == 3)
                            && std::uint64_t(info->width) * std::uint64_t(info->height) <= kPlaced.maxPixels
                            && std::max(info->width, info->height) <= kPlaced.maxSide;
    if (keepsBytes) {
        // Read through at an eighth of its size: kept bytes must decode too.
        constexpr imaging::DecodeLimits kCheck{.maxPixels = 1'000'000, .maxSide = 1'000, .reduce = true};
        if (!imaging::decode(bytes, kCheck))
            return std::nullopt;
        return bytes;
    }
    const auto picture = imaging::decode(bytes, kPlaced);
    if (!picture)
        return std::nullopt;
    return jpeg ? imaging::encodeJPEG(*picture, 0.9) : imaging::encodePNG(*picture);
}

}  // namespace

EditorToolPanels::EditorToolPanels(EditorModel& model, Services services, ChangeDocument changeDocument,
                                   QObject* parent)
    : QObject(parent), m_model(model), m_services(services), m_changeDocument(std::move(changeDocument))
{
    m_lastCover = cover();
}

EditorToolPanels::~EditorToolPanels() { m_tasks.cancelAll(); }

EditorSession& EditorToolPanels::session() const { return m_model.session(); }

EditorToolPanels::Cover EditorToolPanels::cover() const
{
    switch (session().openPanel().value_or(EditorPanel::shapes)) {
    case EditorPanel::signature: return Cover::Signature;
    case EditorPanel::paperSize: return Cover::PaperSize;
    case EditorPanel::shapes:
    case EditorPanel::fields:
    case EditorPanel::forms: break;
    }
    return Cover::NoCover;
}

bool EditorToolPanels::follow()
{
    const Cover now = cover();
    const bool changed = now != m_lastCover;
    m_lastCover = now;
    followCover();
    return changed;
}

// The signature cover gets a fresh sheet each time it opens; its answer is
// placeSignature's.
void EditorToolPanels::followCover()
{
    const bool signing = m_lastCover == Cover::Signature;
    if (signing == (m_signatureSheet != nullptr))
        return;
    if (!signing) {
        m_signatureSheet->disconnect(this);
        m_endedSignatureSheet = std::move(m_signatureSheet);
        return;
    }
    m_endedSignatureSheet.reset();
    auto& store = m_services.signatures ? *m_services.signatures : storage::SignatureStore::shared();
    m_signatureSheet = std::make_unique<signature::SignatureSheetModel>(signature::SignatureSheetServices{store});
    // Queued: the sheet closes once the tap that answered has been handled
    // in full, so no part of that tap reaches the page as the placing tap.
    connect(m_signatureSheet.get(), &signature::SignatureSheetModel::done, this,
            [this](const QByteArray& png) { placeSignature(png); }, Qt::QueuedConnection);
    connect(m_signatureSheet.get(), &signature::SignatureSheetModel::cancelled, this,
            [this] { placeSignature(QByteArray()); }, Qt::QueuedConnection);
}

void EditorToolPanels::arm(OverlayItem::Kind kind, graphics::Size size, std::string hint, bool beginsEditing)
{
    EditorSession& s = session();
    s.setPendingKind(std::move(kind));
    s.setPendingSize(size);
    s.setPendingRotation(0);
    s.setPendingHint(std::move(hint));
    s.setPendingBeginsEditing(beginsEditing);
    s.setSelection(std::nullopt);
    s.setEditingTextID(std::nullopt);
}

void EditorToolPanels::armTextPlacement()
{
    OverlayItem::TextStyle style;
    style.relativeSize = 0.045;
    style.colorHex = 0x111111;
    style.opacity = 1;
    style.isBold = true;
    arm(OverlayItem::Text{style}, {0.5, 0.08}, localized("editor.hint.textPlace", "Tap the page to place the text."),
        true);
}

void EditorToolPanels::armBlurPlacement()
{
    arm(OverlayItem::Blur{0.08}, {0.5, 0.12}, localized("editor.hint.blurPlace", "Tap what you want blurred."), false);
}

void EditorToolPanels::cancelPlacement()
{
    session().setPendingKind(std::nullopt);
    session().setPendingHint(std::nullopt);
}

void EditorToolPanels::placeSignature(const QByteArray& png)
{
    session().setOpenPanel(std::nullopt);
    if (png.isEmpty())
        return;
    std::vector<std::uint8_t> data(png.begin(), png.end());
    arm(OverlayItem::Image{OverlayItem::ImagePayload(std::move(data), false)}, {0.42, 0.16},
        localized("editor.hint.signaturePlace", "Tap where the signature goes."), false);
}

void EditorToolPanels::closePanel()
{
    if (session().openPanel())
        session().setOpenPanel(std::nullopt);
}

void EditorToolPanels::armShape(const QString& form, bool filled)
{
    const auto value = OverlayItem::ShapeStyle::formFromRawValue(form.toStdString());
    if (!value)
        return;
    closePanel();
    arm(OverlayItem::Shape{EditorBars::pickedShape(*value, filled)}, kArmedShapeSize, shapeHint(*value), false);
}

void EditorToolPanels::armFormMark(int index)
{
    auto marks = formMarks();
    if (index < 0 || index >= static_cast<int>(marks.size()))
        return;
    auto& mark = marks[static_cast<std::size_t>(index)];
    closePanel();
    auto hint = formMarkHint(mark);
    arm(std::move(mark.kind), mark.size, std::move(hint), false);
}

void EditorToolPanels::placeField(const QString& shape)
{
    closePanel();
    m_model.placing()->startField(shape);
}

void EditorToolPanels::detectBlanks()
{
    closePanel();
    // The page is read when the detection starts, not when it was asked for.
    QMetaObject::invokeMethod(this, [this] { m_model.detectFields(m_model.visiblePage()); }, Qt::QueuedConnection);
}

void EditorToolPanels::closeToolPanel()
{
    if (cover() != Cover::NoCover)
        session().setOpenPanel(std::nullopt);
}

void EditorToolPanels::submitPaperSize(const QString& paper, const QString& fit)
{
    session().setOpenPanel(std::nullopt);
    const auto size = pdf::paperSizeFromRawValue(paper.toStdString());
    const auto how = pdf::paperFitFromRawValue(fit.toStdString());
    if (!size || !how)
        return;
    m_changeDocument([size = *size, how = *how](EditorSession& s) { return s.document().changePaperSize(size, how); });
}

void EditorToolPanels::placePickedImage(const QStringList& localFiles)
{
    session().setShowsImagePicker(false);
    if (localFiles.isEmpty())
        return;
    m_tasks.spawn(placePickedImageTask(localFiles.front().toStdString()));
}

Task<void> EditorToolPanels::placePickedImageTask(std::filesystem::path file)
{
    const std::uintmax_t limit = m_services.maxImageBytes;
    auto* main = concurrency::currentExecutor();
    // Read and checked away from the main thread: a photo is megabytes.
    co_await concurrency::on(concurrency::ThreadPool::shared());
    std::optional<std::vector<std::uint8_t>> picture;
    if (auto bytes = imaging::readFile(file, limit))
        picture = placedPicture(std::move(*bytes));
    co_await concurrency::on(*main);
    if (!picture)
        co_return;  // not a picture: nothing is armed, and nothing is said
    arm(OverlayItem::Image{OverlayItem::ImagePayload(std::move(*picture), false)}, {0.55, 0.55},
        localized("editor.hint.imagePlace", "Tap where the image goes."), false);
}

}  // namespace quillo::editor
