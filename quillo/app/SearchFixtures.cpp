/*
 * Registers the setups that put the full-screen search and the searching Files tab into a fixed
 * state over a small library with known page texts. Each setup builds a SearchWorld, which writes
 * the index file, lets a screen model appear, waits until the indexer has finished or hangs in a
 * recogniser that never answers, then sets the query and ends the search's pause on a virtual
 * clock. The worlds share one temporary home per process, while clock, index and indexer are new
 * for each.
 */
#include "quillo/app/SearchFixtures.h"

#include "quillo/design/Theme.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/library/SearchScreenModel.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/PageRecognizing.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/library/RecentSearches.h"
#include "quillo/library/SearchIndexer.h"

#include "platform/auth/OwnerAuthentication.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

#include <QObject>
#include <QTemporaryDir>

#include <chrono>
#include <map>

namespace quillo::app {

namespace {

using namespace std::chrono_literals;

// Scans are read by a recogniser that never finishes, so the screens stay
// in their "still reading" state for as long as the picture takes.
class StalledRecognizer final : public storage::PageRecognizing {
public:
    // The 24 hours pass only on m_never, which nothing advances, so the indexer awaiting this
    // stays at work. An answer would let the reading states settle before the picture.
    concurrency::Task<std::vector<storage::RecognizedPageText>> recognizePageTexts(std::filesystem::path,
                                                                                  std::vector<std::string>,
                                                                                  double) override
    {
        auto waiting = m_never.sleep(24h);
        co_await waiting;
        co_return std::vector<storage::RecognizedPageText>{};
    }

private:
    concurrency::VirtualClock m_never;
};

// The page texts of the fixture library; the two scans have none unless
// the state says they were read already.
const std::map<std::string, std::vector<std::string>>& pageTexts()
{
    // Keys have to equal the relative paths that writeFixtureLibrary() gives its files, or a
    // document gets no index entry; "Locked/Bank statement.pdf" is left out and has none in any
    // state. The words serve the queries below: "rent" occurs in the lease, the tax return and the
    // contract draft, "zebra" nowhere.
    static const std::map<std::string, std::vector<std::string>> texts{
        {"Lease agreement.pdf",
         {"This lease agreement is made between the landlord and the tenant of the flat.",
          "The tenant pays the rent on the first day of each month, by bank transfer.",
          "Repairs to the garden fence are the landlord's duty.", "Signed in the presence of two witnesses."}},
        {"Receipt coffee.pdf", {"Two flat whites and a croissant. Thank you for visiting!"}},
        {"Tax return 2025.pdf",
         {"Income from employment for the tax year.", "Rent received from the garage: 1,200.",
          "Expenses against the rent: repairs and insurance.", "Rent paid for the home office is not deductible."}},
        {"Work/Contract draft.pdf",
         {"<b>Draft</b> — the office rent is reviewed every <img src=x> two years.",
          "Please sign here and return a copy."}},
        {"Work/Meeting notes.pdf", {"Agenda: budget, hiring, the new office lease."}},
        {"Receipts/March.pdf", {"Groceries, fuel and a train ticket to the coast."}},
        {"Passport scan.pdf", {"PASSPORT — surname, given names, nationality, date of birth."}},
    };
    return texts;
}

// A library home of its own, made once per process: a screenshot never reads
// or changes the user's library, index or settings. The shared file store
// may already stand for the user's home when a fixture runs, so the search
// screens get a store of their own over this one.
storage::FileStore fixtureFiles()
{
    static QTemporaryDir home;
    // The lambda runs on the first call only, after home exists, and sets the variable before
    // fromEnvironment() makes the store. Later worlds get copies of that store, so they share its
    // documents, index file and defaults file on disk.
    static const storage::FileStore files = [] {
        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
        storage::FileStore made = storage::FileStore::fromEnvironment();
        storage::FileStore::ensureDirectory(made.documentsURL());
        writeFixtureLibrary(made.documentsURL());
        return made;
    }();
    return files;
}

// The collaborators of the search screens over the fixture's home, with an
// index whose entries the state writes beforehand.
class SearchWorld final : public QObject {
public:
    // Members are built in the order they are declared, not in the order of this list, so files,
    // pages and edits already exist when store takes them.
    SearchWorld(bool reading, QObject* parent)
        : QObject(parent), store(files, pages, edits), library(store),
          defaults(files.applicationSupportURL() / "search-fixture-defaults.json"), recents(defaults),
          environment(library::LibraryEnvironment::Services{library, lock, defaults, {}, {}, {}, &clock,
                                                            &index, &indexer, &recents, nullptr})
    {
        try {
            // An exception here doesn't stop the setup: the listing that follows runs with or
            // without the vault.
            concurrency::syncWait(store.ensureVault());
        } catch (const std::exception&) {
        }
        const auto documents = concurrency::syncWait(store.allDocuments());
        // Current entries for every document with text; while "reading", the
        // scans have none, so the indexer goes on to recognise them.
        foundation::Json json = foundation::Json::object();
        // Seven files have texts, so this makes at most seven entries, and at most five while
        // reading, when the two scans are passed over.
        for (const auto& document : documents) {
            const auto it = pageTexts().find(document.relativePath);
            if (it == pageTexts().end())
                continue;
            if (reading && (document.relativePath == "Passport scan.pdf" || document.relativePath == "Receipts/March.pdf"))
                continue;
            foundation::Json entry = foundation::Json::object();
            foundation::setMember(entry, "pages", it->second);
            // Size and date come from the listing just made, since the files are dated from the
            // moment they are written.
            foundation::setMember(entry, "byteCount", document.byteCount);
            foundation::setMember(entry, "modified", document.modified);
            foundation::setMember(entry, "wasRecognised", false);
            json[document.relativePath] = std::move(entry);
        }
        storage::FileStore::ensureDirectory(files.cachesURL());
        // Replaces what an earlier world left in the shared home. It has to be written before a
        // model appears and indexing starts, as the entries decide what is left to recognise.
        foundation::files::writeFileAtomically(index.fileURL(), foundation::encodeJson(json));
        recents.record("lease");
        recents.record("passport photo");
        recents.record("rent receipt");
        concurrency::syncWait(library.reload());
    }

    // Runs before the members are destroyed, so the indexer is told to stop while the index and
    // the recogniser it works with still exist.
    ~SearchWorld() override { indexer.cancel(); }

    // Runs the main thread's work until `done`, within a bounded wait.
    static void runUntil(const std::function<bool()>& done)
    {
        concurrency::MainExecutor::shared().runUntil(done, 30s);
    }
    // Ends a search's pause and waits for its answer.
    template <class Screen>
    void search(Screen& screen, const std::string& query)
    {
        screen.setQuery(query);
        // Lets the search's task begin its sleep on the virtual clock. If the clock moved first,
        // the sleep would start after the step and not be ended by it.
        concurrency::MainExecutor::shared().runUntilIdle();
        // Covers the pause without real waiting. A longer pause in the models needs a larger step
        // here, or isSearching() stays true until the bounded wait runs out.
        clock.advance(200ms);
        runUntil([&] { return !screen.isSearching(); });
    }

    // Declaration order matters from here to environment: each member follows those it is built
    // from, as index follows files and recognizer, and recents follows defaults. Destruction runs
    // backwards, so a member goes before those it refers to.
    auth::UnavailableOwner owner;
    kit::AppLock lock{owner};
    concurrency::VirtualClock clock;
    storage::FileStore files = fixtureFiles();
    storage::QpdfPageCounter pages;
    storage::NoEditSidecars edits;
    StalledRecognizer recognizer;
    storage::DocumentIndex index{files, recognizer};
    storage::SearchIndexer indexer{index};
    storage::DocumentStore store;
    library::DocumentLibrary library;
    foundation::UserDefaults defaults;
    storage::RecentSearches recents;
    library::LibraryEnvironment environment;
};

// One picture of the full-screen search: name lacks the "-light" or "-dark" ending, reading keeps
// the two scans unread, and an empty query shows the idle screen.
struct SearchState {
    const char* name;
    bool reading;
    const char* query;
    library::SearchScope scope;
};

struct FilesState {
    const char* name;
    bool reading;
    const char* query;
};

}  // namespace

// Only registers: 9 states in 2 schemes make 18 names, and a world is built when a chosen setup
// runs.
void addSearchFixtures(FixtureRegistry& fixtures)
{
    using library::SearchScope;
    const SearchState searchStates[] = {
        {"search-idle", false, "", SearchScope::all},
        {"search-idle-reading", true, "", SearchScope::all},
        {"search-results", true, "rent", SearchScope::all},
        {"search-nomatch", false, "zebra", SearchScope::all},
        {"search-nomatch-reading", true, "zebra", SearchScope::all},
        {"search-files", false, "sign", SearchScope::files},
    };
    const FilesState filesStates[] = {
        {"library-search", true, "rent"},
        {"library-search-empty", false, "zebra"},
        {"library-search-empty-reading", true, "zebra"},
    };
    for (const char* scheme : {"light", "dark"}) {
        // The lambda captures the state by value because the array is gone when the setup runs;
        // the pointers inside stay valid, as they point to string literals.
        for (const SearchState state : searchStates) {
            fixtures.add(QStringLiteral("%1-%2").arg(QLatin1String(state.name), QLatin1String(scheme)),
                         [state, scheme = QString::fromLatin1(scheme)](FixtureContext& context) {
                             auto* world = new SearchWorld(state.reading, &context.owner);
                             auto* model = new library::SearchScreenModel(world->environment, "", &context.owner);
                             model->appear();
                             // The documents must be listed and the indexer must be in the state
                             // to be shown: at work while reading, otherwise run to its end.
                             // task() is tested before use, as it can be null.
                             SearchWorld::runUntil([&] {
                                 return !model->documents().empty()
                                     && (state.reading ? world->indexer.isWorking()
                                                       : world->indexer.task() && world->indexer.task()->isFinished());
                             });
                             // Set before the query, so the search that follows already runs in
                             // this scope.
                             model->setScope(state.scope);
                             world->search(*model, state.query);
                             usePreviewStyle(scheme);
                             context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                         });
        }
        for (const FilesState state : filesStates) {
            fixtures.add(QStringLiteral("%1-%2").arg(QLatin1String(state.name), QLatin1String(scheme)),
                         [state, scheme = QString::fromLatin1(scheme)](FixtureContext& context) {
                             auto* world = new SearchWorld(state.reading, &context.owner);
                             auto* model = new library::LibraryScreenModel(world->environment, "", "", &context.owner);
                             model->appear();
                             SearchWorld::runUntil([&] {
                                 return state.reading ? world->indexer.isWorking()
                                                      : world->indexer.task() && world->indexer.task()->isFinished();
                             });
                             world->search(*model, state.query);
                             usePreviewStyle(scheme);
                             // This page takes the environment as well as the model. It is a
                             // member of the world, so the pointer holds for as long as
                             // context.owner keeps the world.
                             context.properties.insert(QStringLiteral("environment"),
                                                       QVariant::fromValue<QObject*>(&world->environment));
                             context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                         });
        }
    }
}

}  // namespace quillo::app
