#include "quillo/design/OnboardingModel.h"

#include "quillo/design/DefaultsAccess.h"
#include "quillo/design/NotificationPermission.h"
#include "quillo/design/Onboarding.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"

#include <QVariantMap>

#include <chrono>

namespace quillo::design {

namespace {

DefaultsAccess* g_defaults = nullptr;
NotificationPermission* g_permission = nullptr;

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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

std::optional<long long> storedPage()
{
    return g_defaults ? g_defaults->integer(onboarding::kPageKey) : std::nullopt;
}

}  // namespace

OnboardingModel::OnboardingModel(QObject* parent)
    : OnboardingModel(storedPage(), concurrency::Clock::system(), g_permission, parent)
{
}

OnboardingModel::OnboardingModel(std::optional<long long> page, concurrency::Clock& clock,
                                 NotificationPermission* permission, QObject* parent)
    : QObject(parent), m_clock(clock), m_permission(permission), m_page(onboarding::initialPage(page))
{
}

OnboardingModel::~OnboardingModel() = default;

void OnboardingModel::useDefaults(DefaultsAccess* defaults) { g_defaults = defaults; }

void OnboardingModel::usePermission(NotificationPermission* permission) { g_permission = permission; }

void OnboardingModel::setPage(int page)
{
    page = std::clamp(page, 0, sheetCount() - 1);
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
}

int OnboardingModel::sheetCount() const { return static_cast<int>(onboarding::sheets().size()); }

QVariantList OnboardingModel::sheets() const
{
    // Texts are English defaults; no catalogue of translations ships yet.
    QVariantList list;
    const auto table = onboarding::sheets();
    for (std::size_t k = 0; k < table.size(); ++k) {
        const auto& sheet = table[k];
        QStringList points;
        for (const auto& point : sheet.points)
            points << fromView(point.english);
        list << QVariantMap{
            {"figure", figureName(sheet.figure)},
            {"title", fromView(sheet.title.english)},
            {"line", fromView(sheet.line.english)},
            {"points", points},
            {"stamp", sheet.stamp ? fromView(sheet.stamp->english) : QString()},
            {"heading", QString::fromStdString(onboarding::sheetHeading(static_cast<int>(k), sheetCount()))},
        };
    }
    return list;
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
    if (m_finishing)
        return;
    m_finishing = true;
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
    if (m_wantsNotifications && m_permission) {
        try {
            co_await m_permission->requestAuthorization();
        } catch (...) {
            // Granted, refused or failed: the introduction ends the same way.
        }
    }
    co_await concurrency::on(concurrency::MainExecutor::shared());
    emit finished();
}

double OnboardingModel::scaleFor(double width) const { return onboarding::scale(width); }

double OnboardingModel::cardRotation(int index) const { return onboarding::cardRotation(index); }

}  // namespace quillo::design
