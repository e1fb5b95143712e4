/*
 * Follows a conversion from PDF to .docx: which engine the environment selects, what that engine
 * is handed, which pictures are cut from the pages, and what is left on disk after success or
 * failure. Fake engines passed to build() record their input where the choice matters; write(),
 * data() and convert() run with the real ones. The engine is chosen from a process-wide
 * environment variable, so each test that depends on it holds a ScopedEngine across the call.
 * Source PDFs are drawn afresh in the test's home folder.
 */
#include "QuilloConvert/docx/DocxWriter.h"

#include "QuilloConvert/docx/DocxPackage.h"
#include "platform/foundation/Zip.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/support/SmallVolume.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>

namespace quillo::convert {
namespace {

namespace docx = test::docx;
namespace fs = std::filesystem;
using test::convert::CairoPage;

// QUILLO_ENGINE as the test sets it, put back afterwards.
class ScopedEngine {
public:
    // A null value removes the variable, which is not the same as setting it to "": the unset
    // variable lets pages be routed to port and the empty one does not.
    explicit ScopedEngine(const char* value)
    {
        // Copied into a string, because the pointer from getenv may no longer be valid once the
        // variable is changed.
        if (const char* old = std::getenv("QUILLO_ENGINE"))
            m_old = old;
        if (value)
            ::setenv("QUILLO_ENGINE", value, 1);
        else
            ::unsetenv("QUILLO_ENGINE");
    }
    // Runs on a failed ASSERT too, since that returns from the test, so a chosen engine does not
    // leak into the next test.
    ~ScopedEngine()
    {
        if (m_old)
            ::setenv("QUILLO_ENGINE", m_old->c_str(), 1);
        else
            ::unsetenv("QUILLO_ENGINE");
    }

private:
    // Empty when the variable was not set at all, so that the destructor can tell this from a
    // variable set to an empty text.
    std::optional<std::string> m_old;
};

// The second member of the choice is whether hybrid routes pages to port. It is true for an unset
// variable and for exactly "hybrid". Exactly "port" selects the other engine, and each other value
// here, down to a wrong case or a trailing space, falls back to hybrid without routing.
TEST(DocxEngineTest, ChoiceByValue)
{
    using DocxWriter::Engine;
    struct Case {
        const char* name;
        const char* value;
        DocxWriter::EngineChoice want;
    };
    const Case cases[] = {
        {"unset", nullptr, {Engine::hybrid, true}},
        {"hybrid", "hybrid", {Engine::hybrid, true}},
        {"port", "port", {Engine::port, false}},
        {"PORT: exact case only", "PORT", {Engine::hybrid, false}},
        {"Hybrid: exact case only", "Hybrid", {Engine::hybrid, false}},
        {"empty", "", {Engine::hybrid, false}},
        {"legacy", "legacy", {Engine::hybrid, false}},
        {"port with a space", "port ", {Engine::hybrid, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocxWriter::engineChoice(c.value), c.want);
    }
}

// What the engines were handed, one record per call.
struct Call {
    // For a port call, routes and hadPDF are recorded as false, as they are read from the hybrid
    // input alone. imagePages counts the pages that have an entry in the map, images the pictures
    // over all of them.
    DocxWriter::Engine engine;
    bool routes = false;
    bool hadPDF = false;
    std::size_t imagePages = 0;
    std::size_t images = 0;
};

// Stands in for both engines and notes who was called with what. The functions from engines() hold
// a pointer to this object and write to its calls, so it must outlive them and must not be moved
// in between.
struct FakeEngines {
    std::vector<Call> calls;

    DocxWriter::Engines engines()
    {
        // Each engine places every picture it is given, as a real one may.
        auto placed = [](const ImageMap& map, BodyOut& out) {
            out.write("<body/>");
            for (const auto& [page, pictures] : map)
                for (const ImageRegions::Extracted& picture : pictures)
                    out.place(picture);
        };
        auto count = [](const ImageMap& map) {
            std::size_t n = 0;
            for (const auto& [page, pictures] : map)
                n += pictures.size();
            return n;
        };
        // The two functions are given in the order hybrid, port. The helper lambdas are captured
        // by copy because they are locals of engines() and would be gone by the time build() calls
        // these.
        return {[=, this](const DocxWriter::HybridInput& in, BodyOut& out) {
                    calls.push_back({DocxWriter::Engine::hybrid, in.routesPagesToPort, in.pdf != nullptr,
                                     in.images.size(), count(in.images)});
                    placed(in.images, out);
                },
                [=, this](const DocxWriter::PortInput& in, BodyOut& out) {
                    calls.push_back({DocxWriter::Engine::port, false, false, in.images.size(), count(in.images)});
                    placed(in.images, out);
                }};
    }
};

class DocxWriterTest : public test::HomeTest {
protected:
    // A page with a caption over two pictures, and a scanned page (no text).
    ExtractedDocument pictureDocument()
    {
        const auto pdf = home() / "pictures.pdf";
        test::convert::writeCairoPDF(
            pdf, {CairoPage({612, 792}, {{"Caption over the pictures", "Liberation Sans 12", {72, 40}}},
                            {{72, 72, 200, 150}, {320, 400, 150, 100}}),
                  CairoPage({300, 200}, {}, {})});
        return PDFExtractor::extract(pdf);
    }
};

TEST_F(DocxWriterTest, EngineAndFlagsFollowTheEnvironment)
{
    const auto document = pictureDocument();
    struct Case {
        const char* name;
        const char* value;
        DocxWriter::Engine engine;
        bool routes;
    };
    const Case cases[] = {
        {"unset", nullptr, DocxWriter::Engine::hybrid, true},
        {"hybrid", "hybrid", DocxWriter::Engine::hybrid, true},
        {"port", "port", DocxWriter::Engine::port, false},
        {"legacy", "legacy", DocxWriter::Engine::hybrid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in place before build(), which takes its engine from the environment, and lasts
        // to the end of this round of the loop.
        ScopedEngine engine(c.value);
        FakeEngines fakes;
        DocxWriter::build(document, DocxWriter::Options(false, true, false), fakes.engines());
        // One call in total shows that the other engine was not run as well, and guards the index
        // below.
        ASSERT_EQ(fakes.calls.size(), 1u);
        EXPECT_EQ(fakes.calls[0].engine, c.engine);
        EXPECT_EQ(fakes.calls[0].routes, c.routes);
        // The source is opened again for hybrid alone. With the file still in place, a null pdf
        // there would be a failure.
        EXPECT_EQ(fakes.calls[0].hadPDF, c.engine == DocxWriter::Engine::hybrid);
    }
}

// Reading reports each page read, and both real engines each page they lay
// out, in order, with the document's page count.
TEST_F(DocxWriterTest, ReadingAndEachEngineReportEveryPage)
{
    const auto pdf = home() / "pictures.pdf";
    // Called for the file it leaves behind; the document that the test uses is read in the next
    // step, with the progress callback attached.
    pictureDocument();
    std::vector<std::pair<int, int>> read;
    const auto document = PDFExtractor::extract(pdf, [&](int done, int total) { read.emplace_back(done, total); });
    // Progress starts at 1 and counts pages already done, so the last report has both numbers
    // equal.
    EXPECT_EQ(read, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    for (const char* value : {"hybrid", "port"}) {
        SCOPED_TRACE(value);
        ScopedEngine engine(value);
        std::vector<std::pair<int, int>> laidOut;
        DocxWriter::Options options(false, true, false);
        options.onPage = [&](int done, int total) { laidOut.emplace_back(done, total); };
        // No engines are passed, so the real ones run. onPage belongs to the options and is filled
        // anew in each round, which keeps the reports of the two engines apart.
        EXPECT_FALSE(DocxWriter::data(document, options).empty());
        EXPECT_EQ(laidOut, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    }
}

TEST_F(DocxWriterTest, PicturesOnlyWhenAskedAndWhateverTheEngine)
{
    const auto document = pictureDocument();
    for (const char* value : {"hybrid", "port"}) {
        SCOPED_TRACE(value);
        ScopedEngine engine(value);
        for (const bool images : {false, true}) {
            SCOPED_TRACE(images);
            FakeEngines fakes;
            // The name has the engine and the picture setting in it, so the four archives do not
            // overwrite one another.
            const auto file = home() / (std::string(value) + (images ? "-images.docx" : ".docx"));
            docx::writeBytes(file, DocxWriter::build(document, DocxWriter::Options(true, false, images), fakes.engines()));
            ASSERT_EQ(fakes.calls.size(), 1u);
            // Two pictures on the first page, the whole second page.
            EXPECT_EQ(fakes.calls[0].imagePages, images ? 2u : 0u);
            EXPECT_EQ(fakes.calls[0].images, images ? 3u : 0u);
            const auto names = docx::checkArchive(file, docx::Reading::parts);
            // Eight fixed parts, plus three pictures when they are wanted. Without pictures the
            // relationships must not mention any either, or a reader would look for parts that do
            // not exist.
            EXPECT_EQ(names.size(), images ? 11u : 8u);
            const auto rels = docx::entryText(file, "word/_rels/document.xml.rels");
            EXPECT_EQ(rels.find("rIdImg") != std::string::npos, images);
        }
    }
}

TEST_F(DocxWriterTest, RemovedSourceGivesNoPicturesAndNoFailure)
{
    auto document = pictureDocument();
    // The text is already in memory at this point. What needs the file again is cutting out
    // pictures and handing the PDF to hybrid; both must come back empty, not throw, and the
    // package is still made.
    fs::remove(document.url);
    EXPECT_TRUE(ImageRegions::extract(document).empty());
    ScopedEngine engine(nullptr);
    FakeEngines fakes;
    const auto bytes = DocxWriter::build(document, DocxWriter::Options(false, false, true), fakes.engines());
    ASSERT_EQ(fakes.calls.size(), 1u);
    EXPECT_FALSE(fakes.calls[0].hadPDF);
    EXPECT_EQ(fakes.calls[0].images, 0u);
    EXPECT_FALSE(bytes.empty());
}

// The pages are described by hand, so each rule for choosing a region is met by one entry. Text
// and picture boxes come from these descriptions, while the file supplies the pixels; its page
// sizes therefore match the described ones. The index joins the two, and 9 lies past the five
// pages of the file.
TEST_F(DocxWriterTest, PictureRegionsPerPage)
{
    const auto pdf = home() / "regions.pdf";
    test::convert::writeCairoPDF(pdf, {CairoPage({612, 792}, {{"Text only", "Liberation Sans 12", {72, 72}}}),
                                       CairoPage({612, 792}, {}), CairoPage({3000, 1000}, {}),
                                       CairoPage({612, 792}, {}), CairoPage({612, 792}, {})});
    const Size a4{612, 792};
    ExtractedDocument document{{}, pdf, nullptr};
    auto page = [](std::int64_t index, Size size, std::vector<ExtractedChar> chars, std::vector<Rect> images) {
        return ExtractedPage(index, size, std::move(chars), {}, std::move(images), TextSource::embedded);
    };
    document.pages = {
        page(0, a4, {{"T", {72, 700, 7, 12}}}, {}),       // text, no pictures: nothing
        page(1, a4, {}, {}),                              // a scan: the whole page
        page(2, {3000, 1000}, {}, {}),                    // a large scan: capped at 5,600 pixels
        page(3, a4, {{" ", {72, 700, 3, 12}}}, {}),       // whitespace only is no text: the whole page
        page(4, a4, {{"T", {72, 700, 7, 12}}}, {{100, 100, 100, 50}}),  // text over a picture: the picture
        page(9, a4, {}, {}),                              // no such page in the file
    };
    const ImageMap map = ImageRegions::extract(document);
    // Pages 1 to 4 remain. A page without pictures has no entry at all instead of an empty list,
    // which callers that count pages through the map's size depend on.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_FALSE(map.contains(0));
    EXPECT_FALSE(map.contains(9));
    ASSERT_EQ(map.at(1).size(), 1u);
    EXPECT_EQ(map.at(1)[0].box, (Rect{0, 0, 612, 792}));
    EXPECT_EQ(map.at(3).at(0).box, (Rect{0, 0, 612, 792}));

    const auto& large = map.at(2).at(0);
    // Regions are drawn at two pixels per point, as the last case shows, which would make 3000
    // points 6000 pixels wide. The cap of 5,600 scales both sides alike: 1000 × 5600 / 3000 is
    // 1866.67. pixelSize keeps the fraction, while the decoded picture has whole pixels, 1867 of
    // them.
    EXPECT_NEAR(large.pixelSize.width, 5600, 1e-9);
    EXPECT_NEAR(large.pixelSize.height, 1866.67, 0.01);
    const auto decoded = imaging::decode(large.data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 5600);
    EXPECT_EQ(decoded->height, 1867);

    const auto& small = map.at(4).at(0);
    EXPECT_EQ(small.box, (Rect{100, 100, 100, 50}));
    // 100 by 50 points at two pixels per point, well under the cap, and here the picture has
    // exactly the size that pixelSize states.
    EXPECT_EQ(small.pixelSize, (Size{200, 100}));
    const auto smallImage = imaging::decode(small.data);
    ASSERT_TRUE(smallImage);
    EXPECT_EQ(smallImage->width, 200);
    EXPECT_EQ(smallImage->height, 100);
}

TEST_F(DocxWriterTest, WriteFailsWithTheFileSystemsErrorAndLeavesNothing)
{
    const auto document = pictureDocument();
    const auto missing = home() / "no-such-folder" / "out.docx";
    try {
        DocxWriter::write(document, missing, DocxWriter::Options(false, false, false));
        FAIL() << "wrote into a missing folder";
    } catch (const foundation::files::FileError& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        // The error names the destination the caller asked for, not some working file that the
        // caller has never heard of.
        EXPECT_EQ(error.path(), missing);
    }
    EXPECT_FALSE(fs::exists(missing));

    // An existing file is replaced whole, and nothing else is left beside it.
    const auto out = home() / "out" / "converted.docx";
    fs::create_directories(out.parent_path());
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before write() replaces it.
    std::ofstream(out) << "old";
    DocxWriter::write(document, out, DocxWriter::Options(false, false, false));
    // Counts the entries of the folder. A second one would be a leftover from writing, such as a
    // temporary file that was not renamed or removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(docx::checkArchive(out, docx::Reading::document).size(), 8u);
}

// convert reads the pages as it lays them out, yet gives the bytes of
// write after extract: for every engine, with pictures and without, for
// text, pictures and a scan, and for a turned page read from an upright copy.
// It reports each page laid out, and fails to open what extract cannot.
TEST_F(DocxWriterTest, ConvertGivesTheBytesOfWriteAfterExtract)
{
    const auto pdf = home() / "pictures.pdf";
    pictureDocument();
    const auto turned = home() / "turned.pdf";
    // Turning page one by 90 degrees needs qpdf. Without the tool the file is not made, and the
    // loop below passes over it while the upright source is still tested.
    if (test::haveTool("qpdf")) {
        ASSERT_EQ(test::runTool({"qpdf", pdf.string(), "--rotate=+90:1", "--", turned.string()}).exitCode, 0);
    }
    struct Case {
        const char* engine;
        bool merge, images;
    };
    // Covers pictures with and without merging, no pictures, and then the two other engine
    // settings. The middle option stays true throughout.
    const Case cases[] = {{nullptr, false, true}, {nullptr, true, true}, {nullptr, false, false},
                          {"legacy", false, true}, {"port", false, true}};
    for (const fs::path& source : {pdf, turned}) {
        if (!fs::exists(source))
            continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(source.filename().string() + " " + (c.engine ? c.engine : "unset") + (c.merge ? " merged" : "")
                         + (c.images ? " pictures" : ""));
            ScopedEngine engine(c.engine);
            const DocxWriter::Options options(c.merge, true, c.images);
            const auto written = home() / "written.docx", converted = home() / "converted.docx";
            // The reference result: the whole document is read first and then written, with no
            // callback. Both calls run under the same engine setting, so a difference in bytes can
            // come only from the way convert works or from its callback.
            DocxWriter::write(PDFExtractor::extract(source), written, options);
            std::vector<std::pair<int, int>> laidOut;
            DocxWriter::Options reporting = options;
            reporting.onPage = [&](int done, int total) { laidOut.emplace_back(done, total); };
            DocxWriter::convert(source, converted, reporting);
            const auto bytes = foundation::files::readFile(converted);
            EXPECT_EQ(bytes, foundation::files::readFile(written));
            EXPECT_EQ(laidOut, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
            // More than the eight fixed parts exactly when pictures were asked for, so the equal
            // bytes above cannot both be wrong by lacking them.
            EXPECT_EQ(docx::checkArchive(converted, docx::Reading::parts).size() > 8u, c.images);
        }
    }
    const auto notPDF = home() / "notes.txt";
    std::ofstream(notPDF) << "not a PDF";
    try {
        DocxWriter::convert(notPDF, home() / "notes.docx", DocxWriter::Options(false, true, true));
        FAIL() << "converted a file that is not a PDF";
    } catch (const ExtractionError& error) {
        // The failure keeps the type it has in extraction, so callers can tell an unreadable
        // source from a destination that cannot be written.
        EXPECT_EQ(error.code(), ExtractionError::Code::cannotOpen);
    }
    // A failed open must not leave an empty or half-made destination behind.
    EXPECT_FALSE(fs::exists(home() / "notes.docx"));
}

// convert keeps the body beside its destination while it lays the pages
// out: on a disk that fills up on the way it fails with the volume's error,
// and leaves the file it was to replace as it was and nothing beside it.
TEST_F(DocxWriterTest, ConvertOntoAFullDiskFailsAndKeepsTheOldFile)
{
    // A volume of 4 MiB, so that it can be filled quickly. Where the system refuses to mount one
    // the test is skipped with the reason given.
    test::SmallVolume volume(4u << 20);
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    pictureDocument();
    // The source lies outside the small volume, so reading it is not affected by the lack of
    // space.
    const auto pdf = home() / "pictures.pdf";
    const auto folder = volume.path() / "Converted";
    fs::create_directory(folder);
    const auto out = folder / "pictures.docx";
    std::ofstream(out) << "the old conversion";
    // Taken over the whole folder, so one comparison covers both the old file's content and the
    // appearance of any further file.
    const auto before = test::fileDigests(folder);
    // The cast gives both list elements the type const char*; a bare nullptr has a type of its own
    // and the loop's list would not compile.
    for (const char* engine : {static_cast<const char*>(nullptr), "port"}) {
        SCOPED_TRACE(engine ? engine : "unset");
        ScopedEngine scoped(engine);
        // 4096 bytes are less than the conversion needs, so space runs out on the way.
        volume.leaveFree(4096);
        try {
            DocxWriter::convert(pdf, out, DocxWriter::Options(false, true, true));
            FAIL() << "converted onto a full disk";
        } catch (const foundation::files::FileError& error) {
            // The path is that of the destination, although the space may run out while the body
            // is kept beside it.
            EXPECT_EQ(error.code(), std::errc::no_space_on_device);
            EXPECT_EQ(error.path(), out);
        }
        EXPECT_EQ(test::fileDigests(folder), before);
        // The same conversion succeeds with 2 MiB free. This shows that the failure came from the
        // lack of space, and that the failed attempt left nothing that blocks the next one.
        volume.leaveFree(2u << 20);
        DocxWriter::convert(pdf, out, DocxWriter::Options(false, true, true));
        EXPECT_GT(docx::checkArchive(out, docx::Reading::parts).size(), 8u);
        // Puts the old content back, as the next engine is measured against the same digests.
        std::ofstream(out) << "the old conversion";
    }
}

TEST_F(DocxWriterTest, PastTheArchiveLimitsNoPackageIsMade)
{
    const auto document = pictureDocument();
    ScopedEngine engine("port");
    DocxWriter::Engines engines;
    // With the eight fixed parts, one picture too many for the archive's 65,535 entries.
    auto placing = [](std::size_t pictures) {
        return [pictures](const DocxWriter::PortInput&, BodyOut& out) {
            for (std::size_t i = 0; i < pictures; ++i)
                out.place(ImageRegions::Extracted{{}, {1}, {}});
        };
    };
    // 65,528 pictures and 8 fixed parts are 65,536 entries, one over the limit. Only the port
    // member is filled in, which is why the environment must select port above.
    engines.port = placing(65528);
    try {
        DocxWriter::build(document, DocxWriter::Options(false, false, false), engines);
        FAIL() << "a package of 65,536 entries was made";
    } catch (const foundation::ZipFailure& failure) {
        EXPECT_EQ(failure.code(), foundation::ZipError::tooManyEntries);
    }
    // One picture fewer gives exactly 65,535 entries, which still fit. Together the two cases pin
    // the limit to the entry, with an error before it and a package at it being equally wrong.
    engines.port = placing(65527);
    EXPECT_FALSE(DocxWriter::build(document, DocxWriter::Options(false, false, false), engines).empty());
}

// Without an engine in the build, the package still has the source's pages
// at their sizes, as a reader lays them out.
TEST_F(DocxWriterTest, PagesSurviveAReaderWithoutAnEngine)
{
    if (!test::haveTool("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto pdf = home() / "three.pdf";
    test::convert::writeCairoPDF(pdf, {CairoPage({612, 792}, {{"Letter page", "Liberation Sans 12", {72, 72}}}),
                                       CairoPage({842, 595}, {{"Landscape page", "Liberation Sans 12", {72, 72}}}),
                                       CairoPage({420, 595}, {})});
    const auto document = PDFExtractor::extract(pdf);
    ScopedEngine engine(nullptr);
    const auto out = home() / "three.docx";
    DocxWriter::write(document, out, DocxWriter::Options(true, true, true));
    docx::checkArchive(out, docx::Reading::document);

    // A user profile inside the test's home keeps this run apart from a LibreOffice that is
    // already open and from the settings of whoever runs the test.
    const auto profile = "file://" + (home() / "office-profile").string();
    // The printed file is called three.pdf like the source, so it goes to a folder of its own and
    // does not overwrite it.
    const auto converted = test::runTool({"soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                          "pdf", "--outdir", (home() / "printed").string(), out.string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    // The range up to page 9 goes beyond the three pages expected. With it pdfinfo prints a size
    // line for each page, and an extra page added by the layout would show in the count.
    const auto info = test::runTool({"pdfinfo", "-f", "1", "-l", "9", (home() / "printed" / "three.pdf").string()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    std::vector<Size> sizes;
    // Takes width and height from lines such as "Page    1 size: 612 x 792 pts"; a paper name
    // after the unit does no harm, since the expression is searched for and need not match the
    // whole line.
    const std::regex pageSize(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (std::sregex_iterator it(info.output.begin(), info.output.end(), pageSize), end; it != end; ++it)
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    const std::vector<Size> want{{612, 792}, {842, 595}, {420, 595}};
    // Stops here when the number of pages is wrong, before sizes is indexed, and shows what
    // pdfinfo printed.
    ASSERT_EQ(sizes.size(), want.size()) << info.output;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // One point of tolerance allows for rounding on the way through the .docx units and back
        // to PDF.
        EXPECT_NEAR(sizes[i].width, want[i].width, 1);
        EXPECT_NEAR(sizes[i].height, want[i].height, 1);
    }
}

}  // namespace
}  // namespace quillo::convert
