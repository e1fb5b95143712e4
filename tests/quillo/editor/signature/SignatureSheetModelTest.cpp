/*
 * Drives the signature sheet's model as its owner and the user's taps do, and checks the signals,
 * the recorded events and haptics, and the store behind it. Most tests get a sheet from present(),
 * which loads the saved strip, then choose a mode, give it work and use, delete or cancel. Saves,
 * marks, deletions and lifts run on after the call that starts them, so the main executor has to
 * be run before their results are read. The base fixture owns the store, the virtual clock and the
 * defaults; the lifting fixture adds photo files in the test home.
 */
#include "quillo/editor/signature/SignatureSheetModel.h"

#include "quillo/editor/signature/InkDrawingState.h"
#include "quillo/editor/signature/SavedSignatureList.h"
#include "quillo/editor/signature/SignatureRendering.h"

#include "tests/quillo/editor/signature/SignaturePhotos.h"
#include "tests/support/TestHome.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/SignatureStore.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace quillo::signature {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> bytesOf(const QByteArray& data) { return {data.begin(), data.end()}; }

void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream closes with this statement, so the model can read the whole file at
    // once.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ink::Stroke line(double x0, double y0, double x1, double y1)
{
    return ink::Stroke{{ink::InkType::pen, graphics::Color::black(), kPenWidth}, {{x0, y0}, {x1, y1}}};
}

class SignatureSheetModelTest : public quillo::test::HomeTest {
protected:
    SignatureSheetModelTest()
    {
        // QCoreApplication keeps references to argc and argv, so they must last as long as it
        // does. The first test in the process makes it and later ones find it there, as nothing
        // here deletes it.
        static int argc = 1;
        static char name[] = "signature_model_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // The saves a tap started run on after it; they reach the store before
    // the store goes.
    ~SignatureSheetModelTest() override
    {
        // The first run lets queued work start, the wait goes through the store, and the last run
        // takes what was posted back meanwhile. The members are still whole in the destructor's
        // body, so that work can use them.
        concurrency::MainExecutor::shared().runUntilIdle();
        concurrency::syncWait(store.all());
        concurrency::MainExecutor::shared().runUntilIdle();
    }

    SignatureSheetServices services()
    {
        SignatureSheetServices s{store};
        s.defaults = &defaults;
        // Both callbacks write to the fixture's vectors through this, so a sheet must not outlive
        // the fixture. The sheets are locals of the test bodies and go first.
        s.note = [this](record::RecordEvent event) { events.push_back(event); };
        s.haptics = [this](SignatureHaptic haptic) { haptics.push_back(haptic); };
        return s;
    }

    // A sheet as the owner presents it: the strip loaded.
    std::unique_ptr<SignatureSheetModel> present()
    {
        auto model = std::make_unique<SignatureSheetModel>(services());
        concurrency::syncWait(model->reloadSaved());
        return model;
    }

    // Fire-and-forget bookkeeping runs on after the tap; wait until the store
    // holds `count` signatures.
    std::vector<storage::StoredSignature> storedOnce(std::size_t count)
    {
        std::vector<storage::StoredSignature> all;
        // After the last round the latest reading is returned whatever its size, so a save that
        // never comes shows in the caller's own check and not as a hang.
        for (int i = 0; i < 10'000; ++i) {
            concurrency::MainExecutor::shared().runUntilIdle();
            all = concurrency::syncWait(store.all());
            if (all.size() == count)
                break;
            std::this_thread::yield();
        }
        return all;
    }

    void waitUntil(const std::function<bool()>& done)
    {
        // The condition is tried while the main executor runs, for 60 seconds at most. ASSERT_TRUE
        // may only stand in a function that returns void, so callers read the result from the
        // model.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(done, 60s));
    }

    // The order of these members counts: the store is built from files and clock, so both come
    // before it and are destroyed after it.
    storage::FileStore files = storage::FileStore::fromEnvironment();
    concurrency::VirtualClock clock;
    storage::SignatureStore store{files, clock};
    foundation::UserDefaults defaults{home() / "defaults.json"};
    std::vector<record::RecordEvent> events;
    std::vector<SignatureHaptic> haptics;
};

TEST_F(SignatureSheetModelTest, AKeptSignatureLeadsTheNextSheetAndOneLeftOffIsNotSaved)
{
    // An older saved signature, so "first" means something.
    concurrency::syncWait(store.save(*renderTypedSignature("Old", ScriptFont::kristi, inkChoices()[0])));
    // The clock moves only when told to. Without this step both signatures would carry the same
    // time and their order would prove nothing.
    clock.advance(1h);

    auto sheet = present();
    QSignalSpy done(sheet.get(), &SignatureSheetModel::done);
    sheet->setMode(SignatureMode::type);
    sheet->setTyped(QStringLiteral("Ada Lovelace"));
    ASSERT_TRUE(sheet->hasSignature());
    sheet->useSignature();
    // The signal comes within useSignature itself, with no executor run between; the save follows
    // later, which is why storedOnce is needed below.
    ASSERT_EQ(done.count(), 1);
    const auto handed = bytesOf(done.at(0).at(0).toByteArray());
    EXPECT_TRUE(imaging::decode(handed)) << "PNG bytes leave the sheet";

    const auto all = storedOnce(2);
    ASSERT_EQ(all.size(), 2u);
    auto next = present();
    ASSERT_EQ(next->saved().count(), 2);
    EXPECT_EQ(next->saved().signatures().front().data, handed) << "the new signature comes first";

    // keepsIt off: handed over, never saved.
    next->setKeepsIt(false);
    // The new sheet is still in draw mode, so a single stroke is enough to make a signature.
    next->drawing().append(line(10, 10, 90, 40));
    next->useSignature();
    concurrency::MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(concurrency::syncWait(store.all()).size(), 2u);
    // One event for each use: the signature that was not kept is noted too.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(SignatureSheetModelTest, ASavedCardHandsBackItsBytesUnchangedAndMovesToTheFront)
{
    // Not even an image: a card's bytes go out as stored, whatever mode or ink.
    const std::vector<std::uint8_t> odd = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    // The odd card is saved an hour before the other, so it starts second and can only lead by
    // being marked as used.
    const auto first = concurrency::syncWait(store.save(odd));
    clock.advance(1h);
    const auto second = concurrency::syncWait(store.save(*renderTypedSignature("B", ScriptFont::kristi, inkChoices()[0])));
    clock.advance(1h);

    auto sheet = present();
    ASSERT_EQ(sheet->saved().signatures().front().id, second.id);
    // The tester checks the list model's signals and indexes whenever it changes, and ends the run
    // at the first breach.
    QAbstractItemModelTester tester(&sheet->saved(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Keeping is switched off to show that it governs new signatures only; a saved card is still
    // marked as used.
    sheet->setKeepsIt(false);
    sheet->setMode(SignatureMode::photo);
    sheet->selectInk(2);
    QSignalSpy done(sheet.get(), &SignatureSheetModel::done);
    sheet->useSaved(QString::fromStdString(first.id.text()));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(bytesOf(done.at(0).at(0).toByteArray()), odd);
    // A saved card gives the selection haptic and nothing else; a new signature gives success, as
    // a later test shows.
    ASSERT_EQ(haptics, std::vector<SignatureHaptic>{SignatureHaptic::selection});

    std::vector<storage::StoredSignature> all;
    // The number of cards stays at two here, so storedOnce could return before the mark is made;
    // this loop waits for the order to change instead.
    for (int i = 0; i < 10'000; ++i) {
        concurrency::MainExecutor::shared().runUntilIdle();
        all = concurrency::syncWait(store.all());
        if (!all.empty() && all.front().id == first.id)
            break;
        std::this_thread::yield();
    }
    ASSERT_EQ(all.front().id, first.id) << "marked used: first at the next visit";
    EXPECT_EQ(all.size(), 2u) << "taking a saved card saves nothing new";
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().kind(), record::RecordEvent::Kind::signed_);
}

// The saves and marks a tap starts run on after the tap; a store that goes
// before they ran (its owner's, as a test's store at the end of the test)
// does them first instead of being read by them later.
TEST_F(SignatureSheetModelTest, AStoreThatGoesFirstStillKeepsWhatTheTapsStarted)
{
    const auto card = concurrency::syncWait(store.save(*renderTypedSignature("Old", ScriptFont::kristi, inkChoices()[0])));
    clock.advance(1h);
    // A second store on the same files can be destroyed while the fixture's one lives on to name
    // the folder.
    auto own = std::make_unique<storage::SignatureStore>(files, clock);
    SignatureSheetServices services{*own};
    services.defaults = &defaults;
    auto sheet = std::make_unique<SignatureSheetModel>(services);
    concurrency::syncWait(sheet->reloadSaved());
    sheet->useSaved(QString::fromStdString(card.id.text()));
    sheet->setMode(SignatureMode::type);
    sheet->setTyped(QStringLiteral("Ada Lovelace"));
    sheet->useSignature();
    sheet.reset();  // the sheet closes with its taps
    // No executor run stands between the taps and this line, so saves and marks still waiting must
    // be done while the store is destroyed.
    own.reset();
    // Read from the folder before anything else runs on this thread.
    std::vector<fs::path> cards;
    for (const auto& entry : fs::directory_iterator(store.folderURL()))
        cards.push_back(entry.path());
    EXPECT_EQ(cards.size(), 2u) << "the new signature was saved before its store went";
    const auto touched = foundation::files::info(store.folderURL() / (card.id.text() + ".png"));
    ASSERT_TRUE(touched);
    // The clock stands an hour past the card's save, so this time can only come from the mark.
    EXPECT_EQ(touched->modified, clock.now()) << "the card was marked used before its store went";
    // Whatever is still queued runs here, after the sheet and its store are gone, and must cope
    // with that.
    concurrency::MainExecutor::shared().runUntilIdle();
}

TEST_F(SignatureSheetModelTest, DeletingTheLastCardRemovesTheStrip)
{
    const auto only = concurrency::syncWait(store.save(*renderTypedSignature("C", ScriptFont::kristi, inkChoices()[0])));
    auto sheet = present();
    QAbstractItemModelTester tester(&sheet->saved(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy count(&sheet->saved(), &SavedSignatureList::countChanged);
    QSignalSpy removed(&sheet->saved(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&sheet->saved(), &QAbstractItemModel::modelReset);
    ASSERT_EQ(sheet->saved().count(), 1);
    sheet->deleteSaved(QString::fromStdString(only.id.text()));
    // The count of running tasks falls to zero once the deletion has ended, so the list and the
    // store can both be read after it.
    waitUntil([&] { return sheet->runningTasks() == 0; });
    EXPECT_EQ(sheet->saved().count(), 0);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(removed.count(), 1) << "one row goes; the list is not reset";
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(concurrency::syncWait(store.all()).empty());
}

TEST_F(SignatureSheetModelTest, CancelHandsOverNothingAndSavesNothing)
{
    auto sheet = present();
    sheet->drawing().append(line(0, 0, 50, 50));
    QSignalSpy done(sheet.get(), &SignatureSheetModel::done);
    QSignalSpy cancelled(sheet.get(), &SignatureSheetModel::cancelled);
    sheet->cancel();
    // The executor is run before the checks, so that a save started by mistake would have its
    // chance to show.
    concurrency::MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(concurrency::syncWait(store.all()).empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(haptics.empty());
}

TEST_F(SignatureSheetModelTest, EachUseNotesOneSignedEventAndFeedbackFollowsTheSetting)
{
    auto sheet = present();
    QSignalSpy done(sheet.get(), &SignatureSheetModel::done);
    // A fresh sheet is in draw mode with no strokes, so there is no signature to hand over.
    sheet->useSignature();
    EXPECT_EQ(done.count(), 0) << "nothing to use: nothing happens";
    EXPECT_TRUE(events.empty());

    sheet->setMode(SignatureMode::type);
    sheet->setTyped(QStringLiteral("   "));
    EXPECT_FALSE(sheet->hasSignature()) << "a blank name is no signature";
    sheet->setTyped(QStringLiteral("Grace"));
    sheet->useSignature();
    // The setting is changed while the sheet is open and the next use already follows it, so it is
    // read at each use.
    defaults.set(navigation::HapticSettings::kKey, false);
    sheet->useSignature();
    EXPECT_EQ(done.count(), 2);
    // The two uses of the same name count as two events; turning haptics off silences the feedback
    // and not the record.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events)
        EXPECT_EQ(event.kind(), record::RecordEvent::Kind::signed_);
    EXPECT_EQ(haptics, std::vector<SignatureHaptic>{SignatureHaptic::success}) << "none once haptics are off";
}

TEST_F(SignatureSheetModelTest, ModesKeepTheirWorkAndOnlyTheCurrentOneCounts)
{
    auto sheet = present();
    QSignalSpy has(sheet.get(), &SignatureSheetModel::hasSignatureChanged);
    sheet->drawing().append(line(0, 0, 50, 20));
    EXPECT_TRUE(sheet->hasSignature());
    sheet->setMode(SignatureMode::type);
    EXPECT_FALSE(sheet->hasSignature());
    sheet->setMode(SignatureMode::draw);
    EXPECT_EQ(sheet->strokeCount(), 1) << "the drawing stays while another mode shows";
    // Three changes: on with the stroke, off in type mode where no name is typed, and on again
    // back in draw mode.
    EXPECT_EQ(has.count(), 3);
    const auto png = imaging::decode(*sheet->renderedSignature());
    ASSERT_TRUE(png);
    // The line is 50 by 20 points. With the 6 and 16 added that is 72 by 42, and at three pixels a
    // point 216 by 126.
    EXPECT_EQ(png->width, static_cast<int>(std::ceil((50 + 6 + 16) * 3.0)));
    EXPECT_EQ(png->height, static_cast<int>(std::ceil((20 + 6 + 16) * 3.0)));
}

class LiftingModelTest : public SignatureSheetModelTest {
protected:
    // Writes a painted photo into the test home under the given name and returns its path. By
    // default it is 1200 by 900 with tag 1.
    fs::path photo(const char* name, const test::SignaturePhoto& p = {})
    {
        const auto file = home() / name;
        writeFile(file, test::signaturePhotoJPEG(p));
        return file;
    }
};

TEST_F(LiftingModelTest, AChosenFileThatIsNoPictureChangesNothing)
{
    auto sheet = present();
    sheet->setMode(SignatureMode::photo);
    sheet->choosePhoto(photo("signature.jpg"));
    waitUntil([&] { return !sheet->isLifting(); });
    ASSERT_TRUE(sheet->hasLifted());
    // A copy, to compare with after each failed choice and after the change of ink.
    const auto lifted = sheet->lifted();

    // The spy is set up after the first lift has ended, so it counts only what the bad files
    // cause.
    QSignalSpy changed(sheet.get(), &SignatureSheetModel::liftedChanged);
    const auto text = home() / "notes.jpg";
    writeFile(text, {'n', 'o', 't', 'e', 's'});
    for (const auto& file : {text, home() / "missing.png"}) {
        SCOPED_TRACE(file.string());
        // The photo is given here as a file URL in a string, and above as a plain path; the model
        // takes both.
        sheet->choosePhoto(QString::fromStdString("file://" + file.string()));
        // The flag goes up at once, before the file is known to be bad, and comes down again when
        // the lift fails.
        EXPECT_TRUE(sheet->isLifting());
        waitUntil([&] { return !sheet->isLifting(); });
        EXPECT_EQ(sheet->lifted(), lifted);
    }
    EXPECT_EQ(changed.count(), 0);

    // A picture chosen again, then a new ink: the photo is lifted again in
    // the new colour.
    sheet->choosePhoto(photo("again.jpg"));
    waitUntil([&] { return !sheet->isLifting(); });
    sheet->selectInk(2);
    EXPECT_TRUE(sheet->isLifting());
    waitUntil([&] { return !sheet->isLifting(); });
    const auto red = imaging::decode(*sheet->lifted());
    ASSERT_TRUE(red);
    // Both photos are painted from the same parameters with the same noise, so the ink colour is
    // what makes the results differ.
    EXPECT_NE(*sheet->lifted(), *lifted);
}

TEST_F(LiftingModelTest, ASlowLiftOvertakenByASecondEndsWithTheSecond)
{
    // The first lift is held until the second has come back.
    std::mutex mutex;
    // These locals are declared before the sheet because the lift below refers to them, and they
    // must outlive it.
    std::condition_variable released;
    bool release = false;
    std::atomic<int> calls = 0;
    auto s = services();
    s.lift = [&](std::span<const std::uint8_t> bytes, const graphics::Color& ink) {
        // Only the first call waits. It is held away from the test's own thread, which goes on to
        // choose the second photo.
        if (calls++ == 0) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
        }
        return liftSignature(bytes, ink);
    };
    SignatureSheetModel sheet(s);
    sheet.setMode(SignatureMode::photo);
    QSignalSpy lifting(&sheet, &SignatureSheetModel::isLiftingChanged);

    sheet.choosePhoto(photo("slow.jpg", {1200, 900}));
    // The second photo must not be chosen before the first lift has taken call number zero;
    // otherwise the quick one could be the one held.
    waitUntil([&] { return calls == 1; });
    // A narrower picture, so its result differs from the first and a late overwrite would show.
    sheet.choosePhoto(photo("quick.jpg", {600, 900}));
    waitUntil([&] { return sheet.hasLifted(); });
    // The flag is already down although the first lift is still held: it follows the latest
    // choice, not the number of lifts running.
    EXPECT_FALSE(sheet.isLifting());
    const auto second = sheet.lifted();
    {
        // The flag is set under the mutex, so the waiting lift cannot miss it between its check
        // and its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // This waits for the overtaken lift as well, so the comparison below is made after its result
    // has come in.
    waitUntil([&] { return sheet.runningTasks() == 0; });
    EXPECT_EQ(sheet.lifted(), second) << "the earlier lift ended later and changed nothing";
    EXPECT_EQ(lifting.count(), 2) << "on once, off once: at the latest lift's end";
}

}  // namespace
}  // namespace quillo::signature
