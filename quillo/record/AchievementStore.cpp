/*
 * Turns usage events into a saved record of totals, tool words and earned stamps. An event enters
 * through the posting or awaiting calls, which move to the main executor, and ends in record().
 * That builds the next snapshot on a copy, asks the catalogue what qualifies, publishes the
 * snapshot, writes it to user defaults and then announces a stamp. State changes go through
 * setters that store first and notify second, so an observer that reads the store back sees the
 * new value. The stored record has to be read before an event is applied, or the next save would
 * replace it.
 */
#include "quillo/record/AchievementStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/telemetry/Telemetry.h"

#include <algorithm>
#include <limits>

namespace quillo::record {

namespace {

using foundation::Json;

const foundation::Logger& log()
{
    static const foundation::Logger logger("AchievementStore");
    return logger;
}

// Counters only grow; a sum that would overflow stays at the largest value.
std::int64_t grow(std::int64_t total, std::int64_t amount)
{
    // Leaving early on a negative amount also keeps the subtraction below from overflowing.
    if (amount <= 0)
        return total;
    // Compared by subtraction, because an overflowing signed sum is undefined. With a total 5
    // below the maximum, an amount of 5 is still added exactly, while 6 gives the maximum.
    if (total > std::numeric_limits<std::int64_t>::max() - amount)
        return std::numeric_limits<std::int64_t>::max();
    return total + amount;
}

// The pages an event adds; a negative count counts as none.
std::int64_t pagesOf(const RecordEvent& event)
{
    switch (event.kind()) {
    case RecordEvent::Kind::madeDocument:
    case RecordEvent::Kind::createdBlank:
        return std::max<std::int64_t>(event.pages(), 0);
    default:
        return 0;
    }
}

bool makesDocument(const RecordEvent& event)
{
    return event.kind() == RecordEvent::Kind::madeDocument || event.kind() == RecordEvent::Kind::createdBlank;
}

// A counter member, or 0 (and an incomplete reading) when it is missing,
// not a whole number or negative.
std::int64_t readCounter(const Json& object, const char* member, bool& complete)
{
    const auto it = object.find(member);
    if (it != object.end()) {
        try {
            const auto value = foundation::decodeValue<std::int64_t>(*it, member);
            if (value >= 0)
                return value;
        } catch (const foundation::DecodingError&) {
        }
    }
    // The flag is cleared and not set back, so one bad counter marks the whole reading even when
    // later ones are good.
    complete = false;
    return 0;
}

}  // namespace

AchievementStore::AchievementStore(foundation::UserDefaults& defaults, telemetry::Telemetry& telemetry,
                                   concurrency::Clock& clock, std::string key)
    : m_defaults(defaults), m_telemetry(telemetry), m_clock(clock), m_key(std::move(key))
{
    // Nobody can observe the store yet, so the changes reported during this load reach no one.
    load();
}

AchievementStore& AchievementStore::shared()
{
    static AchievementStore store(foundation::UserDefaults::standard(), telemetry::Telemetry::shared(),
                                  concurrency::Clock::system());
    return store;
}

concurrency::Task<std::vector<Achievement>> AchievementStore::note(RecordEvent event)
{
    // The shared store is made on the main thread too, so hop before touching it.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    // record() has no suspension point, so no other task on the main executor can interleave with
    // it.
    co_return shared().record(event);
}

void AchievementStore::post(RecordEvent event)
{
    // The event moves into the closure because the task may run after post has returned. The
    // achievements that note yields are dropped here.
    concurrency::detach(concurrency::taskFrom([event = std::move(event)]() -> concurrency::Task<void> {
                            co_await note(event);
                        }),
                        &concurrency::MainExecutor::shared());
}

concurrency::Task<std::vector<Achievement>> AchievementStore::noteHere(RecordEvent event, concurrency::Executor& main)
{
    // The store is used after this suspension, so it must still exist when the task resumes.
    co_await concurrency::on(main);
    co_return record(event);
}

void AchievementStore::setJustEarned(std::optional<Achievement> achievement)
{
    // Empty against empty also counts as equal, so dismissing a banner twice notifies once.
    if (m_justEarned == achievement)
        return;
    m_justEarned = std::move(achievement);
    notify(Change::justEarned);
}

void AchievementStore::setSnapshot(RecordSnapshot snapshot)
{
    // An event can leave the record as it was: opening a tool already in the set adds no pages,
    // minutes or words.
    if (m_snapshot == snapshot)
        return;
    m_snapshot = std::move(snapshot);
    notify(Change::snapshot);
}

void AchievementStore::setLoaded()
{
    if (m_isLoaded)
        return;
    m_isLoaded = true;
    notify(Change::isLoaded);
}

void AchievementStore::load()
{
    if (m_isLoaded)
        return;
    // Set before the read, so a missing or unreadable record counts as loaded too and is not tried
    // again. The snapshot is still empty at this point.
    setLoaded();
    const Json stored = m_defaults.getJson(m_key);
    if (stored.is_null())
        return;
    std::optional<Decoded> decoded = decode(stored);
    if (!decoded) {
        log().warning("the stored usage record is unreadable; starting from an empty one");
        return;
    }
    if (!decoded->complete)
        log().warning("the stored usage record is damaged; keeping what could be read");
    // This updates memory only; a partly read record replaces the stored one at the next save.
    setSnapshot(std::move(decoded->snapshot));
}

void AchievementStore::save() { m_defaults.setJson(m_key, encode(m_snapshot)); }

std::vector<Achievement> AchievementStore::record(const RecordEvent& event)
{
    // The constructor has already loaded, so this returns at once; it guards against totals built
    // on an unread record.
    load();
    if (const auto telemetryEvent = event.telemetryEvent())
        m_telemetry.log(*telemetryEvent);

    // Working on a copy gives observers one change for totals, tools and stamps together. A
    // madeDocument of 9 pages adds 9 pages, 2 + 9 / 4 = 4 minutes and one document.
    RecordSnapshot next = m_snapshot;
    next.pagesOffPaper = grow(next.pagesOffPaper, pagesOf(event));
    next.minutesSaved = grow(next.minutesSaved, minutesSaved(event));
    if (makesDocument(event))
        next.documents = grow(next.documents, 1);
    next.tools.insert(event.toolID());
    // Opening a tool is use, not something done, so it stays out of the outcomes; otherwise it
    // could qualify for a stamp by itself.
    if (event.kind() != RecordEvent::Kind::usedTool)
        next.outcomes.insert(event.toolID());

    std::vector<Achievement> earned;
    // Read once, so stamps earned by the same event carry the same date.
    const foundation::Date now = m_clock.now();
    for (const std::string& id : Achievements::qualifying(next.pagesOffPaper, next.tools, next.outcomes)) {
        // Ids earned before still qualify; skipping them keeps their first date and stops a second
        // announcement.
        if (next.hasEarned(id))
            continue;
        next.earned.emplace(id, now);
        if (const Achievement* achievement = Achievements::find(id))
            earned.push_back(*achievement);
    }
    setSnapshot(std::move(next));
    save();

    // Compares the bytes of localised titles, so the order, and with it the stamp announced below,
    // can differ between languages.
    std::sort(earned.begin(), earned.end(), [](const Achievement& a, const Achievement& b) { return a.title < b.title; });
    for (const Achievement& achievement : earned)
        m_telemetry.log(telemetry::TelemetryEvent::earnedStamp(achievement.id));
    // One announcement waits at a time. If two stamps are earned together, the first by title is
    // announced and the other is just recorded, logged and returned; a banner already waiting is
    // not replaced.
    if (!earned.empty() && !m_justEarned)
        setJustEarned(earned.front());
    return earned;
}

void AchievementStore::reset()
{
    // The earned dates go too, so a stamp can be earned again with a new date.
    setSnapshot(RecordSnapshot{});
    save();
}

std::int64_t AchievementStore::minutesSaved(const RecordEvent& event)
{
    switch (event.kind()) {
    case RecordEvent::Kind::madeDocument:
        // Two minutes plus one for each four full pages, counting at most 40 pages: 3 pages give
        // 2, 10 give 4, and 40 or more give 12.
        return 2 + std::min<std::int64_t>(pagesOf(event), 40) / 4;
    case RecordEvent::Kind::converted:
        return 10;
    case RecordEvent::Kind::createdBlank:
        return 1;
    case RecordEvent::Kind::usedTool:
        return 0;
    case RecordEvent::Kind::signed_:
        return 5;
    case RecordEvent::Kind::edited:
        return 2;
    case RecordEvent::Kind::createdForm:
        return 12;
    case RecordEvent::Kind::filledForm:
        return 8;
    case RecordEvent::Kind::translatedDocument:
        return 6;
    case RecordEvent::Kind::liveTranslated:
        return 1;
    case RecordEvent::Kind::protected_:
        return 2;
    }
    // Reached only for a value outside the enumerators. With no default above, a compiler can warn
    // when a new kind has no estimate.
    return 0;
}

Json AchievementStore::encode(const RecordSnapshot& snapshot)
{
    // decode() looks up these same member names, so a rename in one place makes stored values read
    // as missing.
    Json object = Json::object();
    object["pagesOffPaper"] = snapshot.pagesOffPaper;
    object["minutesSaved"] = snapshot.minutesSaved;
    object["documents"] = snapshot.documents;
    Json tools = Json::array();
    for (const std::string& tool : snapshot.tools)
        tools.push_back(tool);
    object["tools"] = std::move(tools);
    Json outcomes = Json::array();
    for (const std::string& outcome : snapshot.outcomes)
        outcomes.push_back(outcome);
    object["outcomes"] = std::move(outcomes);
    Json earned = Json::object();
    for (const auto& [id, date] : snapshot.earned)
        earned[id] = foundation::encodeDate(date);
    object["earned"] = std::move(earned);
    return object;
}

std::optional<AchievementStore::Decoded> AchievementStore::decode(const Json& stored)
{
    // Declared outside the branch because `object` may point at it until the function returns.
    Json parsed;
    const Json* object = &stored;
    if (stored.is_string()) {
        // The record as the text of a JSON object, as other stores keep data.
        try {
            parsed = foundation::parseJson(stored.get<std::string>());
        } catch (const foundation::DecodingError&) {
            return std::nullopt;
        }
        object = &parsed;
    }
    // Checks both routes: a text such as "[1]" parses but holds no object.
    if (!object->is_object())
        return std::nullopt;

    Decoded decoded;
    bool& complete = decoded.complete;
    RecordSnapshot& snapshot = decoded.snapshot;
    snapshot.pagesOffPaper = readCounter(*object, "pagesOffPaper", complete);
    snapshot.minutesSaved = readCounter(*object, "minutesSaved", complete);
    snapshot.documents = readCounter(*object, "documents", complete);

    // A missing list counts as damage here, unlike the outcomes below. An entry that is not text
    // is dropped and the rest are kept.
    if (const auto tools = object->find("tools"); tools != object->end() && tools->is_array()) {
        for (const Json& tool : *tools) {
            if (tool.is_string())
                snapshot.tools.insert(tool.get<std::string>());
            else
                complete = false;
        }
    } else {
        complete = false;
    }

    // A record kept before outcomes were has none: what it earned stays earned.
    if (const auto outcomes = object->find("outcomes"); outcomes != object->end()) {
        if (!outcomes->is_array())
            complete = false;
        else
            for (const Json& outcome : *outcomes) {
                if (outcome.is_string())
                    snapshot.outcomes.insert(outcome.get<std::string>());
                else
                    complete = false;
            }
    }

    if (const auto earned = object->find("earned"); earned != object->end() && earned->is_object()) {
        for (const auto& [id, value] : earned->items()) {
            std::optional<foundation::Date> date;
            // Asking for a double from another JSON type would throw. A stamp without a readable
            // date is dropped, and record() can earn it again with the current date.
            if (value.is_number())
                date = foundation::dateFromSecondsSinceReferenceDate(value.get<double>());
            if (date)
                snapshot.earned.emplace(id, *date);
            else
                complete = false;
        }
    } else {
        complete = false;
    }
    return decoded;
}

std::shared_ptr<const AchievementStore::Observer> AchievementStore::observe(Observer onChange)
{
    auto observer = std::make_shared<const Observer>(std::move(onChange));
    // Held weakly; an expired entry stays in the list until the next notification removes it.
    m_observers.push_back(observer);
    return observer;
}

void AchievementStore::notify(Change change)
{
    // Locked first: an observer may start or stop observations.
    std::vector<std::shared_ptr<const Observer>> live;
    std::erase_if(m_observers, [&live](const std::weak_ptr<const Observer>& weak) {
        auto observer = weak.lock();
        if (!observer)
            return true;
        live.push_back(std::move(observer));
        return false;
    });
    // An observer added during this loop first hears the next change, and one whose handle is
    // dropped meanwhile can still be called this once.
    for (const auto& observer : live)
        (*observer)(change);
}

}  // namespace quillo::record
