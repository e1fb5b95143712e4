#pragma once

#include "quillo/flows/ToolFlow.h"
#include "quillo/storage/SignatureStore.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillo::flows {

// The signatures tool: the signatures saved on this machine, the signature
// sheet to make a new one, and deleting one. It picks no document and saves
// nothing itself: the sheet keeps what it makes. Main thread only.
class SignaturesFlow final : public QObject {
    Q_OBJECT
    // id, image (a data URL of the PNG)
    Q_PROPERTY(QVariantList signatures READ signatureRows NOTIFY signaturesChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY signaturesChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY signaturesChanged)
    Q_PROPERTY(bool isMaking READ isMaking NOTIFY isMakingChanged)
    // The sheet's model while it shows; null before, after, and when no
    // sheet is registered (the view then shows its own stand-in).
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY isMakingChanged)
    // The QML file that shows `sheet`, given as its `sheet` property.
    Q_PROPERTY(QString sheetView READ sheetView CONSTANT)

public:
    // Called once by the sheet: the PNG it used, or nothing when cancelled.
    using SheetDone = std::function<void(std::optional<std::vector<std::uint8_t>>)>;
    // Makes the signature sheet's model, owned by `parent`.
    using SheetFactory = std::function<QObject*(SheetDone done, QObject* parent)>;
    // Set once at start-up, before any flow is made: the sheet of the
    // signature-capture area and the view that shows it.
    static void registerSheet(std::string viewUrl, SheetFactory factory);
    // The registered sheet's model, for any owner that signs; null when none
    // is registered.
    static QObject* makeSheet(SheetDone done, QObject* parent);
    static std::string registeredSheetView();

    explicit SignaturesFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~SignaturesFlow() override;

    const std::vector<storage::StoredSignature>& signatureList() const { return m_signatures; }

    // The store's signatures, most recently used first.
    concurrency::Task<void> load();
    concurrency::Task<void> remove(foundation::Uuid id);

    QVariantList signatureRows() const;
    bool isLoaded() const { return m_loaded; }
    bool showsEmptyState() const { return m_loaded && m_signatures.empty(); }
    bool isMaking() const { return m_making; }
    QObject* sheet() const { return m_sheet; }
    QString sheetView() const;

    Q_INVOKABLE void appear();
    Q_INVOKABLE void startMaking();
    // The sheet is done, with or without a signature: it closes and the list
    // is read again.
    Q_INVOKABLE void sheetDone();
    // Swiped away: it closes, nothing is read.
    Q_INVOKABLE void dismissSheet();
    Q_INVOKABLE void deleteSignature(int row);

signals:
    void signaturesChanged();
    void isMakingChanged();

private:
    void closeSheet();
    storage::SignatureStore& store() const;

    ToolFlow::Services m_services;
    std::vector<storage::StoredSignature> m_signatures;
    bool m_loaded = false;
    bool m_making = false;
    QObject* m_sheet = nullptr;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
