/*
 * Takes photos through a whole capture session and checks what finishing leaves behind: the
 * outcome, the files in the workspace, the usage notes and the error state. A session gets its
 * mode first, then its photos, then page or session settings, and finishing turns these into a
 * document, images, text or a code. The results are judged partly by command line tools such as
 * qpdf, pdftoppm and tesseract, so the tests need them installed. The fixture's engines supply the
 * services and record usage and place requests, and those records add up over the sessions of one
 * test.
 */
#include "quillo/camera/CaptureSessionModel.h"

#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "quillo/record/RecordEvent.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/quillo/capture/PhotoProbe.h"
#include "tests/support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>

namespace quillo::camera {
namespace {

using capture::CaptureMode;
using capture::ScanFilter;
using quillo::test::listedImages;
using quillo::test::runTool;
namespace fs = std::filesystem;

class CaptureFinishingTest : public test::CaptureTest {
protected:
    // The mode is set before the photos go in because a page gets its filter, and any
    // straightening or cropping, from the mode in force when it is added.
    std::unique_ptr<CaptureSessionModel> session(CaptureMode mode, std::vector<Bytes> photos)
    {
        auto s = std::make_unique<CaptureSessionModel>(engines().services());
        s->setMode(mode);
        test::runOnMain(s->addPages(std::move(photos)));
        return s;
    }
    CaptureOutcome finish(CaptureSessionModel& s, std::string name = "Result")
    {
        return test::runOnMain(s.finish(std::move(name)));
    }
    // Directory iteration has no fixed order, so the names are sorted to make them comparable. The
    // sort goes by character code, which puts capitals first: "Receipts.pdf" comes before
    // "page-1.jpg".
    std::vector<std::string> workspaceNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(engines().files.workspaceURL()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // qpdf exits with 0 only when it finds neither errors nor warnings, so a PDF that opens but
    // draws a warning fails here too. The page count is checked separately, as a sound file may
    // still lack a page.
    static void expectValidPDF(const fs::path& pdf, int pages)
    {
        const auto check = runTool({"qpdf", "--check", pdf.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(quillo::test::pageCount(pdf), pages);
    }
};

TEST_F(CaptureFinishingTest, AScanBecomesNumberedJPEGsAndOnePDFAtTheImagesSize)
{
    auto s = session(CaptureMode::scan, {test::flatPhoto(300, 450), test::flatPhoto(600, 300), test::flatPhoto(150, 150)});
    // Without a filter a page's frame stays the photo's own JPEG at its own pixel size, which the
    // encoding and resolution checks below rely on.
    for (auto* page : s->pages())
        page->setFilter(ScanFilter::original);
    // The spy is created after the photos are in, so it counts only the changes made by finishing:
    // one to working and one back, hence 2.
    QSignalSpy working(s.get(), &CaptureSessionModel::isWorkingChanged);
    const auto outcome = finish(*s, "Receipts");
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::document) << s->errorMessageText().toStdString();
    EXPECT_EQ(outcome.files.front().filename(), "Receipts.pdf");
    EXPECT_EQ(workspaceNames(), (std::vector<std::string>{"Receipts.pdf", "page-1.jpg", "page-2.jpg", "page-3.jpg"}));
    expectValidPDF(outcome.files.front(), 3);
    // Each page is its image at 150 pixels per inch: 300 px is 144 pt.
    const auto images = listedImages(outcome.files.front());
    ASSERT_EQ(images.size(), 3u);
    // The three photos differ in size and shape, so 150 on each of them shows that the page
    // follows the image instead of the image being scaled to a fixed page.
    for (const auto& image : images) {
        EXPECT_EQ(image.encoding, "jpeg");
        EXPECT_NEAR(image.xPPI, 150, 1);
    }
    EXPECT_EQ(working.count(), 2);
    EXPECT_FALSE(s->isWorking());
    ASSERT_EQ(engines().usage.size(), 1u);
    EXPECT_EQ(engines().usage.front(), record::RecordEvent::usedTool("scan"));
}

TEST_F(CaptureFinishingTest, TwoSpreadsGiveFourPagesInTheOrderAsked)
{
    // A spread whose left half is dark and right half light.
    imaging::Image spread(800, 500);
    // The halves are grey 64 and grey 224, far enough on either side of the 128 used below that
    // JPEG loss cannot move one across it.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x)
            spread.at(x, y) = x < 400 ? 0xFF404040u : 0xFFE0E0E0u;
    const Bytes jpeg = imaging::encodeJPEG(spread, 0.9).value();
    // Two photos give 2 × 2 = 4 pages when split and 2 when not. The tone of the first page tells
    // which half came first; an unsplit page counts as dark because the sample is taken in its
    // left half.
    struct Case {
        const char* name;
        bool splits, rightToLeft;
        int pages;
        bool firstDark;
    } const cases[] = {
        {"split, left first", true, false, 4, true},
        {"split, right first", true, true, 4, false},
        {"not split", false, false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = session(CaptureMode::book, {jpeg, jpeg});
        for (auto* page : s->pages())
            page->setFilter(ScanFilter::original);
        // Both settings are made after the photos were added, so finishing has to read them then;
        // a choice fixed when a page is added would fail the split cases.
        s->setBookSplitsSpread(c.splits);
        s->setBookRightToLeft(c.rightToLeft);
        const auto outcome = finish(*s, c.name);
        ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::document) << s->errorMessageText().toStdString();
        expectValidPDF(outcome.files.front(), c.pages);
        // Renders page one alone, very small, as only its tone matters. With -singlefile the tool
        // adds no page number to the name, so the result is first.png, and each case overwrites
        // the one before.
        const auto png = runTool({"pdftoppm", "-r", "10", "-f", "1", "-l", "1", "-png", "-singlefile",
                                  outcome.files.front().string(), (engines().files.workspaceURL() / "first").string()});
        ASSERT_EQ(png.exitCode, 0) << png.output;
        const auto first = imaging::decode(*imaging::readFile(engines().files.workspaceURL() / "first.png")).value();
        // Reads the green channel a quarter of the way across and halfway down. On a split page
        // that lies inside the single half, on an unsplit one inside the left half, clear of the
        // edge between the tones.
        const bool dark = ((first.at(first.width / 4, first.height / 2) >> 8) & 0xFF) < 128;
        EXPECT_EQ(dark, c.firstDark);
    }
}

TEST_F(CaptureFinishingTest, CardModesComposeAnA4SheetOfTheirTemplate)
{
    // 856 × 540 is ten pixels per millimetre of an 85.6 × 54 mm card, so both photos already have
    // the card's proportions. The two of them share one sheet, hence the single page expected
    // below.
    auto s = session(CaptureMode::idCard, {test::flatPhoto(856, 540), test::flatPhoto(856, 540)});
    s->setCardTemplate(capture::CardTemplate::bankCard);
    const auto outcome = finish(*s, "Card");
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::document) << s->errorMessageText().toStdString();
    expectValidPDF(outcome.files.front(), 1);
    EXPECT_NE(quillo::test::pageSizeLine(outcome.files.front()).find("595 x 842 pts (A4)"), std::string::npos);
    // The usage note carries a prefix and the mode's name here, whereas the scan mode is noted as
    // plain "scan".
    EXPECT_EQ(engines().usage.back(), record::RecordEvent::usedTool("camera-idCard"));
}

TEST_F(CaptureFinishingTest, AnIDPhotoComesWithA4By6SheetOfSixCopies)
{
    // Two photos go in, yet the two files expected are one portrait and its sheet: the second, 50
    // × 50 photo gets no file of its own.
    auto s = session(CaptureMode::idPhoto, {test::flatPhoto(900, 1200, 0xFF8899AAu), test::flatPhoto(50, 50)});
    const auto outcome = finish(*s, "Passport photo");
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::images) << s->errorMessageText().toStdString();
    ASSERT_EQ(outcome.files.size(), 2u);
    // The portrait has a fixed numbered name; only the sheet takes the name given to finish. The
    // size below follows from 35 / 25.4 × 600 = 826.8 and 45 / 25.4 × 600 = 1063, rounded.
    EXPECT_EQ(outcome.files[0].filename(), "id-photo-1.jpg");
    EXPECT_EQ(outcome.files[1].filename(), "Passport photo sheet.pdf");
    // 35 × 45 mm at 600 dpi.
    EXPECT_EQ(test::pixelSize(*imaging::readFile(outcome.files[0])), (std::pair{827, 1063}));
    expectValidPDF(outcome.files[1], 1);
    // At 72 points to the inch, 4 × 6 inches are 288 × 432 points.
    EXPECT_NE(quillo::test::pageSizeLine(outcome.files[1]).find("288 x 432 pts"), std::string::npos);
    EXPECT_EQ(listedImages(outcome.files[1]).size(), 6u);  // 2 columns, 3 rows
}

TEST_F(CaptureFinishingTest, ATimeStampAsksForThePlaceOnlyWhenNoneIsSet)
{
    auto s = session(CaptureMode::timestamp, {test::flatPhoto(640, 480)});
    // A place set beforehand must be used as it is, so the request counter stays at 0 after the
    // first finish.
    s->setTimestampPlace(std::string("Harbour"));
    auto outcome = finish(*s, "Shift");
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::document) << s->errorMessageText().toStdString();
    EXPECT_EQ(engines().placeRequests, 0);
    expectValidPDF(outcome.files.front(), 1);
    EXPECT_TRUE(fs::exists(engines().files.workspaceURL() / "timestamped-1.jpg"));

    // The same session is finished a second time under the same name, so the counter covers both
    // runs, and 1 means that only this run asked. The failed search leaves the place unset.
    s->setTimestampPlace(std::nullopt);
    outcome = finish(*s, "Shift");  // no place found: still stamped
    EXPECT_EQ(outcome.kind, CaptureOutcome::Kind::document);
    EXPECT_EQ(engines().placeRequests, 1);
    EXPECT_EQ(s->timestampPlace(), std::nullopt);
}

TEST_F(CaptureFinishingTest, AMegaScanIsOneStitchedJPEG)
{
    auto s = session(CaptureMode::megaScan, {test::flatPhoto(300, 200), test::flatPhoto(300, 200)});
    const auto outcome = finish(*s);
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::images) << s->errorMessageText().toStdString();
    ASSERT_EQ(outcome.files.size(), 1u);
    // The file name is fixed: the name passed to finish, here the default "Result", does not
    // appear in it.
    EXPECT_EQ(outcome.files.front().filename(), "stitched-1.jpg");
    EXPECT_EQ(imaging::sniffFormat(*imaging::readFile(outcome.files.front())), imaging::ImageFormat::jpeg);
}

TEST_F(CaptureFinishingTest, TextPagesAreJoinedByABlankLineAsTheRecogniserReadsThem)
{
    auto s = session(CaptureMode::extractText,
                     {test::textLinePhoto("HARBOUR LIGHTS"), test::textLinePhoto("NORTH GATE")});
    // Dropping the straightened image and the filter makes the recogniser work on the photo as
    // taken. The comparison with tesseract depends on this, since that tool is given the original
    // data.
    for (auto* page : s->pages()) {
        page->setFlattenedData(std::nullopt);
        page->setFilter(ScanFilter::original);
    }
    const auto outcome = finish(*s);
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::text) << s->errorMessageText().toStdString();
    EXPECT_EQ(outcome.text, "HARBOUR LIGHTS\n\nNORTH GATE");
    EXPECT_EQ(s->extractedText(), outcome.text);
    // Tesseract itself reads the same first page.
    const fs::path first = home() / "first.jpg";
    CaptureServices::writeBytes(first, s->page(0)->originalData());
    const auto tesseract = runTool({"tesseract", first.string(), "-", "-l", "eng"});
    // Searched for instead of compared, because tesseract ends its text with extra line breaks.
    EXPECT_NE(tesseract.output.find("HARBOUR LIGHTS"), std::string::npos) << tesseract.output;
}

TEST_F(CaptureFinishingTest, RoutesWithoutFilesAndTheEmptySession)
{
    // A session with a photo but no scanned code finishes with nothing, and that is not an error.
    // Once a code is set, the same session returns it.
    auto code = session(CaptureMode::qrCode, {test::flatPhoto(40, 40)});
    EXPECT_EQ(finish(*code), CaptureOutcome::none());
    EXPECT_FALSE(code->hasErrorMessage());
    code->setScannedCode(std::string("https://example.org"));
    EXPECT_EQ(finish(*code), CaptureOutcome::code("https://example.org"));

    auto translate = session(CaptureMode::translate, {test::flatPhoto(40, 40)});
    EXPECT_EQ(finish(*translate), CaptureOutcome::none());

    auto empty = session(CaptureMode::scan, {});
    // An earlier message is planted to show that finishing an empty session stops before it
    // touches any state: the message stays and the working flag never changes.
    empty->setErrorMessage(std::string("earlier"));
    QSignalSpy working(empty.get(), &CaptureSessionModel::isWorkingChanged);
    EXPECT_EQ(finish(*empty), CaptureOutcome::none());
    EXPECT_EQ(working.count(), 0);
    EXPECT_EQ(empty->errorMessage(), "earlier");
    // Two finishes of the code session and one of the translate session make 3, so a finish
    // without a result is still noted as long as the session has pages.
    EXPECT_TRUE(engines().usage.size() == 3u);  // the empty session notes nothing
}

TEST_F(CaptureFinishingTest, AFailedSecondWriteKeepsTheFirstAndReportsTheError)
{
    auto s = session(CaptureMode::scan, {test::flatPhoto(60, 60), test::flatPhoto(60, 60), test::flatPhoto(60, 60)});
    int writes = 0;
    // Replaces the image writer with one that fails on its second call and otherwise writes for
    // real. It captures the local counter by reference, so it must not be called once this test's
    // scope has ended.
    engines().writeImage = [&](const fs::path& path, std::span<const std::uint8_t> bytes) {
        if (++writes == 2)
            throw foundation::files::FileError(foundation::files::FileOperation::write,
                                               std::make_error_code(std::errc::no_space_on_device), path);
        CaptureServices::writeBytes(path, bytes);
    };
    const auto outcome = finish(*s, "Full disk");
    // The exception does not leave finish; it becomes an empty outcome with an error message, and
    // the working flag is reset.
    EXPECT_EQ(outcome, CaptureOutcome::none());
    EXPECT_TRUE(s->hasErrorMessage());
    EXPECT_FALSE(s->isWorking());
    // Neither a third page nor a PDF exists, so the work stopped at the failed write, and what was
    // already written was not removed.
    EXPECT_EQ(workspaceNames(), std::vector<std::string>{"page-1.jpg"});

    // The same session finishes again once the disk has room.
    engines().writeImage = nullptr;
    EXPECT_EQ(finish(*s, "Full disk").kind, CaptureOutcome::Kind::document);
    EXPECT_FALSE(s->hasErrorMessage());
}

}  // namespace
}  // namespace quillo::camera
