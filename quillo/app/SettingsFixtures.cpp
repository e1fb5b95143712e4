/*
 * Registers the setups for the settings page and its sheets, the support sheet, the widgets guide,
 * the record screen and the stamp banner. Those that need the app get a new AppShell from
 * shellIn(), over services and a temporary home that the whole process shares. Where a state takes
 * work, such as sending or exporting, the setup runs the main executor until it is reached, then
 * hands the model over as a property. The banner instead holds the picture back until its stamp
 * has landed.
 */
#include "quillo/app/SettingsFixtures.h"

#include "quillo/app/AppShell.h"
#include "quillo/app/ScreenshotFixtures.h"
#include "quillo/cloud/BuildSettings.h"
#include "quillo/design/Theme.h"
#include "quillo/record/Achievement.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/settings/RecordScreenModel.h"
#include "quillo/settings/SupportSheetModel.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/net/HttpClient.h"
#include "platform/foundation/Localized.h"

#include <QTemporaryDir>

namespace quillo::app {

namespace {

// A home of its own for every fixture, with a record of a few stamps when
// asked for.
AppShell& shellIn(FixtureContext& context, bool withStamps)
{
    static QTemporaryDir home;
    // Has to be set before services is built below, so that the app starts in the temporary home.
    // Repeating it on each call also replaces the value the search fixtures give the same
    // variable.
    qputenv("QUILLO_HOME", home.path().toLocal8Bit());
    static AppServices services;
    static bool recorded = false;
    // The stamps go into a shared store, so they are recorded once per process; a second stamped
    // setup finds them there and doesn't add the same events again.
    if (withStamps && !recorded) {
        recorded = true;
        auto& store = record::AchievementStore::shared();
        store.record(record::RecordEvent::madeDocument(137, "scan"));
        store.record(record::RecordEvent::signed_());
        store.record(record::RecordEvent::protected_());
        store.record(record::RecordEvent::filledForm());
        // Clears the stamp marked as just earned, the mark that the banner fixtures set to show
        // theirs.
        store.setJustEarned(std::nullopt);
    }
    // Owned by context.owner through Qt's parent link, so callers must not delete it.
    return *new AppShell(services, &context.owner);
}

}  // namespace

void addSettingsFixtures(FixtureRegistry& fixtures)
{
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QLatin1String(scheme);
        // The settings page and its sheets.
        for (const char* state : {"empty", "stamps", "privacy", "widgets", "support"}) {
            const std::string name(state);
            fixtures.add(QStringLiteral("me-%1-%2").arg(QLatin1String(state), s), [name, s](FixtureContext& context) {
                // Each state but "empty" asks for stamps, so the privacy, widgets and support
                // sheets open over a page with a filled record.
                AppShell& shell = shellIn(context, name != "empty");
                usePreviewStyle(s);
                context.properties.insert(QStringLiteral("environment"), QVariant::fromValue<QObject*>(&shell));
                if (name == "privacy")
                    context.properties.insert(QStringLiteral("showsPrivacy"), true);
                if (name == "widgets")
                    context.properties.insert(QStringLiteral("showsWidgets"), true);
                if (name == "support")
                    context.properties.insert(QStringLiteral("showsSupport"), true);
            });
        }
        // The support sheet alone: written, sending (an answer that never
        // comes), sent (accepted at once) and failed (the message could not
        // go), each as a build with a support server and mailbox has it; and
        // unavailable, with this build's own settings (none by default).
        for (const char* state : {"writing", "sending", "sent", "failed", "unavailable"}) {
            const std::string name(state);
            fixtures.add(QStringLiteral("support-%1-%2").arg(QLatin1String(state), s), [name, s](FixtureContext& context) {
                // Called for its effects: the temporary home and the services exist before the
                // sheet is built. The returned shell is not used.
                shellIn(context, false);
                usePreviewStyle(s);
                // Static, so the sending coroutine can use it without a capture and it still
                // exists while that coroutine is suspended. Nothing advances it, so the hour never
                // ends.
                static concurrency::VirtualClock never;
                settings::SupportSheetModel::Send send;
                if (name == "sending")
                    send = [](std::string, std::string, std::string, cloud::SupportClient::Context) -> concurrency::Task<void> {
                        co_await never.sleep(std::chrono::hours(1));
                    };
                if (name == "sent")
                    send = [](std::string, std::string, std::string, cloud::SupportClient::Context) -> concurrency::Task<void> {
                        co_return;
                    };
                if (name == "failed")
                    send = [](std::string, std::string, std::string, cloud::SupportClient::Context) -> concurrency::Task<void> {
                        // The co_return after the throw makes the lambda a coroutine, so the
                        // failure comes out when the task is awaited and not from the call itself.
                        throw cloud::SupportClient::Failure::offline();
                        co_return;
                    };
                const cloud::SupportClient::Settings support =
                    name == "unavailable"
                        ? cloud::SupportClient::Settings{cloud::build::kSupportBaseURL, cloud::build::kSupportAppKey,
                                                         cloud::build::kSupportMailbox}
                        : cloud::SupportClient::Settings{"https://support.quillo.example", std::string(48, 'a'),
                                                         "help@quillo.example"};
                auto* sheet = new settings::SupportSheetModel(support, net::HttpClient::shared(), {}, {},
                                                              std::move(send), &context.owner);
                sheet->setName(QStringLiteral("Ada"));
                sheet->setMessage(QStringLiteral("The export stops at page 12."));
                if (name != "writing" && name != "unavailable") {
                    sheet->send();
                    // For "sending" the condition holds at once, since waiting for that phase to
                    // end would never return. "sent" and "failed" run until the phase has moved
                    // on, so the picture shows the outcome.
                    concurrency::MainExecutor::shared().runUntil([sheet, &name] {
                        return name == "sending" || sheet->phase() != settings::SupportSheetModel::Phase::Sending;
                    });
                }
                context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(sheet));
            });
        }
        // The widgets guide in English and, with an Arabic locale, with the
        // pictures made for right to left.
        for (const char* language : {"en", "ar"}) {
            const std::string code(language);
            // Hands over no properties: the locale alone selects the guide's language. English is
            // set explicitly too, so the picture doesn't depend on the machine; LC_ALL outranks
            // LANG and the other LC_ variables.
            fixtures.add(QStringLiteral("guide-%1-%2").arg(QLatin1String(language), s), [code, s](FixtureContext&) {
                qputenv("LC_ALL", code == "ar" ? "ar_EG.UTF-8" : "en_GB.UTF-8");
                usePreviewStyle(s);
            });
        }
        // The record screen, its method sheet and the preview of its sheet.
        for (const char* state : {"empty", "stamps", "method", "preview"}) {
            const std::string name(state);
            fixtures.add(QStringLiteral("record-%1-%2").arg(QLatin1String(state), s), [name, s](FixtureContext& context) {
                AppShell& shell = shellIn(context, name != "empty");
                usePreviewStyle(s);
                auto* screen = qobject_cast<settings::RecordScreenModel*>(shell.makeRecordScreen());
                screen->setParent(&context.owner);
                if (name == "method")
                    context.properties.insert(QStringLiteral("showsMethod"), true);
                if (name == "preview") {
                    // Runs the export to its end before the component gets the model, so the
                    // picture doesn't catch it halfway.
                    screen->exportRecord();
                    concurrency::MainExecutor::shared().runUntil([screen] { return !screen->isExporting(); });
                }
                context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(screen));
            });
        }
        // The banner of a major and of an ordinary stamp.
        for (const char* id : {"ten_tools", "signed"}) {
            const std::string which(id);
            // Names the fixture by the kind of stamp and not by its id: "ten_tools" gives
            // "banner-major-light", "signed" gives "banner-ordinary-light".
            fixtures.add(QStringLiteral("banner-%1-%2").arg(which == "ten_tools" ? QStringLiteral("major") : QStringLiteral("ordinary"), s),
                         [which, s](FixtureContext& context) {
                             AppShell& shell = shellIn(context, false);
                             usePreviewStyle(s);
                             // Marks the stamp as just earned without recording an event, so the
                             // banner doesn't depend on what the record holds. find() has to know
                             // the id, as its result is dereferenced at once.
                             record::AchievementStore::shared().setJustEarned(*record::Achievements::find(which));
                             context.properties.insert(QStringLiteral("record"), QVariant::fromValue<QObject*>(shell.recordObject()));
                             // Drawn once the stamp has landed.
                             context.ready = [](QObject& banner) { return banner.property("landed").toDouble() >= 1; };
                         });
        }
    }
}

}  // namespace quillo::app
