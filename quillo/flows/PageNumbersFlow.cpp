/*
 * Holds the settings for page numbers and turns them, through config(), into what both the preview
 * and the saved copy are drawn from. The constructor gives the generic flow two callbacks, one for
 * the preview and one for the run, and each reads the settings when its task executes. A setter
 * ignores a value that is already set; otherwise it stores the value and calls changed(), which
 * tells the views and gives the flow a new preview key. The chip rows are built from the same
 * fields, so they follow the same signal.
 */
#include "quillo/flows/PageNumbersFlow.h"

#include "quillo/kit/FlowControls.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/flows/Previews.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"
#include "platform/graphics/Canvas.h"

#include "platform/foundation/Localized.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>

namespace quillo::flows {

namespace {

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty: an empty string is found at
// every position, and the loop would not end.
std::string replacingAll(std::string text, std::string_view what, std::string_view with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

// The services are copied into m_services first and moved into the flow last, so both have a
// usable set. The formats are looked up once, here; a later change of language does not reach
// m_formats.
PageNumbersFlow::PageNumbersFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(services),
      m_formats{foundation::localized("flow.pageNumbers.format.simple", "{n}"),
                foundation::localized("flow.pageNumbers.format.page", "Page {n}"),
                foundation::localized("flow.pageNumbers.format.ofTotal", "{n} of {total}"),
                foundation::localized("flow.pageNumbers.format.dashes", "- {n} -")}
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::pageNumbers;
    configuration.actionTitle = foundation::localized("flow.pageNumbers.actionTitle", "Add Numbers");
    configuration.makePreview = [this](storage::StoredDocument document) { return makePreview(std::move(document)); };
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return addNumbers(std::move(document), std::move(name));
    };
    configuration.savesResult = true;
    configuration.namesResult = true;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    // The flow already belongs to this object as its child, so QML must not take it over and
    // delete it.
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    // The first key comes from the default settings; later ones come from changed().
    m_flow->setPreviewKey(previewKey());
}

PageNumbersFlow::~PageNumbersFlow() = default;

pdf::PageNumberConfig PageNumbersFlow::config() const
{
    pdf::PageNumberConfig config;
    config.format = m_format;
    config.position = m_position;
    config.fontSize = m_size;
    config.isBold = m_bold;
    config.textColor = m_color;
    // White at 85 percent opacity. With the background off, the field keeps the default that
    // PageNumberConfig gives it.
    if (m_background)
        config.backgroundColor = graphics::Color{1, 1, 1, 0.85};
    config.horizontalMargin = kHorizontalMargin;
    config.verticalMargin = kVerticalMargin;
    config.startingNumber = 1;
    config.scope = pdf::PageScope::allPages();
    return config;
}

// Joins the settings a user can change, so that a change to one of them gives another key. The
// margins, the starting number and the scope are constants in config() and are left out. A new
// setting has to be added both here and in config(), or the key would stay the same when it
// changes.
std::string PageNumbersFlow::previewKey() const
{
    return m_format + "|" + std::string(pdf::rawValue(m_position)) + "|" + kit::previewNumber(m_size) + "|"
           + (m_bold ? "true" : "false") + "|" + kit::colorText(m_color) + "|" + (m_background ? "true" : "false");
}

// "{n} of {total}" becomes "3 of {total}" and then "3 of 12". The order of the two steps does not
// matter, as neither number contains a placeholder.
std::string PageNumbersFlow::sampleText(const std::string& format)
{
    return replacingAll(replacingAll(format, "{n}", "3"), "{total}", "12");
}

concurrency::Task<std::optional<QByteArray>> PageNumbersFlow::makePreview(storage::StoredDocument document)
{
    // Copied before the wait and captured by value: the drawing runs on the engine's executor,
    // while the setters may change the fields on the main thread.
    const pdf::PageNumberConfig numbers = config();
    pdf::PageDrawing draw = [numbers](graphics::Canvas& canvas, int ordinal, int total, graphics::Size size) {
        numbers.draw(ordinal, total, canvas, size);
    };
    auto file = kit::documentFile(m_services.store, document);
    co_return co_await stampedFirstPage(m_services.engine, std::move(file), kPreviewDPI, std::move(draw));
}

concurrency::Task<std::vector<std::filesystem::path>> PageNumbersFlow::addNumbers(storage::StoredDocument document,
                                                                                  std::string name)
{
    // The settings are read before the wait, so edits made while the engine writes do not reach
    // this copy. The flow expects a list of files; this tool gives it one.
    const auto file = co_await m_services.engine.addPageNumbers(kit::documentFile(m_services.store, document), config(),
                                                                std::nullopt, name);
    co_return std::vector<std::filesystem::path>{file};
}

// Call it after the field is stored, since previewKey() reads the fields.
void PageNumbersFlow::changed()
{
    emit settingsChanged();
    m_flow->setPreviewKey(previewKey());
}

// Takes any text, not just the chips' formats; one that equals none of them leaves every chip
// unselected.
void PageNumbersFlow::setFormatValue(const QString& format)
{
    std::string value = format.toStdString();
    if (m_format == value)
        return;
    m_format = std::move(value);
    changed();
}

void PageNumbersFlow::setPosition(pdf::PageNumberPosition position)
{
    if (m_position == position)
        return;
    m_position = position;
    changed();
}

QString PageNumbersFlow::positionName() const
{
    const auto raw = pdf::rawValue(m_position);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

// An unknown name leaves the position as it is and sends no signal.
void PageNumbersFlow::setPositionName(const QString& name)
{
    if (const auto position = pdf::pageNumberPositionFromRawValue(name.toStdString()))
        setPosition(*position);
}

void PageNumbersFlow::setSize(double size)
{
    // Clamped before the comparison: at 28, a request for 40 becomes 28, counts as unchanged and
    // sends no signal.
    size = std::clamp(size, 8.0, 28.0);
    if (m_size == size)
        return;
    m_size = size;
    changed();
}

void PageNumbersFlow::setBold(bool bold)
{
    if (m_bold == bold)
        return;
    m_bold = bold;
    changed();
}

QString PageNumbersFlow::colorValue() const { return QString::fromStdString(kit::colorText(m_color)); }

void PageNumbersFlow::setColorValue(const QString& color)
{
    const auto parsed = kit::colorFromText(color.toStdString());
    // Text that is not a colour is dropped and the old colour stays.
    if (!parsed || *parsed == m_color)
        return;
    m_color = *parsed;
    changed();
}

void PageNumbersFlow::setHasBackground(bool background)
{
    if (m_background == background)
        return;
    m_background = background;
    changed();
}

QString PageNumbersFlow::sizeText() const { return QString::fromStdString(kit::pointValueText(m_size)); }

QVariantList PageNumbersFlow::formatRows() const
{
    QVariantList rows;
    for (const auto& format : m_formats) {
        QVariantMap row;
        row.insert(QStringLiteral("format"), QString::fromStdString(format));
        row.insert(QStringLiteral("label"), QString::fromStdString(sampleText(format)));
        // Compared as exact text, so the default "{n}" selects the first chip just when the
        // current language spells that format the same way.
        row.insert(QStringLiteral("selected"), format == m_format);
        rows.append(row);
    }
    return rows;
}

QVariantList PageNumbersFlow::positionRows() const
{
    QVariantList rows;
    for (const auto position : pdf::kAllPageNumberPositions) {
        const auto raw = pdf::rawValue(position);
        QVariantMap cell;
        // The same raw name that setPositionName() takes, so a cell can hand it straight back. The
        // length is passed along, so no terminating null is relied on.
        cell.insert(QStringLiteral("position"), QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
        cell.insert(QStringLiteral("selected"), position == m_position);
        rows.append(cell);
    }
    return rows;
}

}  // namespace quillo::flows
