#pragma once


#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <map>

class QObject;
class QQmlEngine;

namespace quillo::app {

// What a fixture may touch while a screenshot is set up: the engine, an owner
// for the models it creates (alive until the image is taken) and the initial
// properties of the component, where it hands those models over. A state that
// only the shown view can reach (a popup opened by a tap, a zoom that
// animates) is set by `shown`, run on the component once it has drawn, and
// the picture waits for `ready` to hold on it, frame after frame.
struct FixtureContext {
    QQmlEngine& engine;
    QObject& owner;
    QVariantMap& properties;
    std::function<void(QObject& component)> shown = {};
    std::function<bool(QObject& component)> ready = {};
};

// The first object named `name` under `component`, along child items (loaders
// and popups place theirs there) and QObject children; or null.
QObject* findFixtureObject(QObject& component, const QString& name);

using FixtureSetup = std::function<void(FixtureContext&)>;

// Named fixture setups for the screenshot tool: a screen adds one that builds
// its model over fixed data, and the tool renders it with `--fixture <name>`.
class FixtureRegistry {
public:
    void add(const QString& name, FixtureSetup setup);
    const FixtureSetup* find(const QString& name) const;
    QStringList names() const;

private:
    std::map<QString, FixtureSetup> m_setups;
};

// The fixtures the screenshot tool knows; each area's screens add theirs here.
const FixtureRegistry& screenshotFixtures();

// Writes a few documents and folders into the library of FileStore::shared(),
// dated from now backwards: "Lease agreement.pdf" (4 pages), "Receipt
// coffee.pdf", "Tax return 2025.pdf" (12), "Passport scan.pdf" (2),
// "Work/Contract draft.pdf" (6), "Work/Meeting notes.pdf" (2),
// "Locked/Bank statement.pdf" (3), "Receipts/March.pdf"; or into `documents`.
void writeFixtureLibrary();
void writeFixtureLibrary(const std::filesystem::path& documents);

// New themes draw in "light" or "dark".
void usePreviewStyle(const QString& scheme);

}  // namespace quillo::app
