#include "quillo/app/ScreenshotFixtures.h"

#include "quillo/app/AppShell.h"
#include "quillo/app/RootTabController.h"
#include "quillo/design/Theme.h"

#include <QTemporaryDir>

namespace quillo::app {

void FixtureRegistry::add(const QString& name, FixtureSetup setup) { m_setups.insert_or_assign(name, std::move(setup)); }

const FixtureSetup* FixtureRegistry::find(const QString& name) const
{
    const auto found = m_setups.find(name);
    return found == m_setups.end() ? nullptr : &found->second;
}

QStringList FixtureRegistry::names() const
{
    QStringList names;
    for (const auto& [name, setup] : m_setups)
        names << name;
    return names;
}

const FixtureRegistry& screenshotFixtures()
{
    static const FixtureRegistry registry = [] {
        FixtureRegistry fixtures;
        // The empty root needs no data; screens register theirs here.
        // "light" and "dark" draw any component in that appearance without
        // touching the stored choice.
        for (auto [name, style] : {std::pair{QStringLiteral("light"), design::InterfaceStyle::light},
                                   std::pair{QStringLiteral("dark"), design::InterfaceStyle::dark}}) {
            fixtures.add(name, [style](FixtureContext&) { design::Theme::setPreviewStyleForNewThemes(style); });
        }
        // The root over the services of the environment's library home, past
        // the introduction, on a tab and in a colour scheme.
        for (const char* scheme : {"light", "dark"}) {
            for (const char* tab : {"home", "tools"}) {
                const QString name = QStringLiteral("%1-%2").arg(QLatin1String(tab), QLatin1String(scheme));
                fixtures.add(name, [scheme = QString::fromLatin1(scheme), tab = QString::fromLatin1(tab)](
                                       FixtureContext& context) {
                    // A library home of its own, so a screenshot never reads or
                    // changes the user's library or settings.
                    static QTemporaryDir home;
                    qputenv("QUILLO_HOME", home.path().toLocal8Bit());
                    static AppServices services;
                    auto* shell = new AppShell(services, &context.owner);
                    shell->root().setOnboardingSeen(true);
                    shell->root().setSelectionName(tab);
                    design::Theme::setPreviewStyleForNewThemes(scheme == QLatin1String("dark")
                                                                   ? design::InterfaceStyle::dark
                                                                   : design::InterfaceStyle::light);
                    context.properties.insert(QStringLiteral("shell"), QVariant::fromValue<QObject*>(shell));
                });
            }
        }
        return fixtures;
    }();
    return registry;
}

}  // namespace quillo::app
