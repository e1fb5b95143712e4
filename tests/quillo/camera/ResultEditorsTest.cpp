/*
 * Tests the screens that turn a finished capture into a result: the ID photo editor with its size
 * sheet, the time stamp, the recognised text, the stitch and the saved screen, and then the router
 * that picks among them. Each test makes a session, gives it to a model, calls appear and pumps
 * the main loop until the model reports an end state. Files written along the way are measured
 * with command-line tools rather than with the code under test. The fixture records arrivals,
 * shared files and completions, and calling closeArrival plays the user leaving the arrival
 * screen.
 */
#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/IDPhotoEditorModel.h"
#include "quillo/camera/IDPhotoSizesModel.h"
#include "quillo/camera/SavedScreenModel.h"
#include "quillo/camera/StitchEditorModel.h"
#include "quillo/camera/TextResultModel.h"
#include "quillo/camera/TimestampSaveModel.h"

#include "platform/foundation/Files.h"
#include "platform/imageproc/Compositing.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>

namespace quillo::camera {
namespace {

using capture::CaptureMode;
using capture::IDPhotoBackground;
using capture::IDPhotoSpec;
using quillo::test::listedImages;
using quillo::test::runTool;
using test::runMainUntil;
using test::runOnMain;
namespace fs = std::filesystem;

// Returns a reference into the shared list. An unknown name throws, so a misspelt size fails its
// test instead of yielding some other size.
const IDPhotoSpec& spec(std::string_view name)
{
    for (const IDPhotoSpec& s : IDPhotoSpec::all())
        if (s.name == name)
            return s;
    throw std::logic_error("no such size");
}

std::vector<std::string> names(const std::vector<IDPhotoSpec>& specs)
{
    std::vector<std::string> list;
    for (const auto& s : specs)
        list.push_back(s.name);
    return list;
}

// The value() call throws when the file cannot be read, which fails the test at that point.
Bytes readBytes(const fs::path& file) { return imaging::readFile(file).value(); }

// qpdf exits with 0 only when it has neither errors nor warnings, so a file that is merely
// repairable fails as well.
void expectValidPDF(const fs::path& pdf)
{
    const auto check = runTool({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// Base of the result screen tests, with recorders for everything a model sends out through its
// environment.
class ResultEditorsTest : public test::CaptureScreenTest {
protected:
    // Hides the base fixture's version: it passes no router and no clock, and adds recorders for
    // shared files and review requests.
    DocumentReviewModel::Environment environment()
    {
        return {engines().store,
                nullptr,
                nullptr,
                [this](storage::StoredDocument document, std::function<void()> onClose, QObject* parent) -> QObject* {
                    arrivals.push_back(document);
                    closeArrival = std::move(onClose);
                    return new QObject(parent);
                },
                {},
                [this](const fs::path& file) { shown.push_back(file); },
                [this] { ++reviewRequests; }};
    }
    std::vector<storage::StoredDocument> library() { return runOnMain(engines().store.allDocuments()); }
    // Runs whatever is still queued on the main executor. Tests call it before claiming that
    // something did not happen, since a late task could otherwise arrive after the check.
    static void settle() { concurrency::MainExecutor::shared().runUntilIdle(); }

    // These two hide the base fixture's members of the same names; the environment above fills
    // these.
    std::vector<storage::StoredDocument> arrivals;
    std::function<void()> closeArrival;
    std::vector<fs::path> shown;
    int reviewRequests = 0;
    int completed = 0;
};

// --- the sizes sheet ---

TEST(IDPhotoSizes, SearchSpansEveryFamilyAndABlankQueryListsTheSegment)
{
    using F = IDPhotoSpec::Family;
    // The family column is the segment selected at the time. It decides the rows for a blank query
    // and is ignored once there is text to search, which is why the visa rows turn up under the
    // common segment.
    struct Case {
        const char* name;
        const char* query;
        F family;
        std::vector<std::string> want;
    } const cases[] = {
        {"a blank query lists the ten common sizes", "", F::common,
         {"25 × 35 mm", "35 × 45 mm", "35 × 49 mm", "30 × 40 mm", "33 × 48 mm", "40 × 50 mm", "40 × 60 mm",
          "50 × 70 mm", "35 × 35 mm", "38 × 38 mm"}},
        {"spaces and tabs only are blank", " \t ", F::id,
         {"UAE ID", "Saudi ID", "Driving Licence", "Student Card", "Work Permit"}},
        {"35 × 45 with the multiplication sign finds all seven", "35 × 45", F::id,
         {"35 × 45 mm", "Schengen Visa", "UK Passport", "Indonesia Visa", "Australia Visa", "UAE ID",
          "Driving Licence"}},
        {"a Latin x matches nothing", "35 x 45", F::common, {}},
        {"the inch label finds the square US and India sizes", "2.0 × 2.0 in", F::common,
         {"US Passport", "US Visa", "India Visa"}},
        {"trimmed, any case, across families", "  VISA ", F::common,
         {"US Visa", "Schengen Visa", "Canada Visa", "India Visa", "China Visa", "Indonesia Visa", "Japan Visa",
          "Australia Visa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so the order of the sizes is part of what is tested.
        EXPECT_EQ(names(IDPhotoSizesModel::filtered(QString::fromUtf8(c.query), c.family)), c.want);
    }
}

TEST(IDPhotoSizes, TheSheetMarksTheSelectionByNameAndReportsPicks)
{
    std::vector<std::string> picked;
    int cancelled = 0;
    // The first argument is the name of the current selection. The sheet reports through the two
    // callbacks and leaves its owner to act on them.
    IDPhotoSizesModel sheet("UK Passport", [&](const IDPhotoSpec& s) { picked.push_back(s.name); },
                            [&] { ++cancelled; });
    EXPECT_EQ(sheet.familyName(), "common");  // whatever the selection's family
    EXPECT_FALSE(sheet.isSearching());
    sheet.setQuery(QStringLiteral("35 × 45"));
    EXPECT_TRUE(sheet.isSearching());
    const QVariantList rows = sheet.rows();
    ASSERT_EQ(rows.size(), 7);
    int selected = 0;
    // Adds up the flags, so a second marked row would give 2 and fail the check below.
    for (const auto& row : rows)
        selected += row.toMap()["selected"].toBool();
    EXPECT_EQ(selected, 1);  // seven share the millimetres, one shares the name
    EXPECT_TRUE(rows[2].toMap()["selected"].toBool());
    // The inches are rounded to one decimal: 35 / 25.4 is 1.38 and 45 / 25.4 is 1.77, shown as 1.4
    // and 1.8.
    EXPECT_EQ(rows[0].toMap()["detail"].toString(), QStringLiteral("35 × 45 mm  ·  1.4 × 1.8 in"));
    EXPECT_EQ(rows[2].toMap()["accessibleName"].toString(), QStringLiteral("UK Passport, 35 × 45 mm"));
    EXPECT_TRUE(sheet.emptyText().isEmpty());

    sheet.setQuery(QStringLiteral("  zz "));
    EXPECT_TRUE(sheet.rows().isEmpty());
    EXPECT_EQ(sheet.emptyText(), QStringLiteral("No size matches “  zz ”"));  // as typed
    // The segment is changed while the search still has text, then the text is cleared, to show
    // that the choice was kept.
    sheet.setFamilyName(QStringLiteral("visa"));
    sheet.setQuery({});
    EXPECT_EQ(sheet.rows().size(), 10);  // the segment chosen while searching
    EXPECT_EQ(sheet.rows()[0].toMap()["name"].toString(), QStringLiteral("US Passport"));
    // 51 / 25.4 is 2.008, which is how this size comes to match the label 2.0 × 2.0 in.
    EXPECT_EQ(spec("US Passport").sizeLabel(), "51 × 51 mm");

    sheet.pick(QStringLiteral("Japan Visa"));
    sheet.cancel();
    EXPECT_EQ(picked, std::vector<std::string>{"Japan Visa"});
    EXPECT_EQ(cancelled, 1);
}

// --- the ID photo editor's rules ---

TEST(IDPhotoEditorRules, ChipsWarningsAndSliderTexts)
{
    // US Passport is already among the five standing choices, so the list keeps its order and
    // length. Japan Visa is not, so it goes in front and makes six.
    EXPECT_EQ(names(IDPhotoEditorModel::specChoices(spec("US Passport"))),
              (std::vector<std::string>{"25 × 35 mm", "35 × 45 mm", "US Passport", "Schengen Visa", "40 × 60 mm"}));
    EXPECT_EQ(names(IDPhotoEditorModel::specChoices(spec("Japan Visa"))),
              (std::vector<std::string>{"Japan Visa", "25 × 35 mm", "35 × 45 mm", "US Passport", "Schengen Visa",
                                        "40 × 60 mm"}));

    // A failed replacement counts only when a replacement was asked for, so keepOriginal with
    // replaced false gives no warning. When both steps fail, the two texts are joined with the
    // face first.
    struct Warning {
        const char* name;
        bool face, replaced;
        IDPhotoBackground background;
        std::optional<std::string> want;
    } const warnings[] = {
        {"all went well", true, true, IDPhotoBackground::white, std::nullopt},
        {"no face", false, true, IDPhotoBackground::white, "No face found — centred instead"},
        {"keeping the background never warns", true, false, IDPhotoBackground::keepOriginal, std::nullopt},
        {"both, face first", false, false, IDPhotoBackground::blue,
         "No face found — centred instead · Background could not be replaced"},
    };
    for (const auto& c : warnings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IDPhotoEditorModel::renderWarning(c.face, c.replaced, c.background), c.want);
    }

    // The sign flag is for offsets, where zero also carries a plus. Head sizes are shown without
    // one.
    struct Percent {
        double value;
        bool sign;
        const char* want;
    } const percents[] = {{1.0, false, "100%"}, {1.4, false, "140%"}, {0.05, true, "+5%"},
                          {0, true, "+0%"},     {-0.15, true, "-15%"}};
    for (const auto& c : percents)
        EXPECT_EQ(IDPhotoEditorModel::percentText(c.value, c.sign), c.want) << c.want;
}

// Adds a portrait with a face that can be found and a helper that waits for the first render.
class IDPhotoEditorTest : public ResultEditorsTest {
protected:
    Bytes portrait = imaging::encodeJPEG(quillo::test::vision::syntheticPortrait(760, 1000, {380, 440}, 190), 0.92).value();

    std::unique_ptr<IDPhotoEditorModel> editor(CaptureSessionModel& s)
    {
        auto model = std::make_unique<IDPhotoEditorModel>(s, [this] { ++completed; }, environment());
        model->appear();
        // A session without a photo never finishes a render, so the second half of the condition
        // ends the wait in that case: no frame and nothing in progress.
        EXPECT_TRUE(runMainUntil([&] { return model->finishedRenders() > 0 || (!model->frame() && !model->isWorking()); }));
        settle();
        return model;
    }
};

TEST_F(IDPhotoEditorTest, HeadSizeIsTheInverseOfTheCropScale)
{
    auto s = session(CaptureMode::idPhoto, {});
    IDPhotoEditorModel model(*s, {}, environment());
    struct Case {
        double headSize;
        // A larger head needs a smaller crop, so 1.4 gives a scale of about 0.714. For 0.1 the
        // inverse would be 10, but the scale stops at 5.
        double scale;
    } const cases[] = {{1.4, 1 / 1.4}, {0.7, 1 / 0.7}, {1.0, 1.0}, {0.1, 5.0}};
    for (const auto& c : cases) {
        model.setHeadSize(c.headSize);
        EXPECT_NEAR(model.adjustment().scale, c.scale, 1e-12) << c.headSize;
    }
    model.setHeadSize(1.4);
    model.setOffsetY(0.05);
    // Adjusting the offset must not rebuild the adjustment with a default scale.
    EXPECT_NEAR(model.adjustment().scale, 1 / 1.4, 1e-12);  // up and down keeps the scale
    EXPECT_NEAR(model.headSize(), 1.4, 1e-12);
    EXPECT_EQ(model.offsetText(), "+5%");
    EXPECT_TRUE(model.showsReset());
    // Reset puts back both values, so the head size and the offset are each read again below.
    model.resetAdjustment();
    EXPECT_FALSE(model.showsReset());
    EXPECT_EQ(model.headSizeText(), "100%");
    EXPECT_EQ(model.offsetText(), "+0%");
}

TEST_F(IDPhotoEditorTest, WithoutAPhotoNothingRendersAndSaveStaysOff)
{
    auto empty = session(CaptureMode::idPhoto, {});
    auto model = editor(*empty);
    EXPECT_FALSE(model->frame());
    EXPECT_FALSE(model->isWorking());
    EXPECT_FALSE(model->warning());
    EXPECT_FALSE(model->canSave());
    // The empty session never reached the studio at all, as opposed to reaching it and failing.
    EXPECT_EQ(engines().studio.renders(), 0);

    // Bytes that do not decode: the render's own error is the line under the preview.
    auto broken = session(CaptureMode::idPhoto, {Bytes{'n', 'o', 't'}});
    auto failed = editor(*broken);
    EXPECT_EQ(failed->warning(), "This image could not be read.");
    EXPECT_FALSE(failed->result());
    EXPECT_FALSE(failed->canSave());
    EXPECT_FALSE(failed->isWorking());
}

TEST_F(IDPhotoEditorTest, ARenderFindsTheFaceAndAFlatPictureWarns)
{
    auto s = session(CaptureMode::idPhoto, {portrait});
    auto model = editor(*s);
    ASSERT_TRUE(model->result());
    // This matches 35 × 45 mm at 600 pixels per inch: 35 / 25.4 × 600 is 826.8 and 45 / 25.4 × 600
    // is 1063.0.
    EXPECT_EQ(model->result()->pixelSize, (capture::SizeF{827, 1063}));
    EXPECT_EQ(model->status(), IDPhotoEditorModel::Status::FaceFound);
    EXPECT_EQ(model->statusText(), "Face found and centred to the standard.");
    EXPECT_TRUE(model->canSave());
    EXPECT_FALSE(model->isWorking());

    // A picture of one colour holds neither a face nor a subject to cut out, so both steps fail
    // while the render itself still gives a result.
    auto flat = session(CaptureMode::idPhoto, {test::flatPhoto(600, 800)});
    auto warned = editor(*flat);
    ASSERT_TRUE(warned->result());
    EXPECT_EQ(warned->warning(), "No face found — centred instead · Background could not be replaced");
    EXPECT_TRUE(warned->canSave());  // the centred photo can still be saved
    warned->setBackground(IDPhotoBackground::keepOriginal);
    // The wait relies on the background change making the model busy at once; otherwise it could
    // end before the new render.
    ASSERT_TRUE(runMainUntil([&] { return !warned->isWorking(); }));
    // The same photo still has no face, but the background part is gone because no replacement is
    // wanted any more.
    EXPECT_EQ(warned->warning(), "No face found — centred instead");
}

TEST_F(IDPhotoEditorTest, ACancelledRenderNeverPublishesAndADragRendersOnce)
{
    auto s = session(CaptureMode::idPhoto, {portrait});
    auto model = editor(*s);
    // The studio's counter includes the render that editor() waited for, so the drag is measured
    // as a difference.
    const int before = engines().studio.renders();
    QSignalSpy results(model.get(), &IDPhotoEditorModel::resultChanged);
    QSignalSpy busy(model.get(), &IDPhotoEditorModel::busyChanged);

    // Twenty slider steps in one turn of the loop: each cancels the one before
    // it, and the studio skips those it had not begun.
    for (int i = 1; i <= 20; ++i)
        model->setHeadSize(1.0 + i * 0.02);
    // finishedRenders also counts cancelled renders: one from opening the editor and twenty from
    // the slider. Waiting for all of them makes sure that no late one can still publish.
    ASSERT_TRUE(runMainUntil([&] { return model->finishedRenders() == 1 + 20; }));
    EXPECT_EQ(engines().studio.renders() - before, 1);
    // The single signal belongs to the last slider step, the only one whose picture may be shown.
    EXPECT_EQ(results.count(), 1);
    EXPECT_EQ(busy.count(), 0);  // framing renders show no progress

    // Two background changes: the first is cancelled and never shows; the card goes with the last.
    model->setBackground(IDPhotoBackground::red);
    model->setBackground(IDPhotoBackground::blue);
    // The 21 so far plus the two background changes. The cancelled red one counts as finished too.
    ASSERT_TRUE(runMainUntil([&] { return model->finishedRenders() == 23; }));
    EXPECT_FALSE(model->isWorking());
    EXPECT_EQ(results.count(), 2);
    // The count covers the whole test, so the twenty framing renders added none: they reuse the
    // cut-out prepared for the current background.
    EXPECT_EQ(engines().studio.preparations(), 2);  // white, then blue; red was never prepared
}

TEST_F(IDPhotoEditorTest, SavingWritesThePhotoAndItsSheetAtTheSizeItWasCutFor)
{
    auto s = session(CaptureMode::idPhoto, {portrait});
    auto model = editor(*s);
    ASSERT_TRUE(model->canSave());
    // A size tapped while its render is still to come does not stretch the old crop.
    model->setSpec(spec("40 × 60 mm"));
    QSignalSpy busy(model.get(), &IDPhotoEditorModel::busyChanged);
    // Runs the save as a task, so that it has ended, one way or the other, when this line returns.
    runOnMain(model->saving());
    ASSERT_TRUE(model->savedDocument()) << model->warning().value_or("");
    EXPECT_EQ(model->savedDocument()->name, "ID Photo");
    EXPECT_FALSE(model->isSaving());
    // One change when saving begins and one when it ends, at the least; renders may add more.
    EXPECT_GE(busy.count(), 2);
    EXPECT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});

    const fs::path pdf = engines().files.documentsURL() / model->savedDocument()->relativePath;
    expectValidPDF(pdf);
    const auto info = runTool({"pdfinfo", "-f", "1", "-l", "2", pdf.string()});
    // In points, 127.559 × 155.906 is 45 × 55 mm: the 35 × 45 mm photo with 5 mm added on each
    // side. The newly tapped 40 × 60 mm would have given a larger page. The second page, 288 × 432
    // points, is a 4 × 6 inch sheet.
    EXPECT_NE(info.output.find("1 size:  127.559 x 155.906 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("2 size:  288 x 432 pts"), std::string::npos) << info.output;
    const auto images = listedImages(pdf);
    int onSheet = 0;
    for (const auto& image : images) {
        // Every copy, on the sheet as well, has to keep the pixels of the original crop, so none
        // was scaled down for its place.
        EXPECT_EQ((std::pair{image.width, image.height}), (std::pair{827, 1063}));
        onSheet += image.page == 2;
    }
    EXPECT_EQ(onSheet, 6);

    // Closing the arrival screen clears the session, then completes.
    closeArrival();
    EXPECT_EQ(s->pageCount(), 0);
    EXPECT_EQ(completed, 1);
}

TEST_F(IDPhotoEditorTest, AFailedImportKeepsTheEditorWithItsMessage)
{
    auto s = session(CaptureMode::idPhoto, {portrait});
    auto model = editor(*s);
    // The library folder is a file: nothing can be moved into it.
    fs::remove_all(engines().files.documentsURL());
    // The temporary stream closes at the end of the statement, so the blocking file is in place
    // before the save starts.
    std::ofstream(engines().files.documentsURL()) << "in the way";
    runOnMain(model->saving());
    EXPECT_FALSE(model->savedDocument());
    EXPECT_EQ(model->warning(), "The ID photo could not be saved.");
    // The rendered photo is kept after the failure, so the user can try again without a new
    // render.
    EXPECT_TRUE(model->canSave());
    EXPECT_TRUE(arrivals.empty());
    EXPECT_TRUE(haptics.empty());

    int dismissals = 0;
    QObject::connect(model.get(), &IDPhotoEditorModel::dismissRequested, [&] { ++dismissals; });
    // Retaking empties the session and asks for the screen to close, but does not report
    // completion, since nothing was saved.
    model->retake();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(s->pageCount(), 0);
    EXPECT_EQ(completed, 0);
}

TEST_F(IDPhotoEditorTest, APickFromTheSheetBecomesTheFirstChip)
{
    auto s = session(CaptureMode::idPhoto, {});
    IDPhotoEditorModel model(*s, {}, environment());
    model.showAllSizes();
    ASSERT_TRUE(model.sizesSheet());
    // A pick also closes the sheet, so the pointer is fetched again after each showAllSizes and
    // not held across a pick.
    model.sizesSheet()->pick(QStringLiteral("US Passport"));
    EXPECT_FALSE(model.sizesSheet());
    // US Passport is one of the standing chips, so picking it adds none.
    EXPECT_EQ(model.chips().size(), 5);
    model.showAllSizes();
    // The sheet opened the second time starts with a blank search.
    EXPECT_TRUE(model.sizesSheet()->query().isEmpty());
    model.sizesSheet()->pick(QStringLiteral("Canada Visa"));
    const QVariantList chips = model.chips();
    // Canada Visa is not a standing chip, so it joins the five as a sixth at the front.
    ASSERT_EQ(chips.size(), 6);
    EXPECT_EQ(chips[0].toMap()["name"].toString(), QStringLiteral("Canada Visa"));
    EXPECT_TRUE(chips[0].toMap()["selected"].toBool());
}

// --- the time stamp ---

TEST_F(ResultEditorsTest, ATimestampIsFiledOnceUnderTheModesTitle)
{
    const Bytes photo = test::flatPhoto(640, 480, 0xFF808890u);
    auto s = session(CaptureMode::timestamp, {photo});
    TimestampSaveModel model(*s, [this] { ++completed; }, environment());
    // The model starts out as Saving, before appear, so the wait below cannot mistake a save that
    // has not begun for one that has ended.
    EXPECT_EQ(model.state(), TimestampSaveModel::State::Saving);
    model.appear();
    ASSERT_TRUE(runMainUntil([&] { return model.state() != TimestampSaveModel::State::Saving; }));
    // Coming back into view must not file the photo again; the library count of one below depends
    // on it.
    model.appear();  // back in view
    settle();
    ASSERT_EQ(model.state(), TimestampSaveModel::State::Saved);
    EXPECT_EQ(model.saved()->name, "Timestamp");
    EXPECT_EQ(library().size(), 1u);
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});

    const fs::path pdf = engines().files.documentsURL() / model.saved()->relativePath;
    expectValidPDF(pdf);
    const auto images = listedImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // The stored picture has the pixels of the shot, so stamping and filing did not scale it.
    EXPECT_EQ((std::pair{images[0].width, images[0].height}), (std::pair{640, 480}));

    closeArrival();
    EXPECT_EQ(s->pageCount(), 0);
    EXPECT_EQ(completed, 1);
}

TEST_F(ResultEditorsTest, ATimestampThatCannotBeMadeOrFiledFailsAndRetakeKeepsTheShot)
{
    // The table is not const because each row's photos are moved into its session.
    struct Case {
        const char* name;
        std::vector<Bytes> photos;
        bool blockLibrary;
    } cases[] = {
        {"an empty session", {}, false},
        {"a photo that does not decode", {Bytes{'x', 'y'}}, false},
        {"a failed import", {test::flatPhoto(200, 100)}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The blocking file stays for the rest of the test, so this row has to come last.
        if (c.blockLibrary) {
            fs::remove_all(engines().files.documentsURL());
            std::ofstream(engines().files.documentsURL()) << "in the way";
        }
        auto s = session(CaptureMode::timestamp, std::move(c.photos));
        // Read from the session rather than from the table, because it is the session's own count
        // that must survive a retake.
        const int pages = s->pageCount();
        TimestampSaveModel model(*s, [this] { ++completed; }, environment());
        model.appear();
        ASSERT_TRUE(runMainUntil([&] { return model.state() != TimestampSaveModel::State::Saving; }));
        EXPECT_EQ(model.state(), TimestampSaveModel::State::Failed);
        EXPECT_TRUE(arrivals.empty());
        int dismissals = 0;
        QObject::connect(&model, &TimestampSaveModel::dismissRequested, [&] { ++dismissals; });
        model.retake();
        EXPECT_EQ(dismissals, 1);
        // Unlike the ID photo editor, a retake here leaves the pages in the session.
        EXPECT_EQ(s->pageCount(), pages);
    }
    EXPECT_TRUE(haptics.empty());
    EXPECT_EQ(completed, 0);
}

// --- the text result ---

TEST(TextResultRules, PagesJoinWithBlankLinesAndCharactersCountAsSeen)
{
    // Lines within a page are joined with one newline and pages with two. The empty page
    // contributes no text but keeps both of its separators, which gives four newlines between a
    // and b.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> pages;
        const char* want;
    } const cases[] = {
        {"no pages", {}, ""},
        {"three lines of one page", {{"one", "two", "three"}}, "one\ntwo\nthree"},
        {"two pages", {{"a"}, {"b", "c"}}, "a\n\nb\nc"},
        {"an empty page still separates", {{"a"}, {}, {"b"}}, "a\n\n\n\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextResultModel::joinedPages(c.pages), c.want);
    }
    // The accent is a code point of its own that combines with the e, so five code points count as
    // four characters.
    EXPECT_EQ(TextResultModel::characterCount(QString::fromUtf8("cafe\u0301")), 4);
    // The two regional indicators form one flag; with the blank, o and k that makes four, although
    // the string holds seven UTF-16 units.
    EXPECT_EQ(TextResultModel::characterCount(QString::fromUtf8("\U0001F1EC\U0001F1E7 ok")), 4);
    EXPECT_EQ(TextResultModel::characterCount({}), 0);
}

// Builds the text screen from raw frames instead of a session and returns once recognition has
// ended.
class TextResultTest : public ResultEditorsTest {
protected:
    std::unique_ptr<TextResultModel> text(std::vector<Bytes> frames)
    {
        // The write callback taken from here looks up engines().writeImage when it runs, so a test
        // can make writing fail after the model exists.
        const auto services = engines().services();
        auto model = std::make_unique<TextResultModel>(
            std::move(frames), [this] { ++completed; },
            TextResultModel::Services{engines().engine, engines().files, services.writeImage,
                                      [this](const fs::path& file) { shown.push_back(file); }});
        model->appear();
        EXPECT_TRUE(runMainUntil([&] { return !model->isWorking(); }));
        settle();
        return model;
    }
};

TEST_F(TextResultTest, EveryReadablePageIsReadOnceAsTesseractReadsIt)
{
    const Bytes first = test::textLinePhoto("Quarterly report");
    const Bytes last = test::textLinePhoto("Harbour office");
    // The middle frame cannot be decoded. It is left out altogether, so the two readable pages are
    // separated by a single blank line.
    auto model = text({first, Bytes{'n', 'o'}, last});

    std::string want;
    for (const Bytes* frame : {&first, &last}) {
        const fs::path png = home() / "frame.jpg";
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(frame->data()),
                                                   static_cast<std::streamsize>(frame->size()));
        // tesseract adds .txt to the output name it is given, hence read.txt below.
        const auto read = runTool({"tesseract", png.string(), (home() / "read").string(), "-l", "eng"});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        const Bytes out = readBytes(home() / "read.txt");
        const std::string all(out.begin(), out.end());
        // Keeps the first line: tesseract ends lines with a newline and pages with a form feed,
        // and neither belongs to the expected text.
        std::string line = all.substr(0, all.find_first_of("\n\f"));
        want += (want.empty() ? "" : "\n\n") + line;
    }
    EXPECT_EQ(model->text().toStdString(), want);
    // Pins the reference itself. Without it, a reading that went wrong in the same way on both
    // sides would pass.
    EXPECT_EQ(want, "Quarterly report\n\nHarbour office");

    // Edits survive the screen coming back into view.
    model->setText(QStringLiteral("edited"));
    // A second recognition would overwrite the edit, so the text is compared after the queue has
    // drained.
    model->appear();
    settle();
    EXPECT_EQ(model->text(), QStringLiteral("edited"));
    EXPECT_EQ(model->characterCountText(), QStringLiteral("6 characters"));
    model->copy();
    EXPECT_EQ(copied, std::vector<std::string>{"edited"});
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});

    // With no frames the model still stops working, which text() waits for, and ends with empty
    // text.
    auto none = text({});
    EXPECT_TRUE(none->text().isEmpty());
}

TEST_F(TextResultTest, SavingWritesTheEditedTextAsUTF8AndListsOnlyTheLatestFile)
{
    auto model = text({});
    // The accent, the tick and the line break show that the text is written as UTF-8 and otherwise
    // unchanged.
    model->setText(QString::fromUtf8("Café ✓\nzweite Zeile"));
    model->save();
    ASSERT_EQ(model->outputs().size(), 1u);
    const fs::path first = model->outputs().front();
    EXPECT_EQ(first.filename(), "extracted.txt");
    const Bytes bytes = readBytes(first);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Café ✓\nzweite Zeile");
    // The encoding is judged from the file's bytes by an outside tool. Plain ASCII text would be
    // reported as us-ascii, so the non-ASCII characters above matter here.
    const auto kind = runTool({"file", "-b", "--mime-encoding", first.string()});
    EXPECT_NE(kind.output.find("utf-8"), std::string::npos) << kind.output;

    model->save();
    ASSERT_EQ(model->outputs().size(), 1u);
    // Each save gets a path of its own. The list moves on to the new file while the earlier one
    // stays on disk, so a file already handed out is not pulled away.
    EXPECT_NE(model->outputs().front(), first);
    EXPECT_TRUE(fs::exists(first));

    model->open();
    EXPECT_EQ(model->previewURL().toStdString(), model->outputs().front().string());
    model->closePreview();
    model->share();
    // Sharing hands over just the one latest file.
    EXPECT_EQ(shown, model->outputs());
    model->done();
    EXPECT_EQ(completed, 1);
}

TEST_F(TextResultTest, AFileThatCannotBeWrittenIsNotOffered)
{
    auto model = text({});
    // The model already holds its write callback; the replacement takes effect because that
    // callback looks the hook up at each write.
    engines().writeImage = [](const fs::path& path, std::span<const std::uint8_t>) {
        throw foundation::files::FileError(foundation::files::FileOperation::write,
                                           std::make_error_code(std::errc::no_space_on_device), path);
    };
    model->save();
    EXPECT_TRUE(model->outputs().empty());
    EXPECT_FALSE(model->saveErrorText().isEmpty());
    // Clearing the hook brings back the plain write, and the next save has to remove the old error
    // as well as list the file.
    engines().writeImage = nullptr;
    model->save();
    EXPECT_EQ(model->outputs().size(), 1u);
    EXPECT_TRUE(model->saveErrorText().isEmpty());
}

// --- the stitch editor ---

TEST(StitchReport, CountsTheJoinsAndWarnsWhenNoneAligned)
{
    using R = StitchEditorModel::Report;
    const std::string noAlignment =
        "No alignment found — frames were joined end to end. Try again with more overlap.";
    // There is one join fewer than there are frames, and none for an empty list. Zero aligned
    // joins raise the alert, but the advice needs at least one join to speak of, so one frame or
    // none gets no warning text.
    struct Case {
        int frames, aligned;
        R want;
    } const cases[] = {
        {4, 3, {"4 frames · 3 of 3 joins aligned", false, std::nullopt}},
        {3, 0, {"3 frames · 0 of 2 joins aligned", true, noAlignment}},
        {1, 0, {"1 frames · 0 of 0 joins aligned", true, std::nullopt}},
        {0, 0, {"0 frames · 0 of 0 joins aligned", true, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StitchEditorModel::report(c.frames, c.aligned), c.want) << c.want.line;
}

// Supplies frames with known overlaps and an editor that has finished its first run.
class StitchEditorTest : public ResultEditorsTest {
protected:
    // Three overlapping crops down one textured scene.
    static std::vector<Bytes> overlappingFrames()
    {
        const imaging::Image scene = quillo::test::vision::texturedScene(600, 1000, 5);
        std::vector<Bytes> frames;
        // Each crop is 480 rows high, so neighbours share 220 rows (260 to 480) and 240 rows (500
        // to 740). Together they cover rows 0 to 980 of the scene.
        for (int y : {0, 260, 500})
            frames.push_back(imaging::encodeJPEG(imageproc::cropped(scene, 0, y, 600, 480), 0.95).value());
        return frames;
    }
    std::unique_ptr<StitchEditorModel> editor(CaptureSessionModel& s)
    {
        auto model = std::make_unique<StitchEditorModel>(s, [this] { ++completed; }, environment());
        // The model is busy from construction on, so the wait below cannot end before appear has
        // started the run.
        EXPECT_TRUE(model->isWorking());
        model->appear();
        EXPECT_TRUE(runMainUntil([&] { return !model->isWorking(); }));
        return model;
    }
};

TEST_F(StitchEditorTest, FramesJoinAlongTheChosenAxisAndOnlyTheLatestRunIsKept)
{
    auto s = session(CaptureMode::megaScan, overlappingFrames());
    auto model = editor(*s);
    ASSERT_TRUE(model->result());
    EXPECT_EQ(model->axisName(), "free");
    EXPECT_EQ(model->result()->frameCount, 3);
    EXPECT_EQ(model->reportLine(), "3 frames · 2 of 2 joins aligned");
    EXPECT_FALSE(model->reportIsAlert());
    EXPECT_TRUE(model->canSave());

    QSignalSpy results(model.get(), &StitchEditorModel::resultChanged);
    model->chooseAxis(capture::StitchAxis::horizontal);
    // Chosen before the loop runs again, so it replaces the horizontal run started just above.
    model->chooseAxis(capture::StitchAxis::vertical);
    // While a new run is under way the previous picture cannot be saved, since it no longer
    // matches the chosen axis.
    EXPECT_FALSE(model->canSave());
    // The opening run and the two just started. Replaced runs count as finished, so by now the
    // horizontal one can no longer publish.
    ASSERT_TRUE(runMainUntil([&] { return model->finishedRuns() == 3; }));
    EXPECT_FALSE(model->isWorking());
    EXPECT_EQ(results.count(), 1);  // the horizontal run ended unseen
    // The last crop starts at row 500 and is 480 high, which gives 980 when both joins land
    // exactly.
    EXPECT_EQ(model->result()->pixelSize, (capture::SizeF{600, 980}));
    model->chooseAxis(capture::StitchAxis::vertical);  // the selected one: a tick, no run
    settle();
    EXPECT_EQ(model->finishedRuns(), 3);
    // Every tap ticks, the repeated one included: horizontal, vertical and vertical again.
    EXPECT_EQ(haptics, std::vector<Haptic>(3, Haptic::selection));

    runOnMain(model->saving());
    ASSERT_TRUE(model->savedDocument());
    EXPECT_EQ(model->savedDocument()->name, "Mega Scan");
    const fs::path pdf = engines().files.documentsURL() / model->savedDocument()->relativePath;
    expectValidPDF(pdf);
    const auto images = listedImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // The page holds the stitched picture at its full size, as one image and not as separate
    // frames.
    EXPECT_EQ((std::pair{images[0].width, images[0].height}), (std::pair{600, 980}));
    closeArrival();
    EXPECT_EQ(s->pageCount(), 0);
    EXPECT_EQ(completed, 1);
}

TEST_F(StitchEditorTest, FlatFramesJoinUnalignedAndNothingStitchesWithoutFrames)
{
    // Flat frames have no detail to align, so they are joined end to end: the result exists, and
    // the report carries the alert and the advice.
    auto s = session(CaptureMode::megaScan, {test::flatPhoto(300, 200), test::flatPhoto(300, 200),
                                             test::flatPhoto(300, 200)});
    auto model = editor(*s);
    ASSERT_TRUE(model->result());
    EXPECT_EQ(model->reportLine(), "3 frames · 0 of 2 joins aligned");
    EXPECT_TRUE(model->reportIsAlert());
    EXPECT_FALSE(model->warningLine().isEmpty());

    auto empty = session(CaptureMode::megaScan, {});
    auto nothing = editor(*empty);
    EXPECT_FALSE(nothing->result());
    EXPECT_FALSE(nothing->canSave());
    // Without frames the editor settles without starting a run at all.
    EXPECT_EQ(nothing->finishedRuns(), 0);

    auto broken = session(CaptureMode::megaScan, {Bytes{'a'}, Bytes{'b'}});
    auto failed = editor(*broken);
    EXPECT_FALSE(failed->result());  // the stitcher threw: no picture, no report
    EXPECT_FALSE(failed->canSave());
    int dismissals = 0;
    QObject::connect(failed.get(), &StitchEditorModel::dismissRequested, [&] { ++dismissals; });
    // Going back asks for the screen to close and leaves the frames in the session, so the user
    // can go on capturing.
    failed->back();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(broken->pageCount(), 2);
    EXPECT_TRUE(library().empty());
}

// --- the saved screen ---

class SavedScreenTest : public ResultEditorsTest {
protected:
    // Runs loadThumbnail to its end before handing the model over, so tests can look at the
    // picture at once. It does not call appear, which the test for review requests does itself.
    std::unique_ptr<SavedScreenModel> saved(SavedScreenModel::Inputs inputs)
    {
        auto model = std::make_unique<SavedScreenModel>(
            std::move(inputs), SavedScreenModel::Services{engines().engine, [this] { ++reviewRequests; },
                                                          [this](const fs::path& file) { shown.push_back(file); }});
        runOnMain(model->loadThumbnail());
        return model;
    }
    // A one-page PDF of a 300 × 500 picture, turned by `rotate` degrees.
    fs::path pdf(const std::string& name, int rotate)
    {
        const fs::path picture = home() / (name + ".jpg");
        const Bytes jpeg = test::flatPhoto(300, 500);
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                       static_cast<std::streamsize>(jpeg.size()));
        pdf::ImageToPDFConfig config;
        // The page takes the shape of the picture, so the expected thumbnail sizes follow from 300
        // × 500.
        config.sizing = pdf::PDFPageSizing::fitImage();
        fs::path made = runOnMain(engines().engine.makePDF({picture}, config, name));
        if (rotate == 0)
            return made;
        const fs::path turned = home() / (name + "-turned.pdf");
        // The plus sign makes qpdf add to the page's rotation. The page content stays as it was,
        // so a renderer has to honour the rotation to get the right shape.
        EXPECT_EQ(runTool({"qpdf", "--rotate=+" + std::to_string(rotate), made.string(), turned.string()}).exitCode, 0);
        return turned;
    }
    // Renders page one with an outside tool so that its longer side is 700 pixels. With
    // -singlefile no page number is added to the name, hence out plus .png.
    static std::pair<int, int> pdftoppmSize(const fs::path& file, const fs::path& out)
    {
        EXPECT_EQ(runTool({"pdftoppm", "-scale-to", "700", "-f", "1", "-l", "1", "-png", "-singlefile", file.string(),
                           out.string()})
                      .exitCode,
                  0);
        return test::pixelSize(readBytes(out.string() + ".png"));
    }
};

TEST_F(SavedScreenTest, TheFirstPageIsRenderedOnlyWhenTheCallerHasNoPicture)
{
    const fs::path upright = pdf("upright", 0), turned = pdf("turned", 90);
    const fs::path capitals = home() / "LOUD.PDF";
    fs::copy_file(upright, capitals);
    const fs::path damaged = home() / "damaged.pdf";
    // It has a PDF header and nothing usable after it, so it passes for a PDF by name and first
    // bytes but cannot be opened.
    std::ofstream(damaged) << "%PDF-1.7\nnot really";
    const fs::path note = home() / "note.txt";
    std::ofstream(note) << "text";
    const Bytes given = test::flatPhoto(40, 60);

    // rendered says whether the model made a picture from the file; shows says whether there is
    // anything to display. They differ when the caller's own picture is used.
    struct Case {
        const char* name;
        std::optional<Bytes> thumbnail;
        std::optional<fs::path> file;
        bool rendered, shows;
    } const cases[] = {
        {"a PDF is rendered", std::nullopt, upright, true, true},
        {"a turned page too", std::nullopt, turned, true, true},
        {"the extension in capitals", std::nullopt, capitals, true, true},
        {"the caller's picture wins", given, upright, false, true},
        {"undecodable caller bytes show the placeholder", Bytes{'?'}, upright, false, false},
        {"a damaged PDF shows the placeholder", std::nullopt, damaged, false, false},
        {"a text file is not rendered", std::nullopt, note, false, false},
        {"no file, no picture", std::nullopt, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = saved({"Saved", "x", c.thumbnail, c.file, {}, "", {}, {}, {}});
        EXPECT_EQ(model->loadedThumbnail().has_value(), c.rendered);
        EXPECT_EQ(model->hasImage(), c.shows);
        if (c.rendered) {
            // Only the dimensions are compared, since two renderers need not agree on every pixel.
            EXPECT_EQ(test::pixelSize(*model->loadedThumbnail()), pdftoppmSize(*c.file, home() / "reference"));
        }
    }
    // Makes sure the reference itself is turned: 300 × 500 becomes 500 × 300, and scaling the
    // longer side to 700 gives 300 × 700 / 500 = 420 for the other.
    EXPECT_EQ(pdftoppmSize(turned, home() / "turned-reference"), (std::pair{700, 420}));
}

TEST_F(SavedScreenTest, OpenSharesAndSuggestionsActOnTheCallersFiles)
{
    const fs::path main = home() / "scan.pdf", second = home() / "page-1.jpg", third = home() / "page-2.jpg";
    int opened = 0, done = 0;
    std::vector<int> ran;
    // Kept as a named value because it is used again below with its file removed. Each suggestion
    // records its own index when it runs.
    SavedScreenModel::Inputs inputs{"Saved", "scan.pdf · 2 pages", std::nullopt, main, {second, third},
                                    "Do more with this scan",
                                    {{QUuid::createUuid(), "Add page", "plus.rectangle.on.rectangle", [&] { ran.push_back(0); }},
                                     {QUuid::createUuid(), "Open in Files", "folder", [&] { ran.push_back(1); }}},
                                    [&] { ++opened; }, [&] { ++done; }};
    auto model = saved(inputs);
    model->appear();
    EXPECT_EQ(reviewRequests, 1);
    model->open();
    EXPECT_EQ(model->preview(), main);
    EXPECT_EQ(opened, 0);  // with a file, Open previews it itself
    // Extra files are counted from zero, so 1 is the second of them and not the main file.
    model->openExtra(1);
    EXPECT_EQ(model->preview(), third);
    model->closePreview();
    EXPECT_FALSE(model->preview());
    EXPECT_EQ(model->extraFiles().size(), 2);
    EXPECT_EQ(model->extraFiles()[0].toMap()["name"].toString(), QStringLiteral("page-1.jpg"));
    model->share();
    // Sharing hands over the main file and leaves the extra ones out.
    EXPECT_EQ(shown, std::vector<fs::path>{main});
    model->runSuggestion(1);
    EXPECT_EQ(ran, std::vector<int>{1});
    model->done();
    EXPECT_EQ(done, 1);

    // With no file there is nothing to preview or share, so Open falls back to the caller's
    // callback, which raises the count to one.
    inputs.fileURL.reset();
    auto fileless = saved(inputs);
    EXPECT_FALSE(fileless->canShare());
    fileless->open();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(fileless->preview());
}

// --- the router's result editors ---

TEST_F(ResultEditorsTest, TheRouterHandsEachResultModeItsEditor)
{
    auto s = session(CaptureMode::extractText, {test::textLinePhoto("Harbour office")});
    CaptureReviewRouter router(*s, [this] { ++completed; }, environment());
    EXPECT_EQ(router.destination(), CaptureReviewRouter::Destination::TextResult);
    // Text recognition needs frames that prepare() fetches first, so there is no editor yet. The
    // modes in the table below have theirs as soon as the mode is set.
    EXPECT_FALSE(router.editor());
    runOnMain(router.prepare());
    EXPECT_EQ(router.stage(), CaptureReviewRouter::Stage::Ready);
    auto* text = qobject_cast<TextResultModel*>(router.editor());
    ASSERT_TRUE(text);
    text->appear();
    // Waits for text as well as for the end of the work, so the comparison below does not run on
    // an empty result.
    ASSERT_TRUE(runMainUntil([&] { return !text->isWorking() && !text->text().isEmpty(); }));
    EXPECT_EQ(text->text(), QStringLiteral("Harbour office"));
    text->done();  // clears the session, then completes
    EXPECT_EQ(s->pageCount(), 0);
    EXPECT_EQ(completed, 1);

    // The session was emptied by the text editor's done, so these editors are made and dismissed
    // without pages. Their class names are compared because the router returns them as plain
    // QObject pointers.
    struct Case {
        CaptureMode mode;
        CaptureReviewRouter::Destination destination;
        const char* editor;
    } const cases[] = {
        {CaptureMode::idPhoto, CaptureReviewRouter::Destination::IDPhotoEditor, "quillo::camera::IDPhotoEditorModel"},
        {CaptureMode::timestamp, CaptureReviewRouter::Destination::TimestampSaver, "quillo::camera::TimestampSaveModel"},
        {CaptureMode::megaScan, CaptureReviewRouter::Destination::StitchEditor, "quillo::camera::StitchEditorModel"},
    };
    int dismissals = 0;
    QObject::connect(&router, &CaptureReviewRouter::dismissRequested, [&] { ++dismissals; });
    for (const auto& c : cases) {
        // Changing the session's mode is enough for the router to move to another destination and
        // editor; it is not told separately.
        s->setMode(c.mode);
        EXPECT_EQ(router.destination(), c.destination);
        ASSERT_TRUE(router.editor());
        EXPECT_STREQ(router.editor()->metaObject()->className(), c.editor);
        // Called by name, so both methods must stay invokable through Qt's meta-object system. The
        // stitch editor is left with back and the other two with retake.
        QMetaObject::invokeMethod(router.editor(), c.mode == CaptureMode::megaScan ? "back" : "retake");
    }
    // One request from each editor, passed on through the router's own signal.
    EXPECT_EQ(dismissals, 3);
    s->setMode(CaptureMode::scan);
    // The scan mode has no result editor, so the one from the previous mode must be gone.
    EXPECT_FALSE(router.editor());
}

}  // namespace
}  // namespace quillo::camera
