#include "quillo/library/viewer/reader/PdfReaderState.h"

#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/quillo/storage/MinimalPdf.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <filesystem>
#include <optional>

namespace quillo::viewer {
namespace {

namespace fs = std::filesystem;

// The reader's state without a view: the test plays the view, opening the
// file on each reload request and reporting what it found.
class PdfReaderStateTest : public quillo::test::HomeTest {
protected:
    PdfReaderStateTest()
    {
        static int argc = 1;
        static char name[] = "pdf_reader_state_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    fs::path write(int pages)
    {
        storage::test::writeFile(file, storage::test::minimalPdf(pages));
        written = pages;
        return file;
    }

    // What the view finds on a reload: the pages last written, 0 when the
    // file is gone.
    int pagesOnDisk() const { return fs::exists(file) ? written : 0; }

    // Connects the stand-in view: every reload opens the file at once, as
    // Qt's document does for a local file.
    void attach(PdfReaderState& state)
    {
        QObject::connect(&state, &PdfReaderState::reloadRequested, &state, [this, &state] {
            EXPECT_EQ(state.source().toLocalFile().toStdString(), file.string());
            EXPECT_EQ(state.source().query(), QStringLiteral("load=%1").arg(state.loadCount()));
            state.documentLoaded(pagesOnDisk(), 612);
        });
        QObject::connect(&state, &PdfReaderState::jumpRequested, &state, [this](int page) { jumps.push_back(page); });
    }

    fs::path file = home() / "Documents" / "Reader.pdf";
    int written = 0;
    std::vector<int> jumps;
};

TEST_F(PdfReaderStateTest, TheOpeningPageIsShownOnceClampedAndNeverAgain)
{
    struct Case {
        const char* name;
        int pages;
        std::optional<std::int64_t> openingPage;
        std::vector<int> jumps;
    };
    const Case cases[] = {
        {"page 2 of 5", 5, 2, {2}},
        {"page 9 of 5 goes to the last", 5, 9, {4}},
        {"a negative page jumps nowhere", 5, -3, {}},
        {"no opening page", 5, std::nullopt, {}},
        {"page 0 of an empty file", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jumps.clear();
        write(c.pages);
        PdfReaderState state;
        attach(state);
        state.setOpeningPage(c.openingPage);
        QSignalSpy reloads(&state, &PdfReaderState::reloadRequested);
        state.setUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        EXPECT_EQ(reloads.count(), 1);
        EXPECT_EQ(jumps, c.jumps);
        EXPECT_EQ(state.hasJumped(), c.openingPage.has_value());
        EXPECT_EQ(state.hasDocument(), c.pages > 0);

        // Later updates and later opening pages do not jump again.
        state.update();
        state.setOpeningPage(1);
        EXPECT_EQ(jumps, c.jumps);
    }
}

TEST_F(PdfReaderStateTest, ReloadsOnlyWhenTheStampChangesOrNoDocumentShows)
{
    write(12);
    PdfReaderState state;
    attach(state);
    QSignalSpy reloads(&state, &PdfReaderState::reloadRequested);
    state.setViewportWidth(361);
    state.setUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    ASSERT_EQ(reloads.count(), 1);
    const auto firstStamp = state.loaded();

    struct Step {
        const char* name;
        std::function<void()> change;
        int reloads;  // total so far
        std::vector<int> jumps;
        bool hasDocument;
    };
    const fs::file_time_type writtenAt = fs::last_write_time(file);
    const Step steps[] = {
        {"an update with nothing changed", [&] { state.update(); }, 1, {}, true},
        {"the same bytes, size and date", [&] {
             write(12);
             fs::last_write_time(file, writtenAt);
             state.update();
         }, 1, {}, true},
        {"the same stamp with a revision bump", [&] { state.setRevision(1); }, 2, {}, true},
        {"page 10 of a file now 6 pages", [&] {
             state.setCurrentPage(9);
             write(6);
             fs::last_write_time(file, writtenAt);  // the date alone would not show it
             state.setRevision(2);
         }, 3, {5}, true},
        {"the file deleted while shown", [&] {
             fs::remove(file);
             state.update();
         }, 4, {5}, false},
        {"still gone: every update tries again", [&] { state.update(); }, 5, {5}, false},
        {"back again", [&] {
             write(3);
             state.update();
         }, 6, {5}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(reloads.count(), step.reloads);
        EXPECT_EQ(jumps, step.jumps);
        EXPECT_EQ(state.hasDocument(), step.hasDocument);
    }
    EXPECT_NE(state.loaded(), firstStamp);
}

// A file deleted behind the app is told apart from one that does not open:
// the view says it is gone instead of blaming a password or damage.
TEST_F(PdfReaderStateTest, AFileGoneIsMissingAndADamagedOneIsNot)
{
    PdfReaderState state;
    QObject::connect(&state, &PdfReaderState::reloadRequested, &state, [this, &state] {
        state.documentLoaded(pagesOnDisk(), 612);
    });
    storage::test::writeFile(file, "%PDF-1.7\nnot a document at all\n");
    written = 0;  // it opens as nothing
    state.setUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    EXPECT_FALSE(state.hasDocument());
    EXPECT_FALSE(state.isMissing());
    write(2);
    state.update();
    EXPECT_TRUE(state.hasDocument());
    EXPECT_FALSE(state.isMissing());
    fs::remove(file);
    state.update();
    EXPECT_FALSE(state.hasDocument());
    EXPECT_TRUE(state.isMissing());
}

TEST_F(PdfReaderStateTest, StampsOfMissingFilesAreZeroAndDistantPast)
{
    const PdfReaderStamp gone = currentStamp(home() / "missing.pdf", 7);
    EXPECT_EQ(gone.size, 0);
    EXPECT_EQ(gone.modifiedNanoseconds, PdfReaderStamp::distantPast);
    EXPECT_EQ(gone.revision, 7);
    write(2);
    const PdfReaderStamp present = currentStamp(file, 7);
    EXPECT_EQ(present.size, static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_NE(present, gone);
}

TEST_F(PdfReaderStateTest, FitsTheWidthAfterEveryLoadAndZoomsBetweenTheFitAndFive)
{
    write(3);
    PdfReaderState state;
    attach(state);
    // Laid out with no width yet: no fit until a width comes.
    state.setUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    EXPECT_FALSE(state.fitted());
    state.setViewportWidth(306);
    ASSERT_TRUE(state.fitted());
    EXPECT_DOUBLE_EQ(state.scale(), 0.5);
    EXPECT_DOUBLE_EQ(state.minimumScale(), 0.5);

    struct Case {
        const char* name;
        double asked;
        double want;
    };
    for (const Case c : {Case{"in range", 2.0, 2.0}, Case{"above five", 9.0, 5.0}, Case{"below the fit", 0.2, 0.5}}) {
        SCOPED_TRACE(c.name);
        state.setScale(c.asked);
        EXPECT_DOUBLE_EQ(state.scale(), c.want);
    }

    // A reload fits again, whatever the zoom was.
    state.setScale(3);
    state.setRevision(1);
    EXPECT_DOUBLE_EQ(state.scale(), 0.5);

    // A new width at the fit moves the fit; a zoom above it stays.
    state.setViewportWidth(612);
    EXPECT_DOUBLE_EQ(state.scale(), 1.0);
    state.setScale(2);
    state.setViewportWidth(306);
    EXPECT_DOUBLE_EQ(state.scale(), 2.0);
    EXPECT_DOUBLE_EQ(state.minimumScale(), 0.5);

    // A width of zero unfits nothing already fitted, and no document is never fitted.
    fs::remove(file);
    state.update();
    EXPECT_FALSE(state.fitted());
}

}  // namespace
}  // namespace quillo::viewer
