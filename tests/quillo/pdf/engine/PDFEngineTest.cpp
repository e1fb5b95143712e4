/*
 * Exercises the PDF engine against real files: opening, document facts, rendering, page sizes,
 * writing and stamping. The fixture builds one three-page document and derives locked, empty,
 * truncated and non-PDF files from it or beside it, and the tests name those files in their
 * tables. Static calls run directly, while those that return tasks are driven to their end by
 * syncWait. Failures are compared as values, often with their path or page numbers. Several
 * results are also checked with pdfinfo, qpdf and pdftoppm, so that the engine is not judged by
 * its own reading alone.
 */
#include "quillo/pdf/engine/DocumentPermissions.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/support/Tools.h"

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

class PDFEngineTest : public EngineTest {
protected:
    // The protected copies differ on purpose: locked.pdf needs one of its two passwords, while
    // owner-only.pdf opens without one yet still reports itself encrypted. The copies of plain
    // keep its three pages, which the tests below rely on.
    void SetUp() override
    {
        plain = textPDF("plain.pdf", {{"First"}, {"Second"}, {"Third"}});
        fx::writeEncryptedCopy(plain, file("locked.pdf"), "open-sesame", "owner-pw");
        fx::writeEncryptedCopy(plain, file("owner-only.pdf"), "", "owner-pw", pdfdoc::access::contentCopying);
        fx::writeEmptyPDF(file("empty.pdf"));
        fx::writeEmptyPDF(file("locked-empty.pdf"), std::string("pw"));
        fx::writeTruncatedCopy(plain, file("xref-cut.pdf"));
        fx::writeBytes(file("notes.pdf"), std::string("these are notes, not a PDF"));
    }

    std::filesystem::path plain;
};

TEST_F(PDFEngineTest, openDocumentFollowsTheTable)
{
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> password;
        std::optional<PDFEngineError> error;
    };
    // The lock is judged before the page count: locked-empty.pdf reports documentIsLocked without
    // a password, and documentHasNoPages once "pw" opens it. A password given for an unprotected
    // file is no error.
    const Case cases[] = {
        {"plain", "plain.pdf", std::nullopt, std::nullopt},
        {"plain with a needless password", "plain.pdf", "x", std::nullopt},
        {"missing", "missing.pdf", std::nullopt, PDFEngineError::cannotOpenDocument},
        {"not a PDF", "notes.pdf", std::nullopt, PDFEngineError::cannotOpenDocument},
        {"locked, no password", "locked.pdf", std::nullopt, PDFEngineError::documentIsLocked},
        {"locked, empty password is tried and fails", "locked.pdf", "", PDFEngineError::documentIsLocked},
        {"locked, wrong password", "locked.pdf", "nope", PDFEngineError::documentIsLocked},
        {"locked, user password", "locked.pdf", "open-sesame", std::nullopt},
        {"locked, owner password", "locked.pdf", "owner-pw", std::nullopt},
        {"owner password only", "owner-only.pdf", std::nullopt, std::nullopt},
        {"no pages", "empty.pdf", std::nullopt, PDFEngineError::documentHasNoPages},
        {"locked and empty is locked", "locked-empty.pdf", std::nullopt, PDFEngineError::documentIsLocked},
        {"locked and empty, unlocked", "locked-empty.pdf", "pw", PDFEngineError::documentHasNoPages},
        {"damaged but repairable", "xref-cut.pdf", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file that opens successfully here is plain or a copy of it, so a single expected
        // count of 3 serves those rows, the truncated copy included.
        if (!c.error) {
            const auto document = PDFEngine::openDocument(file(c.file), c.password);
            ASSERT_NE(document, nullptr);
            EXPECT_EQ(document->pageCount(), 3);
            EXPECT_FALSE(document->isLocked());
            continue;
        }
        const auto failure = failureOf([&] { PDFEngine::openDocument(file(c.file), c.password); });
        ASSERT_TRUE(failure);
        // Equality covers the path as well, so the failure must carry the same path the caller
        // passed in.
        EXPECT_EQ(*failure, PDFEngineFailure(*c.error, file(c.file)));
    }
}

TEST_F(PDFEngineTest, pageCountRunsOnTheEngine)
{
    EXPECT_EQ(syncWait(engine.pageCount(plain, std::nullopt)), 3);
    const auto failure = failureOf([&] { syncWait(engine.pageCount(file("locked.pdf"), std::nullopt)); });
    EXPECT_EQ(failure->code(), PDFEngineError::documentIsLocked);
    // The task writes to this local through a reference. That works because syncWait blocks until
    // the coroutine has finished, so the flag outlives the task and is settled before it is read.
    bool ranOnEngine = false;
    syncWait(concurrency::taskFrom([&]() -> Task<void> {
        co_await engine.pageCount(plain, std::nullopt);
        co_await concurrency::on(engine.executor());
        ranOnEngine = engine.executor().isCurrent();
    }));
    EXPECT_TRUE(ranOnEngine);
}

TEST_F(PDFEngineTest, infoDescribesTheDocument)
{
    {
        // The inner scope closes the edited document before the engine reads the written file. The
        // values set here cover a padded title, a blank author and a date that cannot be parsed.
        auto document = pdfdoc::Document::open(plain);
        document->setAttribute("Title", "  Annual report  ");
        document->setAttribute("Author", " \n ");
        document->setAttribute("Keywords", "tax, 2024");
        document->setAttribute("CreationDate", "D:20240229123000Z");
        document->setAttribute("ModDate", "not a date");
        document->page(0)->setRotation(90);
        ASSERT_TRUE(document->write(file("described.pdf")));
    }
    const auto info = syncWait(engine.info(file("described.pdf"), std::nullopt));
    EXPECT_EQ(info.pageCount, 3);
    EXPECT_EQ(info.byteCount, static_cast<std::int64_t>(std::filesystem::file_size(file("described.pdf"))));
    // The title keeps its outer spaces, whereas the author, being nothing but white space, counts
    // as absent.
    EXPECT_EQ(info.title, "  Annual report  ");
    EXPECT_FALSE(info.author);
    EXPECT_EQ(info.keywords, "tax, 2024");
    EXPECT_EQ(info.producer, "cairo 1.16.0 (https://cairographics.org)");
    using namespace std::chrono;
    // "D:20240229123000Z" is 12:30 UTC on 29 February 2024, hence midnight of that day plus 12
    // hours and 30 minutes. The unreadable ModDate gives no date instead of failing the whole
    // call.
    EXPECT_EQ(info.creationDate, sys_days{2024y / February / 29} + 12h + 30min);
    EXPECT_FALSE(info.modificationDate);
    EXPECT_FALSE(info.isEncrypted);
    EXPECT_EQ(info.permissions.rawValue, 0xFF);
    ASSERT_TRUE(info.firstPageSize);
    // The first page was turned by 90 degrees above, so its 612 x 792 is reported as displayed,
    // 792 x 612.
    EXPECT_EQ(*info.firstPageSize, (graphics::Size{792, 612}));
}

TEST_F(PDFEngineTest, infoOfProtectedFiles)
{
    // Unlike openDocument, info does not fail on a locked file: it returns what can be known, with
    // a page count of 0 and no page size. A wrong password gives a count of 0 as well, and so does
    // a document without pages.
    const auto locked = syncWait(engine.info(file("locked.pdf"), std::nullopt));
    EXPECT_TRUE(locked.isEncrypted);
    EXPECT_EQ(locked.pageCount, 0);
    EXPECT_FALSE(locked.firstPageSize);
    const auto unlocked = syncWait(engine.info(file("locked.pdf"), std::string("open-sesame")));
    EXPECT_TRUE(unlocked.isEncrypted);
    EXPECT_EQ(unlocked.pageCount, 3);
    const auto wrong = syncWait(engine.info(file("locked.pdf"), std::string("wrong")));
    EXPECT_EQ(wrong.pageCount, 0);

    const auto ownerOnly = syncWait(engine.info(file("owner-only.pdf"), std::nullopt));
    EXPECT_TRUE(ownerOnly.isEncrypted);
    // The copy was written with contentCopying alone, and the engine reports that grant as both
    // copying and accessibility.
    EXPECT_EQ(ownerOnly.permissions, (DocumentPermissions{DocumentPermissions::copying, DocumentPermissions::accessibility}));

    const auto empty = syncWait(engine.info(file("empty.pdf"), std::nullopt));
    EXPECT_EQ(empty.pageCount, 0);
    EXPECT_FALSE(empty.firstPageSize);

    const auto failure = failureOf([&] { syncWait(engine.info(file("notes.pdf"), std::nullopt)); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::cannotOpenDocument, file("notes.pdf")));
}

TEST_F(PDFEngineTest, attributeStringTakesNonBlankText)
{
    // Attribute values may be strings, lists of strings or times. A string with visible text comes
    // back untrimmed; a blank one, another type or a missing key gives nothing.
    const pdfdoc::Attributes attributes{{"Title", std::string(" T ")},
                                        {"Blank", std::string(" \n")},
                                        {"List", std::vector<std::string>{"a", "b"}},
                                        {"When", std::chrono::system_clock::time_point{}}};
    EXPECT_EQ(PDFEngine::attributeString("Title", attributes), " T ");
    EXPECT_FALSE(PDFEngine::attributeString("Blank", attributes));
    EXPECT_FALSE(PDFEngine::attributeString("List", attributes));
    EXPECT_FALSE(PDFEngine::attributeString("When", attributes));
    EXPECT_FALSE(PDFEngine::attributeString("Missing", attributes));
}

// Gives {0, 0} for bytes that cannot be probed as an image, so a broken render fails the size
// comparison instead of dereferencing an empty result.
std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png)
{
    const auto info = imaging::probe(png);
    return info ? std::pair{info->width, info->height} : std::pair{0, 0};
}

TEST_F(PDFEngineTest, thumbnailFitsTheLongestSide)
{
    const auto turned = textPDF("turned.pdf", {{"x", {612, 792}, 90}});
    // Turned by 90 degrees, the page shows as 792 x 612. Its longest side becomes 200 and the
    // other 612 * 200 / 792 = 154.5, hence 155. The upright page below gives 612 * 100 / 792 =
    // 77.3 and expects 78, so the shorter side is rounded up, not to the nearest pixel.
    EXPECT_EQ(pngSize(syncWait(engine.thumbnail(turned, 0, std::nullopt, 200))), (std::pair{200, 155}));
    EXPECT_EQ(pngSize(syncWait(engine.thumbnail(plain, 2, std::nullopt, 100))), (std::pair{78, 100}));

    // Indexes start at zero, so 3 is the first one past the end of a three-page document.
    auto failure = failureOf([&] { syncWait(engine.thumbnail(plain, 3, std::nullopt, 100)); });
    EXPECT_EQ(*failure, PDFEngineFailure::pageIndexOutOfRange(3, 3));
    // A page without area fails cleanly instead of dividing by zero.
    const auto flat = textPDF("flat.pdf", {{"x", {612, 792}, 0, graphics::Rect{0, 0, 0, 0}}});
    failure = failureOf([&] { syncWait(engine.thumbnail(flat, 0, std::nullopt, 100)); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::cannotOpenDocument, flat));
    failure = failureOf([&] { syncWait(engine.thumbnail(plain, 0, std::nullopt, 0)); });
    EXPECT_EQ(failure->code(), PDFEngineError::cannotOpenDocument);
}

TEST_F(PDFEngineTest, pagePNGDataClampsTheResolution)
{
    struct Case {
        const char* name;
        graphics::Size page;
        double dpi;
        int width, height;
    };
    // Pixels are points * dpi / 72, with dpi held between 36 and 600. At 110 dpi, 595.2 points
    // give 909.3 and so 910. The caps round down instead: 14400 points at 600 dpi would be 120000
    // a side, and 7745 is the largest square side within 60 million pixels. The strip shrinks by
    // 20000 / 120000, taking its 833.3 to 138. NaN has its own row because ordered comparisons
    // with it are false, which a simple range check can let through.
    const Case cases[] = {
        {"72 dpi", {612, 792}, 72, 612, 792},
        {"10 dpi renders at 36", {612, 792}, 10, 306, 396},
        {"a negative resolution renders at 36", {612, 792}, -5, 306, 396},
        {"not a number renders at 36", {612, 792}, std::nan(""), 306, 396},
        {"110 dpi rounds up", {595.2, 841.8}, 110, 910, 1287},
        {"a million dpi renders at 600", {612, 792}, 1e6, 5100, 6600},
        {"a huge page is capped in pixels", {14400, 14400}, 600, 7745, 7745},
        {"a long strip is capped per side", {14400, 100}, 600, 20000, 138},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = PDFEngine::renderSize(c.page, c.dpi);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
        // Widened before multiplying, so a size far over the cap would be measured correctly
        // rather than overflow an int.
        EXPECT_LE(std::int64_t(size->width) * size->height, 60'000'000);
    }
    EXPECT_FALSE(PDFEngine::renderSize({0, 792}, 72));
    EXPECT_EQ(pngSize(PDFEngine::pagePNGData(plain, 0, std::nullopt, 10)), (std::pair{306, 396}));
    EXPECT_EQ(pngSize(PDFEngine::pagePNGData(plain, 1, std::nullopt, 72)), (std::pair{612, 792}));

    auto failure = failureOf([&] { PDFEngine::pagePNGData(plain, -1, std::nullopt, 72); });
    // The refused index is reported as it was given, -1, next to the real page count.
    EXPECT_EQ(*failure, PDFEngineFailure::pageIndexOutOfRange(-1, 3));
    failure = failureOf([&] { PDFEngine::pagePNGData(file("locked.pdf"), 0, std::nullopt, 72); });
    EXPECT_EQ(failure->code(), PDFEngineError::documentIsLocked);
    EXPECT_FALSE(pngSize(PDFEngine::pagePNGData(file("locked.pdf"), 0, std::string("open-sesame"), 72)).first == 0);
    const auto flat = textPDF("flat.pdf", {{"x", {612, 792}, 0, graphics::Rect{0, 0, 612, 0}}});
    failure = failureOf([&] { PDFEngine::pagePNGData(flat, 0, std::nullopt, 72); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::cannotOpenDocument, flat));
    // The document itself opens, since it has a page; the failure above therefore comes from
    // rendering a box without height. At this lower level pngData returns an empty result, which
    // pagePNGData turns into a failure naming the file.
    auto document = PDFEngine::openDocument(flat, std::nullopt);
    EXPECT_FALSE(PDFEngine::pngData(*document->page(0), 72));
}

TEST_F(PDFEngineTest, pagePNGDataMatchesTheReferenceRenderer)
{
    const auto turned = textPDF("turned.pdf", {{"Reference text", {612, 792}, 270}});
    const auto ours = imaging::decode(PDFEngine::pagePNGData(turned, 0, std::nullopt, 110));
    ASSERT_TRUE(ours);
    // With -singlefile, pdftoppm adds just ".png" to the name it is given, which is why the result
    // is read from reference.png. Its resolution must equal the 110 used for our render, or the
    // sizes below cannot match.
    const auto result = quillo::test::runTool({"pdftoppm", "-r", "110", "-png", "-singlefile", turned.string(),
                                               file("reference").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto theirs = imaging::decode(*imaging::readFile(file("reference.png")));
    ASSERT_TRUE(theirs);
    // Both sizes must agree before the loop, which uses one index for the two pixel arrays.
    ASSERT_EQ(ours->width, theirs->width);
    ASSERT_EQ(ours->height, theirs->height);
    double sum = 0;
    // Adds up the differences of the three low bytes of each pixel, leaving out the top one. The
    // mean per channel must stay under 3 of 255 levels, which allows for small differences in
    // smoothing but not for a wrong rotation or missing text.
    for (std::size_t i = 0; i < ours->pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(int((ours->pixels[i] >> shift) & 0xFF) - int((theirs->pixels[i] >> shift) & 0xFF));
    EXPECT_LT(sum / (ours->pixels.size() * 3.0), 3.0);
}

TEST_F(PDFEngineTest, pageSizesAreDisplayedSizes)
{
    const auto mixed = textPDF("mixed.pdf", {{"a"}, {"b", {612, 792}, 90}, {"c", {300, 200}, 180}});
    // A quarter turn swaps width and height, while a turn of 180 degrees leaves 300 x 200 as it
    // is.
    EXPECT_EQ(PDFEngine::pageSizes(mixed, std::nullopt),
              (std::vector<graphics::Size>{{612, 792}, {792, 612}, {300, 200}}));
    const auto failure = failureOf([&] { PDFEngine::pageSizes(file("empty.pdf"), std::nullopt); });
    EXPECT_EQ(failure->code(), PDFEngineError::documentHasNoPages);
}

TEST_F(PDFEngineTest, writeStampsEveryCopyWithItsPassword)
{
    auto document = PDFEngine::openDocument(plain, std::nullopt);
    PDFEngine::write(*document, file("plain-copy.pdf"));
    // The braces hold the user password, the owner password and the permission bits. The stamp
    // recorded for this copy must carry "u", because a file that is already encrypted needs a
    // password to be opened again.
    PDFEngine::write(*document, file("protected-copy.pdf"), {std::string("u"), std::string("o"), 0x04});
    pdfdoc::WriteOptions recompressing;
    recompressing.images = pdfdoc::ImageRecompression{0.7, std::nullopt, std::nullopt};
    PDFEngine::write(*document, file("recompressed.pdf"), recompressing);
    ASSERT_EQ(stamps().size(), 2u) << "a recompressing write is a step of compression, which stamps by itself";
    EXPECT_EQ(stamps()[0].file, file("plain-copy.pdf"));
    EXPECT_FALSE(stamps()[0].creator);
    EXPECT_FALSE(stamps()[0].password);
    EXPECT_EQ(stamps()[1].file, file("protected-copy.pdf"));
    EXPECT_EQ(stamps()[1].password, std::optional<std::string>("u"));
    expectQpdfCheck(file("plain-copy.pdf"));
    EXPECT_TRUE(pdfdoc::Document::open(file("protected-copy.pdf"))->isLocked());

    // The parent folder does not exist, so the write fails. The stamp count must then stay at 2: a
    // failed write is not followed by a stamp.
    const auto destination = home() / "missing" / "out.pdf";
    const auto failure = failureOf([&] { PDFEngine::write(*document, destination); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::writeFailed, destination));
    EXPECT_EQ(stamps().size(), 2u);
}

TEST_F(PDFEngineTest, sharedEngineWritesIntoTheAppWorkspaceAndStamps)
{
    const auto shared = makeSharedPDFEngine();
    // Asking for a path reserves nothing: makePDF below, given the same name, lands on this very
    // path. Once that file exists, the next request yields "Scan 2.pdf".
    const auto first = shared->temporaryURL("Scan", "pdf");
    EXPECT_EQ(first.filename(), "Scan.pdf");
    EXPECT_EQ(first.parent_path().filename(), "workspace");
    EXPECT_TRUE(first.string().starts_with(home().string())) << first;
    // The lambda runs while the argument list is being built, so the JPEG is on disk before
    // makePDF is called.
    const auto pdf = syncWait(shared->makePDF({[&] {
        fx::writeBytes(file("p.jpg"), fx::makeJPEG(20, 20));
        return file("p.jpg");
    }()}, {}, "Scan"));
    EXPECT_EQ(pdf, first);
    const auto info = quillo::test::runTool({"pdfinfo", pdf.string()});
    // The search text includes the padding pdfinfo puts after its labels, so the spaces are part
    // of the match.
    EXPECT_NE(info.output.find("Producer:        Quillo"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Creator:         Quillo"), std::string::npos) << info.output;
    expectQpdfCheck(pdf);
    EXPECT_EQ(shared->temporaryURL("Scan", "pdf").filename(), "Scan 2.pdf");

    // The app's stamp reaches the files the object layer cannot update in
    // place: a form's copy with a cross-reference stream, an encrypted copy.
    const auto streams = file("streams.pdf");
    // Object streams can be indexed only by a cross-reference stream, so asking qpdf to generate
    // them yields the kind of file wanted here.
    ASSERT_EQ(quillo::test::runTool({"qpdf", "--object-streams=generate", plain.string(), streams.string()}).exitCode,
              0);
    PDFEngine::stampMetadata(streams, std::nullopt);
    PDFEngine::write(*PDFEngine::openDocument(plain, std::nullopt), file("locked-copy.pdf"),
                     {std::string("user"), std::string("owner"), 0x04});
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::vector<std::string> password;
    };
    // The password is held as pdfinfo's two arguments, flag and value. qpdf expects it as a single
    // argument, so the check below takes the value, password[1], and builds its own.
    for (const auto& c : {Case{"cross-reference stream", streams, {}},
                          Case{"encrypted", file("locked-copy.pdf"), {"-upw", "user"}}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command{"pdfinfo"};
        command.insert(command.end(), c.password.begin(), c.password.end());
        command.push_back(c.file.string());
        const auto stamped = quillo::test::runTool(command);
        EXPECT_NE(stamped.output.find("Producer:        Quillo"), std::string::npos) << stamped.output;
        std::vector<std::string> check{"qpdf", "--check"};
        if (!c.password.empty())
            check.push_back("--password=" + c.password[1]);
        check.push_back(c.file.string());
        const auto checked = quillo::test::runTool(check);
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
    }
    // Here exit code 0 means yes: qpdf returns it when the file needs a password that was not
    // supplied.
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--requires-password", file("locked-copy.pdf").string()}).exitCode, 0)
        << "still encrypted after the stamp";
}

}  // namespace
}  // namespace quillo::pdf::test
