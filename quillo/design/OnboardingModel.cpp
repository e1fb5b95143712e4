/*
 * Runs the introduction from the stored page to the finished signal. The constructors chain down
 * to one that takes a plain page number, clamps it and looks up the sheet texts. advance() steps
 * through the pages and, on the last, spawns the finish() coroutine on the main executor; skip()
 * emits finished directly. The permission asker has to be installed before the default constructor
 * runs, since each model keeps its own copy of the pointer.
 */
#include "quillo/design/OnboardingModel.h"

#include "quillo/design/NotificationPermission.h"
#include "quillo/design/Onboarding.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>

#include <chrono>

namespace quillo::design {

namespace {

// Not owned: the object must outlive the models that hold it. While it is null, a model made by
// the default constructor ends without asking.
NotificationPermission* g_permission = nullptr;

QString figureName(onboarding::Figure figure)
{
    switch (figure) {
    case onboarding::Figure::scan:
        return QStringLiteral("scan");
    case onboarding::Figure::edit:
        return QStringLiteral("edit");
    case onboarding::Figure::convert:
        return QStringLiteral("convert");
    case onboarding::Figure::phone:
        return QStringLiteral("phone");
    }
    return {};
}

std::optional<long long> storedPage(const foundation::UserDefaults& defaults)
{
    // The type is checked first, so a missing or non-integer value becomes nullopt, which
    // initialPage reads as page 0.
    if (!defaults.getJson(onboarding::kPageKey).is_number_integer())
        return std::nullopt;
    return defaults.getInt(onboarding::kPageKey, 0);
}

QString text(const onboarding::Text& t) { return QString::fromStdString(foundation::localized(t.key, t.english)); }

// Texts whose keys are their English texts.
QString text(std::string_view english) { return QString::fromStdString(foundation::localized(english, english)); }

// Every text is looked up once, when the model is made, and kept as it is.
QVariantList lookUpSheets()
{
    QVariantList list;
    const auto table = onboarding::sheets();
    const int count = static_cast<int>(table.size());
    for (int k = 0; k < count; ++k) {
        const auto& sheet = table[static_cast<std::size_t>(k)];
        QStringList points;
        for (const auto& point : sheet.points)
            points << text(point);
        const std::string heading =
            foundation::localized("WELCOME · SHEET %lld OF %lld", "WELCOME · SHEET %lld OF %lld");
        // An absent stamp becomes an empty string, so each map has the same keys. The heading
        // counts from one: k = 0 is sheet 1 of 4.
        list << QVariantMap{
            {"figure", figureName(sheet.figure)},
            {"title", text(sheet.title)},
            {"line", text(sheet.line)},
            {"points", points},
            {"stamp", sheet.stamp ? text(*sheet.stamp) : QString()},
            {"heading", QString::fromStdString(foundation::localizedFormat(
                            "WELCOME \u00B7 SHEET %lld OF %lld", "WELCOME \u00B7 SHEET %lld OF %lld", k + 1, count))},
        };
    }
    return list;
}

}  // namespace

OnboardingModel::OnboardingModel(QObject* parent)
    : OnboardingModel(foundation::UserDefaults::standard(), concurrency::Clock::system(), g_permission, parent)
{
}

// The defaults are read here once and not kept, so a later change to the stored page does not move
// this model.
OnboardingModel::OnboardingModel(foundation::UserDefaults& defaults, concurrency::Clock& clock,
                                 NotificationPermission* permission, QObject* parent)
    : OnboardingModel(storedPage(defaults), clock, permission, parent)
{
}

// The clock is held by reference and must outlive the model, as finish() sleeps on it.
OnboardingModel::OnboardingModel(std::optional<long long> page, concurrency::Clock& clock,
                                 NotificationPermission* permission, QObject* parent)
    : QObject(parent), m_clock(clock), m_permission(permission), m_page(onboarding::initialPage(page)),
      m_sheets(lookUpSheets())
{
}

// Members are destroyed in reverse order of declaration, so m_tasks goes first, while the members
// that finish() uses still exist.
OnboardingModel::~OnboardingModel() = default;

void OnboardingModel::usePermission(NotificationPermission* permission) { g_permission = permission; }

void OnboardingModel::setPage(int page)
{
    // Clamping before the comparison means that asking for page 9 while on page 3, the last, emits
    // nothing. pageChanged also announces isLastSheet and showsSkip.
    page = std::clamp(page, 0, sheetCount() - 1);
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
}

int OnboardingModel::sheetCount() const { return static_cast<int>(onboarding::sheets().size()); }

QVariantMap OnboardingModel::texts() const
{
    return QVariantMap{
        {"skip", text("Skip")},
        {"skipLabel", text("Skip the introduction")},
        {"continue", text("Continue")},
        {"start", text("Start")},
        {"optInTitle", text("Tell me when new tools arrive")},
        {"optInLine", text("A few times a year. Never a daily nudge.")},
        {"signHere", text("SIGN HERE TO BEGIN")},
    };
}

void OnboardingModel::setWantsNotifications(bool wants)
{
    if (wants == m_wantsNotifications)
        return;
    m_wantsNotifications = wants;
    emit wantsNotificationsChanged();
}

void OnboardingModel::advance()
{
    if (!isLastSheet()) {
        setPage(m_page + 1);
        return;
    }
    // The flag is never reset, so repeated presses on the last sheet start finish() only once per
    // model.
    if (m_finishing)
        return;
    m_finishing = true;
    // The signature is set before the task is spawned, so it can be seen during the pause.
    if (!m_signed) {
        m_signed = true;
        emit signedChanged();
    }
    m_tasks.spawn(finish(), &concurrency::MainExecutor::shared());
}

void OnboardingModel::skip() { emit finished(); }

concurrency::Task<void> OnboardingModel::finish()
{
    try {
        co_await m_clock.sleep(std::chrono::milliseconds(550));
    } catch (const concurrency::CancellationError&) {
        // A cut-short wait goes on at once.
    }
    // The choice is read after the pause, so a toggle made during those 550 ms still counts.
    if (m_wantsNotifications && m_permission) {
        try {
            co_await m_permission->requestAuthorization();
        } catch (...) {
            // Granted, refused or failed: the introduction ends the same way.
        }
    }
    // The awaited request may have resumed the coroutine on another executor; going back to the
    // main one first lets handlers of finished touch the interface.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    emit finished();
}

double OnboardingModel::scaleFor(double width) const { return onboarding::scale(width); }

double OnboardingModel::cardRotation(int index) const { return onboarding::cardRotation(index); }

}  // namespace quillo::design
