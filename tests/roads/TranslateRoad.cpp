#include "tests/roads/Road.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

const char* const kPatterns = "/usr/share/gimp/2.0/patterns/";

// A GIMP pattern as a picture: a big-endian header (its size, version,
// width, height, bytes a pixel, "GPAT", a name), then the rows of pixels.
QImage readPattern(const std::string& name)
{
    std::FILE* file = std::fopen((std::string(kPatterns) + name + ".pat").c_str(), "rb");
    if (!file)
        return {};
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(file);
    const auto word = [&](std::size_t at) {
        return at + 4 <= data.size() ? (unsigned(data[at]) << 24) | (unsigned(data[at + 1]) << 16) |
                                           (unsigned(data[at + 2]) << 8) | data[at + 3]
                                     : 0u;
    };
    const unsigned header = word(0), width = word(8), height = word(12), depth = word(16);
    if (depth < 1 || depth > 4 || width == 0 || height == 0 || header + std::size_t(width) * height * depth > data.size())
        return {};
    QImage out(int(width), int(height), QImage::Format_RGB32);
    const unsigned char* pixel = data.data() + header;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x, pixel += depth)
            out.setPixel(x, y, depth >= 3 ? qRgb(pixel[0], pixel[1], pixel[2]) : qRgb(pixel[0], pixel[0], pixel[0]));
    return out;
}

// The pattern tiled over a picture of `size`, enlarged `scale` times.
QImage tiled(const std::string& name, QSize size, double scale)
{
    const QImage tile = readPattern(name);
    if (tile.isNull())
        return {};
    QImage out(size, QImage::Format_RGB32);
    QPainter painter(&out);
    painter.fillRect(out.rect(), QBrush(tile.scaled(tile.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return out;
}

// Where a printed line lies on its sheet, in pixels of the sheet. A line
// with a band is printed white on a dark band as wide as the sheet's print.
struct PrintedLine {
    std::string text;
    int x = 0, baseline = 0, pointSize = 0;
    const char* band = nullptr;
};

// A sheet of textured paper with English lines printed on it, lying turned
// and in perspective on a wooden table, photographed: a JPEG as a phone keeps
// it. The paper and the wood are photographed textures (gimp-data).
struct Photo {
    fs::path jpeg;
    QImage picture;  // as decoded
};

Photo photographSheet(const fs::path& folder, const std::vector<PrintedLine>& lines)
{
    const QSize sheet(1240, 1754), frame(1512, 2016);
    QImage paper = tiled("Paper/paper", sheet, 2);
    // The pattern's grain as light as paper is: its levels laid between 205 and 250.
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            const QRgb p = paper.pixel(x, y);
            const auto light = [](int v) { return 205 + v * 45 / 255; };
            paper.setPixel(x, y, qRgb(light(qRed(p)), light(qGreen(p)), light(qBlue(p))));
        }
    const QImage table = tiled("Wood/wood1", frame, 3);
    if (paper.isNull() || table.isNull())
        return {};
    const auto paperFile = folder / "paper.png", tableFile = folder / "table.png";
    paper.save(QString::fromStdString(paperFile.string()));
    table.save(QString::fromStdString(tableFile.string()));
    std::vector<std::string> argv{"convert", paperFile.string(), "-font", "DejaVu-Sans"};
    for (const PrintedLine& line : lines) {
        if (line.band) {
            const int top = line.baseline - line.pointSize * 3 / 2, bottom = line.baseline + line.pointSize * 2 / 3;
            argv.insert(argv.end(), {"-fill", line.band, "-draw",
                                     "rectangle " + std::to_string(line.x - 40) + "," + std::to_string(top) + " "
                                         + std::to_string(sheet.width() - line.x + 40) + "," + std::to_string(bottom)});
        }
        argv.insert(argv.end(), {"-fill", line.band ? "white" : "#1a1a1a", "-pointsize", std::to_string(line.pointSize),
                                 "-annotate", "+" + std::to_string(line.x) + "+" + std::to_string(line.baseline),
                                 line.text});
    }
    const auto printed = folder / "printed.png";
    argv.push_back(printed.string());
    if (test::runTool(argv).exitCode != 0)
        return {};
    // The far edge shorter than the near one, the sheet a little turned.
    Photo out{folder / "sheet.jpg", {}};
    const auto result = test::runTool(
        {"convert", tableFile.string(), "(", printed.string(), "-alpha", "set", "-virtual-pixel", "transparent",
         "+distort", "Perspective", "0,0 240,260  1240,0 1300,210  1240,1754 1400,1840  0,1754 110,1790", ")",
         "-background", "none", "-layers", "flatten", "-quality", "90", out.jpeg.string()});
    if (result.exitCode != 0)
        return {};
    out.picture = QImage(QString::fromStdString(out.jpeg.string())).convertToFormat(QImage::Format_RGB32);
    return out;
}

// How far apart two pictures of one size are in a rectangle: the mean
// difference of their grey levels.
double meanDifference(const QImage& a, const QImage& b, QRect area)
{
    area &= a.rect() & b.rect();
    if (area.isEmpty())
        return 0;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(area.width()) * area.height());
}

class TranslateRoad : public Road {};

// Live Translate on a photographed sheet: every printed line read and
// translated into Spanish over the picture, the view kept and its document
// translation saved. The kept document is the photo's size or a little
// more, and every line's translation is both in its text and drawn on it.
TEST_F(TranslateRoad, KeepsALiveTranslation)
{
    if (test::runTool({"apertium", "-l"}).output.find("eng-spa") == std::string::npos)
        GTEST_SKIP() << "needs the English to Spanish pair of apertium (scripts/setup installs it)";
    fs::create_directories(outside());
    // A heading white on a dark band, and the sheet's lines under it.
    const std::vector<PrintedLine> lines{{"Monthly account statement", 110, 170, 52, "#1f2d5c"},
                                         {"Harbour Supplies Ltd", 110, 320, 64},
                                         {"Total due within thirty days", 110, 470, 48},
                                         {"Please keep this receipt", 110, 610, 48},
                                         {"Thank you for your order", 110, 750, 48}};
    const Photo photo = photographSheet(outside(), lines);
    if (photo.picture.isNull())
        GTEST_SKIP() << "needs gimp-data's patterns and ImageMagick (scripts/setup installs them)";
    ::setenv("QUILLO_CAMERA", ("file:" + photo.jpeg.string()).c_str(), 1);
    const auto before = libraryFiles();
    drive([&] {
        skipOnboarding();
        openTile("liveTranslate");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QObject* live = &liveTranslation(camera);
        QQuickItem& layer = item(names::liveTranslateLayer, &camera, 60s);
        QQuickItem& source = item(names::sourceName, &layer, 60s);
        waitUntil([&] { return source.property("text").toString() == QStringLiteral("English"); },
                  "the language of the sheet is recognised", 90s);

        step("choose Spanish in the target sheet");
        tap(item(names::targetButton, &layer));
        QQuickItem& sheet = item(names::liveLanguageSheet, nullptr);
        tap(item(names::search, &sheet));
        typeText(QStringLiteral("Span"));
        QQuickItem& list = item(names::languages, &sheet);
        waitUntil([&] { return list.property("count").toInt() == 1; }, "the search keeps one language");
        tap(itemContainingText(QStringLiteral("Spanish"), &list));
        waitUntil([&] { return live->property("targetCode").toString() == QStringLiteral("es"); },
                  "Spanish is the target");

        step("every printed line shows its translation");
        waitUntil(
            [&] {
                int done = 0;
                for (const QVariant& entry : live->property("items").toList())
                    done += entry.toMap().value(QStringLiteral("hasTranslation")).toBool() ? 1 : 0;
                return done >= int(lines.size());
            },
            "the sheet's lines are translated", 120s);
        screenshot("translated");

        step("keep the view and save its translation");
        QQuickItem& keep = item(names::keepTranslation, &camera);
        waitUntil([&] { return keep.isEnabled(); }, "the view can be kept");
        tap(keep);
        QQuickItem& cover = item(names::routeFlow, nullptr, 60s);
        QQuickItem& save = item(names::saveButton, &cover, 60s);
        waitUntil([&] { return save.property("isEnabled").toBool(); }, "the translation can be saved", 120s);
        tap(save);
        waitUntil(
            [&] {
                QQuickItem* arrival = find(names::arrivalCover, &cover);
                return arrival && arrival->property("item").value<QObject*>() != nullptr;
            },
            "the translation is saved", 90s);
    });
    ::unsetenv("QUILLO_CAMERA");

    std::vector<fs::path> added;
    for (const auto& file : libraryFiles())
        if (std::find(before.begin(), before.end(), file) == before.end())
            added.push_back(file);
    ASSERT_EQ(added.size(), 1u) << "one document: the translation";
    const fs::path kept = documents() / added[0];
    EXPECT_EQ(pdf::test::qpdfCheck(kept), "");
    EXPECT_EQ(pdf::test::toolPageCount(kept), 1);
    EXPECT_LE(double(fs::file_size(kept)), 1.5 * double(fs::file_size(photo.jpeg)))
        << "the kept page holds the photo as it came";

    // Every line's translation, as the pair translates the printed line, is
    // in the page's text; where its words lie the page is drawn otherwise
    // than the photo alone.
    const auto pages = pdf::test::toolPages(kept);
    ASSERT_EQ(pages.size(), 1u);
    const auto words = pdf::test::toolWords(kept, 1);
    constexpr int kDpi = 72;
    const QImage drawn = renderPage(kept, 1, kDpi).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(drawn.isNull());
    const QImage alone = photo.picture.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double toPixels = double(drawn.width()) / pages[0].size.width;
    const std::string text = pdf::test::toolPageText(kept, 1);
    for (const PrintedLine& line : lines) {
        const auto translation = test::runTool({"sh", "-c", "printf '%s' \"$0\" | apertium -u eng-spa", line.text});
        int drawnWords = 0;
        for (const std::string& word : longWords(translation.output)) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " of \"" << line.text << "\" in: " << text;
            for (const auto& found : words) {
                if (found.text != word)
                    continue;
                const QRect box(int(found.box.x * toPixels), int(found.box.y * toPixels),
                                std::max(1, int(found.box.width * toPixels)), std::max(1, int(found.box.height * toPixels)));
                const double difference = meanDifference(drawn, alone, box);
                EXPECT_GT(difference, 20.0) << word << " of \"" << line.text << "\" is in the text but not drawn";
                drawnWords += difference > 20.0 ? 1 : 0;
            }
        }
        EXPECT_GT(drawnWords, 0) << "no word of \"" << line.text << "\"'s translation is drawn on the page";
    }
}

}  // namespace
}  // namespace quillo::roads
