/*
 * Backs the settings screen: it passes preferences to and from QML as raw strings, and shows
 * storage figures, the notification status and the app's links. Setters look up the raw value,
 * store it and emit a signal. Slower work runs as tasks spawned on the main executor, which return
 * to it after each wait before they touch the members that the getters read. The services come
 * from outside, and some of them may be left empty.
 */
#include "quillo/settings/SettingsScreenModel.h"

#include "quillo/design/QtStrings.h"

#include "quillo/design/NotificationPermission.h"
#include "quillo/record/AchievementStoreModel.h"
#include "quillo/settings/StorageFigures.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/telemetry/Telemetry.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/review/ReviewRequester.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QVariantMap>

namespace quillo::settings {

namespace {


QString bytes(std::int64_t count) { return QString::fromStdString(foundation::formatByteCount(count)); }

}  // namespace

// The initialisers read m_services and not the moved-from parameter, so m_services must be
// declared before m_preferences, and that before m_sharesUsage.
SettingsScreenModel::SettingsScreenModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_preferences(m_services.defaults),
      m_sharesUsage(m_preferences.sharesUsage())
{
    // open() and shareApp() call these two functions without a check, so empty ones get a default
    // here. The other optional services stay empty and are tested where they are used.
    if (!m_services.launch)
        m_services.launch = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!m_services.copyText)
        m_services.copyText = [](const QString& text) {
            if (auto* clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
    // The first status is taken without a signal; later ones go through refreshNotificationRow().
    if (m_services.notificationStatus)
        m_notificationStatus = m_services.notificationStatus();
    connect(&m_services.record, &record::AchievementStoreModel::snapshotChanged, this,
            &SettingsScreenModel::recordSummaryChanged);
}

SettingsScreenModel::~SettingsScreenModel() = default;

QString SettingsScreenModel::appearance() const { return design::toQString(design::rawValue(m_preferences.appearance())); }

void SettingsScreenModel::setAppearance(const QString& raw)
{
    const auto value = design::appearanceFromRawValue(raw.toStdString());
    // An unknown raw value changes nothing. Picking the value already in force is skipped only
    // when it is stored: if it is merely the default, the pick is still written, so that the key
    // exists from then on.
    if (!value || (*value == m_preferences.appearance() && m_services.defaults.contains(design::kAppearanceKey)))
        return;
    m_preferences.setAppearance(*value);
    emit preferencesChanged();
}

QString SettingsScreenModel::patience() const { return design::toQString(m_preferences.patience().rawValue()); }

void SettingsScreenModel::setPatience(const QString& raw)
{
    const auto value = navigation::ScanPatience::fromRawValue(raw.toStdString());
    // Unknown text leaves the stored choice as it was and emits nothing.
    if (!value)
        return;
    m_preferences.setPatience(*value);
    emit preferencesChanged();
}

QString SettingsScreenModel::patienceTitle() const { return QString::fromStdString(m_preferences.patience().title()); }

QString SettingsScreenModel::patienceDetail() const { return QString::fromStdString(m_preferences.patience().detail()); }

QString SettingsScreenModel::defaultFilter() const { return design::toQString(capture::rawValue(m_preferences.defaultFilter())); }

void SettingsScreenModel::setDefaultFilter(const QString& raw)
{
    const auto value = capture::scanFilterFromRawValue(raw.toStdString());
    if (!value)
        return;
    m_preferences.setDefaultFilter(*value);
    emit preferencesChanged();
}

QString SettingsScreenModel::defaultFilterTitle() const
{
    return QString::fromStdString(capture::title(m_preferences.defaultFilter()));
}

bool SettingsScreenModel::startsAutoCapture() const { return m_preferences.startsAutoCapture(); }

void SettingsScreenModel::setStartsAutoCapture(bool on)
{
    m_preferences.setStartsAutoCapture(on);
    emit preferencesChanged();
}

bool SettingsScreenModel::hapticsEnabled() const { return m_preferences.hapticsEnabled(); }

void SettingsScreenModel::setHapticsEnabled(bool on)
{
    m_preferences.setHapticsEnabled(on);
    emit preferencesChanged();
}

// The switch works on the model's own copy, read once at construction, and hands the change to
// telemetry instead of m_preferences. Setting the same value again does not reach telemetry.
void SettingsScreenModel::setSharesUsage(bool on)
{
    if (m_sharesUsage == on)
        return;
    m_sharesUsage = on;
    m_services.telemetry.setEnabled(on);
    emit sharesUsageChanged();
}

// Each entry pairs a title to show with the raw value that setDefaultFilter() takes back.
QVariantList SettingsScreenModel::defaultLookOptions() const
{
    QVariantList list;
    for (const auto filter : kDefaultLookFilters)
        list.append(QVariantMap{{QStringLiteral("raw"), design::toQString(capture::rawValue(filter))},
                                {QStringLiteral("title"), QString::fromStdString(capture::title(filter))}});
    return list;
}

QVariantList SettingsScreenModel::patienceOptions() const
{
    QVariantList list;
    // allCases yields bare levels, so each is wrapped in a ScanPatience to get at its raw value
    // and title.
    for (const auto level : navigation::ScanPatience::allCases) {
        const navigation::ScanPatience patience(level);
        list.append(QVariantMap{{QStringLiteral("raw"), design::toQString(patience.rawValue())},
                                {QStringLiteral("title"), QString::fromStdString(patience.title())}});
    }
    return list;
}

// Serves both option lists: the text is tried as a scan filter first and as a patience level
// second, so a filter would win if both knew it. Text that neither knows gives an empty title.
QString SettingsScreenModel::filterTitle(const QString& raw) const
{
    if (const auto filter = capture::scanFilterFromRawValue(raw.toStdString()))
        return QString::fromStdString(capture::title(*filter));
    if (const auto level = navigation::ScanPatience::fromRawValue(raw.toStdString()))
        return QString::fromStdString(level->title());
    return {};
}

QString SettingsScreenModel::recordSummary() const
{
    // The namespace has to be spelled out, as the member of the same name hides the free function;
    // versionLine() and clearPreviews() need it for the same reason.
    return QString::fromStdString(settings::recordSummary(m_services.record.store().snapshot()));
}

QString SettingsScreenModel::notificationStatusText() const
{
    return QString::fromStdString(notificationRow(m_notificationStatus).statusText);
}

bool SettingsScreenModel::offersTurnOn() const { return notificationRow(m_notificationStatus).offersTurnOn; }

QString SettingsScreenModel::documentBytesText() const { return bytes(m_figures.documentBytes); }

QString SettingsScreenModel::freeBytesText() const
{
    // Unknown free space gives no text at all, whereas a known zero is still shown as a figure.
    if (!m_figures.freeBytes)
        return {};
    return QString::fromStdString(foundation::format(foundation::localized("%@ free", "%@ free"),
                                                     foundation::formatByteCount(*m_figures.freeBytes)));
}

QString SettingsScreenModel::cacheBytesText() const
{
    return QString::fromStdString(foundation::format(foundation::localized("Cached previews · %@", "Cached previews · %@"),
                                                     foundation::formatByteCount(m_figures.cacheBytes)));
}

double SettingsScreenModel::usageFraction() const
{
    return usageBarFraction(m_figures.documentBytes, m_figures.freeBytes);
}

double SettingsScreenModel::usageFillWidth(double width) const { return usageBarFillWidth(usageFraction(), width); }

QString SettingsScreenModel::versionLine() const { return QString::fromStdString(settings::versionLine()); }

QString SettingsScreenModel::websiteDomain() const { return QString::fromStdString(MakerLinks::build().domain); }

QString SettingsScreenModel::socialHandle() const
{
    return QStringLiteral("@") + QString::fromStdString(MakerLinks::build().socialHandle);
}

QObject* SettingsScreenModel::recordObject() const { return &m_services.record; }

// Starts two tasks that do not wait for each other, so the storage figures and the notification
// row may arrive in either order.
void SettingsScreenModel::appeared()
{
    m_tasks.spawn(measure(), &concurrency::MainExecutor::shared());
    m_tasks.spawn(refreshing(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> SettingsScreenModel::measure()
{
    StorageFigures figures = co_await measureStorage(m_services.files, m_services.thumbnails);
    // The measuring may resume elsewhere, and m_figures and the signal belong to the main thread.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    // Unchanged figures emit nothing, so returning to the screen does not make its bindings run
    // again for no reason.
    if (figures == m_figures)
        co_return;
    // All three change together.
    m_figures = figures;
    emit storageChanged();
}

void SettingsScreenModel::clearPreviews()
{
    if (!canClear())
        return;
    // Raised and announced before the task starts, so the screen can show the clearing at once;
    // clearing() lowers it again.
    m_isClearing = true;
    emit storageChanged();
    m_tasks.spawn(clearing(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> SettingsScreenModel::clearing()
{
    const std::int64_t left = co_await settings::clearPreviews(m_services.thumbnails);
    co_await concurrency::on(concurrency::MainExecutor::shared());
    // Takes the number of bytes reported as left and does not assume zero. The document and free
    // figures stay as they were until the next measure().
    m_figures.cacheBytes = left;
    m_isClearing = false;
    emit storageChanged();
}

// Reads the status again and signals only a real change. It does not ask the system to refresh, so
// callers that need a fresh value must wait for that first.
void SettingsScreenModel::refreshNotificationRow()
{
    if (!m_services.notificationStatus)
        return;
    const int status = m_services.notificationStatus();
    if (status == m_notificationStatus)
        return;
    m_notificationStatus = status;
    emit notificationStatusChanged();
}

concurrency::Task<void> SettingsScreenModel::refreshing()
{
    // The refresh has to finish before the status is read, or the row would show the old one.
    // Without a refresh function the status is simply read again.
    if (m_services.refreshNotifications)
        co_await m_services.refreshNotifications();
    co_await concurrency::on(concurrency::MainExecutor::shared());
    refreshNotificationRow();
}

void SettingsScreenModel::turnOnNotifications()
{
    // Does nothing when no permission service was given.
    if (m_services.permission)
        m_tasks.spawn(askForNotifications(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> SettingsScreenModel::askForNotifications()
{
    try {
        // Records that it asked, asks and refreshes the status.
        co_await m_services.permission->requestAuthorization();
    } catch (...) {
        // A failed request counts as refused; the row shows what the status now says.
    }
    // Lies after the handler so that a granted, a refused and a failed request all end in the same
    // update of the row.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    refreshNotificationRow();
}

// A requester passed in with the services takes the place of the system's. Each call asks, with no
// limit per run or version here.
void SettingsScreenModel::rate()
{
    if (m_services.requestReview)
        m_services.requestReview();
    else
        review::ReviewRequester::system().requestReview();
}

void SettingsScreenModel::shareApp()
{
    // Sharing hands the localized message to copyText, which puts it on the clipboard unless the
    // services brought their own function.
    m_services.copyText(QString::fromStdString(foundation::localized(
        "settings.share.message", "Quillo — scan, sign and protect PDFs entirely on your device.")));
}

// The one way out for the website, privacy, terms and profile links. A link that
// isOpenableWebLink() rejects is dropped without a message, and the launcher's result is not
// looked at.
void SettingsScreenModel::open(const std::string& url)
{
    if (isOpenableWebLink(url))
        m_services.launch(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
}

void SettingsScreenModel::openWebsite() { open(MakerLinks::build().website); }
void SettingsScreenModel::openPrivacyPolicy() { open(MakerLinks::build().privacyPolicy); }
void SettingsScreenModel::openTerms() { open(MakerLinks::build().terms); }
// There is no app of the social network here: its web profile opens.
void SettingsScreenModel::openSocialProfile() { open(MakerLinks::build().socialProfile); }

}  // namespace quillo::settings
