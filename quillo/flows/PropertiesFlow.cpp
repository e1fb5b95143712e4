/*
 * Builds the label and value rows that describe a chosen document, mixing what the library stores
 * with what the PDF engine reads. Choosing a document cancels the read in progress and spawns
 * loadInfo, which puts its result in m_info and emits rowsChanged. The rows themselves are not
 * stored: rows() and rowList() derive them again from the chosen document and m_info on every
 * call, so a change to either needs that signal to reach the view.
 */
#include "quillo/flows/PropertiesFlow.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/kit/FlowFiles.h"
#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"

#include <QQmlEngine>
#include <QVariantMap>

namespace quillo::flows {

namespace {

const std::string kAbsent = "\u2014";

std::string orAbsent(const std::optional<std::string>& value) { return value ? *value : kAbsent; }

std::string dateText(const std::optional<std::chrono::system_clock::time_point>& date)
{
    if (!date)
        return kAbsent;
    // Day, month, year, then the 24-hour time, in the device's time zone.
    static const auto formatter = foundation::DateFormatter::withPattern("dd/MM/yyyy HH:mm");
    // 5 March 2024, seven minutes past two in the afternoon, comes out as 05/03/2024 14:07.
    return formatter.format(*date);
}

}  // namespace

std::vector<PropertyRow> propertyRows(const storage::StoredDocument& document,
                                      const std::optional<pdf::PDFDocumentInfo>& info)
{
    using foundation::localized;
    // The key is completed here: "pages" looks up flow.properties.field.pages, with the English
    // word passed along as the second argument.
    const auto field = [&](const char* key, const char* english, std::string value) {
        return PropertyRow{localized(std::string("flow.properties.field.") + key, english), std::move(value)};
    };
    const pdf::PDFDocumentInfo none;
    // Binding to an empty info lets the rows below read their fields without a check for each one;
    // the optional texts and dates then fall through to the dash.
    const pdf::PDFDocumentInfo& read = info ? *info : none;
    return {
        field("name", "Name", document.name),
        field("pages", "Pages", std::to_string(info ? info->pageCount : document.pageCount)),
        field("size", "Size", foundation::formatByteCount(document.byteCount)),
        field("title", "Title", orAbsent(read.title)),
        field("author", "Author", orAbsent(read.author)),
        field("subject", "Subject", orAbsent(read.subject)),
        field("keywords", "Keywords", orAbsent(read.keywords)),
        field("creator", "Creator", orAbsent(read.creator)),
        field("producer", "Producer", orAbsent(read.producer)),
        field("created", "Created", dateText(read.creationDate)),
        field("modified", "Modified", dateText(read.modificationDate)),
        field("encrypted", "Encrypted",
              read.isEncrypted ? localized("flow.common.yes", "Yes") : localized("flow.common.no", "No")),
    };
}

PropertiesFlow::PropertiesFlow(ToolFlow::Services services, QObject* parent) : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::properties;
    configuration.actionTitle = foundation::localized("flow.properties.actionTitle", "Done");
    // ToolFlow needs something to run, so this finishes at once with no files.
    configuration.run = [](storage::StoredDocument, std::string) -> concurrency::Task<std::vector<std::filesystem::path>> {
        co_return std::vector<std::filesystem::path>{};
    };
    configuration.savesResult = false;
    configuration.namesResult = true;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
    // Another document: what the library knows at once, the rest once read.
    connect(&m_flow->document(), &kit::ChosenDocument::chosenChanged, this, [this] {
        // Cancelled before the next read starts, so that a slow answer for the earlier document
        // does not land over the newer one.
        m_loading.cancel();
        emit rowsChanged();
        if (const auto& chosen = m_flow->document().chosen())
            m_loading = m_tasks.spawn(loadInfo(*chosen));
    });
}

PropertiesFlow::~PropertiesFlow() = default;

// Takes the document by value because the coroutine goes on after its caller has returned, when a
// reference to the chosen document could have changed.
concurrency::Task<void> PropertiesFlow::loadInfo(storage::StoredDocument document)
{
    std::optional<pdf::PDFDocumentInfo> read;
    try {
        read = co_await m_services.engine.info(kit::documentFile(m_services.store, document), std::nullopt);
    } catch (const concurrency::CancellationError&) {
        // Passed on ahead of the general handler: a cancelled read must leave m_info alone and
        // emit nothing.
        throw;
    } catch (const std::exception&) {
        read.reset();  // unreadable: the rows say only what the library knows
    }
    // Runs after a failed read too, so the details of an earlier document are dropped.
    m_info = std::move(read);
    emit rowsChanged();
}

std::vector<PropertyRow> PropertiesFlow::rows() const
{
    const auto& chosen = m_flow->document().chosen();
    return chosen ? propertyRows(*chosen, m_info) : std::vector<PropertyRow>{};
}

QVariantList PropertiesFlow::rowList() const
{
    QVariantList list;
    for (const auto& row : rows()) {
        QVariantMap map;
        map.insert(QStringLiteral("label"), QString::fromStdString(row.label));
        map.insert(QStringLiteral("value"), QString::fromStdString(row.value));
        list.append(map);
    }
    return list;
}

}  // namespace quillo::flows
