#include "quillo/library/viewer/reader/PdfPageImages.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <QQuickTextureFactory>
#include <QSignalSpy>

#include <memory>
#include <regex>

namespace quillo::viewer {
namespace {

namespace fs = std::filesystem;
namespace fixtures = quillo::test::pdf;
using quillo::test::runTool;

class PdfReaderPagesTest : public quillo::test::HomeTest {
protected:
    // Sets the source and waits for the first report; false without one.
    static bool load(PdfReaderPages& pages, QSignalSpy& loaded, const fs::path& file)
    {
        pages.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        return loaded.wait(60'000);
    }

    design::test::QmlHarness harness;  // the application
};

// Every page's size as pdfinfo reads it: its crop box, turned by its rotation.
std::vector<QSizeF> pdfinfoSizes(const fs::path& file, int pages)
{
    const auto info = runTool({"pdfinfo", "-f", "1", "-l", std::to_string(pages), file.string()});
    std::vector<QSizeF> sizes;
    static const std::regex size(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    static const std::regex turn(R"(Page +\d+ rot: +(\d+))");
    const std::string& text = info.output;
    std::vector<int> turns;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), turn); it != std::sregex_iterator(); ++it)
        turns.push_back(std::stoi((*it)[1].str()));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), size); it != std::sregex_iterator(); ++it) {
        const double width = std::stod((*it)[1].str()), height = std::stod((*it)[2].str());
        const bool turned = sizes.size() < turns.size() && turns[sizes.size()] % 180 != 0;
        sizes.emplace_back(turned ? height : width, turned ? width : height);
    }
    return sizes;
}

TEST_F(PdfReaderPagesTest, countsAndMeasuresEveryPageAsShown)
{
    const fs::path file = home() / "mixed.pdf";
    fixtures::writeTextPDF(file, {
                                     fixtures::FixturePage("Letter upright"),
                                     fixtures::FixturePage("A4 turned a quarter", {595, 842}, 90),
                                     fixtures::FixturePage("Cropped", {612, 792}, 0, std::nullopt,
                                                           graphics::Rect{36, 72, 400, 500}),
                                     fixtures::FixturePage("Wide, turned three quarters", {1224, 792}, 270),
                                     fixtures::FixturePage("Small card", {252, 144}),
                                 });
    const auto expected = pdfinfoSizes(file, 5);
    ASSERT_EQ(expected.size(), 5u);

    PdfReaderPages pages;
    QSignalSpy loaded(&pages, &PdfReaderPages::loaded);
    ASSERT_TRUE(load(pages, loaded, file));
    ASSERT_EQ(pages.pageCount(), 5);
    double widest = 0;
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        EXPECT_NEAR(pages.pagePointSize(index).width(), expected[index].width(), 0.01);
        EXPECT_NEAR(pages.pagePointSize(index).height(), expected[index].height(), 0.01);
        widest = std::max(widest, expected[index].width());
    }
    EXPECT_NEAR(pages.maxPageWidth(), widest, 0.01);
    EXPECT_TRUE(pages.pagePointSize(5).isEmpty());
    EXPECT_TRUE(pages.pagePointSize(-1).isEmpty());
}

TEST_F(PdfReaderPagesTest, aFileThatDoesNotOpenReportsNoPages)
{
    const fs::path good = home() / "good.pdf";
    fixtures::writeTextPDF(good, std::vector<std::string>{"A good page."});
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
    };
    const Case cases[] = {
        {"not a PDF", [](const fs::path& f) { fixtures::writeBytes(f, std::string("<html>not a pdf</html>\n")); }},
        {"needs a password", [&](const fs::path& f) { fixtures::writeEncryptedCopy(good, f, "secret", "owner"); }},
        {"missing", [](const fs::path&) {}},
        {"no pages", [](const fs::path& f) { fixtures::writeEmptyPDF(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home() / (std::string(c.name) + ".pdf");
        c.write(file);
        PdfReaderPages pages;
        QSignalSpy loaded(&pages, &PdfReaderPages::loaded);
        // After a good file, so that nothing of it is left over.
        ASSERT_TRUE(load(pages, loaded, good));
        ASSERT_EQ(pages.pageCount(), 1);
        ASSERT_TRUE(load(pages, loaded, file));
        EXPECT_EQ(pages.pageCount(), 0);
        EXPECT_EQ(pages.maxPageWidth(), 0);
        EXPECT_TRUE(pages.pagePointSize(0).isEmpty());
    }
}

// A source given while the last is still read: only the latest is reported.
TEST_F(PdfReaderPagesTest, aLaterSourceOvertakesTheLoadBeforeIt)
{
    const fs::path many = home() / "many.pdf";
    fixtures::writeTextPDF(many, std::vector<std::string>(300, "One of many pages."));
    const fs::path two = home() / "two.pdf";
    fixtures::writeTextPDF(two, {fixtures::FixturePage("First", {300, 400}), fixtures::FixturePage("Second")});

    PdfReaderPages pages;
    QSignalSpy loaded(&pages, &PdfReaderPages::loaded);
    pages.setSource(QUrl::fromLocalFile(QString::fromStdString(many.string())));
    ASSERT_TRUE(load(pages, loaded, two));
    // The reads run in order and report in order: the first one's report,
    // had it been made, came before this one.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(pages.pageCount(), 2);
    EXPECT_NEAR(pages.pagePointSize(0).width(), 300, 0.01);
    EXPECT_NEAR(pages.maxPageWidth(), 612, 0.01);

    // The same file under a new source (a reload) is read again.
    QUrl reload = QUrl::fromLocalFile(QString::fromStdString(two.string()));
    reload.setQuery(QStringLiteral("load=2"));
    pages.setSource(reload);
    ASSERT_TRUE(loaded.wait(60'000));
    EXPECT_EQ(pages.pageCount(), 2);
}

// Page `index` of `source` drawn by the reader's provider at `size` (its
// own size when empty); null when no picture came.
QImage drawnPage(PdfPageProvider& provider, const QUrl& source, int index, QSize size = {})
{
    const QString id = QStringLiteral("%1/%2").arg(index).arg(QString::fromLatin1(QUrl::toPercentEncoding(source.toString())));
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(60'000))
        return {};
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

// The width of page `index` drawn by the reader's provider at its own size;
// -1 when no picture came.
int drawnWidth(PdfPageProvider& provider, const fs::path& file, int index)
{
    const QImage image = drawnPage(provider, QUrl::fromLocalFile(QString::fromStdString(file.string())), index);
    return image.isNull() ? -1 : image.width();
}

// The page a reader shows first is drawn while the sizes are read, at the
// size the view will ask for when it is the widest page; the view's request
// then takes that picture, and any other request draws its own.
TEST_F(PdfReaderPagesTest, theFirstPageShownIsDrawnOnceWhileTheSizesAreRead)
{
    const fs::path wideFirst = home() / "wide-first.pdf";
    fixtures::writeTextPDF(wideFirst, {fixtures::FixturePage("Widest", {612, 792}), fixtures::FixturePage("Card", {300, 400}),
                                       fixtures::FixturePage("Third, as wide", {612, 700})});
    const fs::path narrowFirst = home() / "narrow-first.pdf";
    fixtures::writeTextPDF(narrowFirst, {fixtures::FixturePage("Card", {300, 400}), fixtures::FixturePage("Widest", {612, 792})});
    struct Case {
        const char* name;
        fs::path file;
        qreal viewportWidth;
        qreal ratio;
        int firstPage;
        int requested;        // the page the view asks for first
        QSize size;           // at the size the view asks for it (the widest page fitted)
        int draws;            // pages drawn for the load and that request
    };
    const Case cases[] = {
        {"the widest page first", wideFirst, 393, 1, 0, 0, {393, 509}, 1},
        {"on a screen of twice the pixels", wideFirst, 393, 2, 0, 0, {786, 1017}, 1},
        {"a page further in as wide as the widest", wideFirst, 306, 1, 2, 2, {306, 350}, 1},
        {"a start past the last page shows the last", wideFirst, 612, 1, 7, 2, {612, 700}, 1},
        {"a first page narrower than the widest", narrowFirst, 306, 1, 0, 0, {150, 200}, 2},
        {"no width to fit to", wideFirst, 0, 1, 0, 0, {393, 509}, 1},
        {"the view asks for another page", wideFirst, 393, 1, 0, 1, {193, 257}, 2},
    };
    PdfPageProvider provider;
    int load = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfReaderPages pages;
        pages.setProperty("viewportWidth", c.viewportWidth);
        pages.setProperty("devicePixelRatio", c.ratio);
        pages.setProperty("firstPage", c.firstPage);
        QSignalSpy loaded(&pages, &PdfReaderPages::loaded);
        QUrl source = QUrl::fromLocalFile(QString::fromStdString(c.file.string()));
        source.setQuery(QStringLiteral("load=%1").arg(++load));
        const int before = PdfPageProvider::pagesDrawn();
        pages.setSource(source);
        ASSERT_TRUE(loaded.wait(60'000));
        const QImage shown = drawnPage(provider, source, c.requested, c.size);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), c.size);
        EXPECT_EQ(PdfPageProvider::pagesDrawn() - before, c.draws);
        // The same page drawn anew is the same picture.
        EXPECT_EQ(drawnPage(provider, source, c.requested, c.size), shown);
    }
}

// Pages of widths 200, 201, ... points, so that each drawn page tells which
// page of which file it was drawn from.
std::vector<fixtures::FixturePage> numberedPages(int count, double firstWidth)
{
    std::vector<fixtures::FixturePage> pages;
    for (int i = 0; i < count; ++i)
        pages.emplace_back("Page " + std::to_string(i + 1), graphics::Size{firstWidth + i, 400});
    return pages;
}

// A long scroll draws more pages than one opening of the file serves: every
// page is still the file's own, in any order, and a file replaced while it is
// read keeps being drawn as it was first read.
TEST_F(PdfReaderPagesTest, pagesDrawnPastManyOpeningsAreTheFilesOwn)
{
    constexpr int kPages = 130;
    const fs::path file = home() / "long.pdf";
    fixtures::writeTextPDF(file, numberedPages(kPages, 200));
    PdfPageProvider provider;
    for (int index = 0; index < kPages; ++index)
        ASSERT_EQ(drawnWidth(provider, file, index), 200 + index) << "page " << index;
    for (int index : {kPages - 1, 0, 64, 3})
        EXPECT_EQ(drawnWidth(provider, file, index), 200 + index) << "page " << index << " again";

    const fs::path changed = home() / "changed.pdf";
    fixtures::writeTextPDF(file.string() + ".new", numberedPages(kPages, 300));
    fs::rename(file.string() + ".new", changed);
    EXPECT_EQ(drawnWidth(provider, changed, 0), 300);
    for (int index = 1; index < kPages; ++index) {
        if (index == 10) {
            fixtures::writeTextPDF(file.string() + ".other", numberedPages(5, 500));
            fs::rename(file.string() + ".other", changed);
        }
        ASSERT_EQ(drawnWidth(provider, changed, index), 300 + index) << "page " << index << " after the change";
    }
}

}  // namespace
}  // namespace quillo::viewer
