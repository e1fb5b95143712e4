/*
 * Keeps a cached list of the saved signatures for QML and opens and closes the sheet that makes a
 * new one. The sheet's factory and view live in one process-wide record, which registerSheet()
 * fills and each flow reads when it needs them. The cache is filled only by load(); a deletion and
 * a finished sheet both lead back to it, so the rows follow the store. m_making decides whether a
 * start, an answer or a dismissal has any effect.
 */
#include "quillo/flows/SignaturesFlow.h"

#include "platform/concurrency/Executor.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

namespace quillo::flows {

namespace {

struct RegisteredSheet {
    std::string viewUrl;
    SignaturesFlow::SheetFactory factory;
};

// A function-local static is built on first use, so a registration made during start-up does not
// depend on the order in which other statics are built.
RegisteredSheet& registeredSheet()
{
    static RegisteredSheet sheet;
    return sheet;
}

}  // namespace

void SignaturesFlow::registerSheet(std::string viewUrl, SheetFactory factory)
{
    registeredSheet() = {std::move(viewUrl), std::move(factory)};
}

QObject* SignaturesFlow::makeSheet(SheetDone done, QObject* parent)
{
    const auto& factory = registeredSheet().factory;
    return factory ? factory(std::move(done), parent) : nullptr;
}

std::string SignaturesFlow::registeredSheetView() { return registeredSheet().viewUrl; }

SignaturesFlow::SignaturesFlow(ToolFlow::Services services, QObject* parent) : QObject(parent), m_services(services) { }

SignaturesFlow::~SignaturesFlow() = default;

storage::SignatureStore& SignaturesFlow::store() const
{
    return m_services.signatures ? *m_services.signatures : storage::SignatureStore::shared();
}

concurrency::Task<void> SignaturesFlow::load()
{
    auto signatures = co_await store().all();
    // The first load signals even for an empty store: both lists are empty and compare equal, but
    // isLoaded and showsEmptyState still have to change, and they share this signal.
    const bool changed = !m_loaded || signatures != m_signatures;
    m_signatures = std::move(signatures);
    m_loaded = true;
    if (changed)
        emit signaturesChanged();
}

// The list is read again only after the deletion has finished. If the deletion throws, load() is
// not reached and the cached rows stay as they were.
concurrency::Task<void> SignaturesFlow::remove(foundation::Uuid id)
{
    co_await store().deleteSignature(id);
    co_await load();
}

QVariantList SignaturesFlow::signatureRows() const
{
    QVariantList rows;
    for (const auto& signature : m_signatures) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), QString::fromStdString(signature.id.text()));
        const QByteArray png(reinterpret_cast<const char*>(signature.data.data()),
                             static_cast<qsizetype>(signature.data.size()));
        row.insert(QStringLiteral("image"),
                   QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        rows.append(row);
    }
    return rows;
}

QString SignaturesFlow::sheetView() const { return QString::fromStdString(registeredSheet().viewUrl); }

void SignaturesFlow::appear() { m_tasks.spawn(load()); }

void SignaturesFlow::startMaking()
{
    if (m_making)
        return;
    m_making = true;
    if (const auto& factory = registeredSheet().factory) {
        // The sheet may answer from inside its own call; the flow closes it
        // once that call has returned.
        QPointer<SignaturesFlow> self(this);
        m_sheet = factory(
            [self](std::optional<std::vector<std::uint8_t>>) {
                // The post also lets the factory return and m_sheet be assigned before sheetDone()
                // runs. The QPointer turns an answer that outlives the flow into a no-op. The PNG
                // bytes are ignored here, as the list comes from the store.
                concurrency::MainExecutor::shared().post([self] {
                    if (self)
                        self->sheetDone();
                });
            },
            this);
        if (m_sheet)
            QQmlEngine::setObjectOwnership(m_sheet, QQmlEngine::CppOwnership);
    }
    emit isMakingChanged();
}

void SignaturesFlow::closeSheet()
{
    if (!m_making)
        return;
    m_making = false;
    // Deletion waits for the event loop, because the sheet or its view may still be on the call
    // stack. The pointer is cleared before the signal, so a handler that reads sheet gets null.
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = nullptr;
    emit isMakingChanged();
}

void SignaturesFlow::sheetDone()
{
    // An answer that arrives when no sheet is open, such as after a dismissal, neither signals nor
    // reloads.
    if (!m_making)
        return;
    closeSheet();
    // Behind the sheet's own save on the store's executor, so it is listed.
    m_tasks.spawn(load());
}

void SignaturesFlow::dismissSheet() { closeSheet(); }

void SignaturesFlow::deleteSignature(int row)
{
    // With three signatures, rows 0 to 2 pass; a row left over from a longer list is ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= m_signatures.size())
        return;
    // remove() takes the id by value, so its coroutine keeps a copy while load() replaces
    // m_signatures.
    m_tasks.spawn(remove(m_signatures[static_cast<std::size_t>(row)].id));
}

}  // namespace quillo::flows
