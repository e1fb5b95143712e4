#include "quillo/app/ScreenshotFixtures.h"

#include "quillo/design/Theme.h"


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
        return fixtures;
    }();
    return registry;
}

}  // namespace quillo::app
