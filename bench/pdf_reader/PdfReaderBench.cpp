// The reader's column of pages, fitted to a 393-point
// window and scrolled through page by page, beside pdftoppm at the same
// resolution over the same pages: the time to the first page, the time per
// page, and the peak RSS of a scroll through 100 and through 1,000 pages.
//
//   bench_pdf_reader [FILE.pdf] [--pages N] [--runs N] [--keep DIR]
//   bench_pdf_reader first-once FILE.pdf | self-scroll FILE.pdf
//   bench_pdf_reader make-pages FILE.pdf [PAGES]
//
// The first page is timed as pdftoppm is: this program run again to open
// the file in a fresh reader and show its first page (first-once), from
// spawn to exit, by turns with pdftoppm drawing that page at the same size;
// it ends as soon as the page is shown.
// The scroll runs in this process, its pages beside one pdftoppm over the
// same pages. The peaks are each the median of seven scrolls in programs of
// their own. Without a file it scrolls 1,000 generated letter pages.
// --pages limits the pages scrolled; --keep writes every frame shown into DIR.
// make-pages writes the generated pages (1,000 unless told) to profile with.

#include "bench/support/Bench.h"

#include "platform/foundation/Allocator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace bench = quillo::bench;
namespace fs = std::filesystem;

constexpr int kWidth = 393;
constexpr int kHeight = 852;
// Scrolls of each size whose peaks give the median.
constexpr int kPeakRuns = 7;

// Letter pages of running text, as an office program writes them.
void writePages(const fs::path& file, int pages)
{
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(11);
    painter.setFont(font);
    const QString line = QStringLiteral("The tenant pays the rent on the first day of each month, by bank transfer; "
                                        "repairs to the fence are the landlord's duty.");
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QRectF(60, 50, 492, 30), QStringLiteral("Page %1").arg(page + 1));
        for (int row = 0; row < 40; ++row)
            painter.drawText(QRectF(60, 90 + row * 16, 492, 16), line);
        painter.fillRect(QRectF(60, 740, 120 + (page % 7) * 40, 6), QColor(13, 148, 136));
    }
}

// One reader in an offscreen window of the phone's width.
class Reader {
public:
    explicit Reader(QQmlEngine& engine)
    {
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import Quillo.Reader\nPdfReaderView { width: 393; height: 852 }\n"),
                          QUrl(QStringLiteral("qrc:/bench-reader.qml")));
        m_view.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!m_view)
            throw std::runtime_error("the reader did not load: " + component.errorString().toStdString());
        m_window.resize(kWidth, kHeight);
        m_view->setParentItem(m_window.contentItem());
        m_window.show();
        settle([] { return true; });
    }

    void open(const fs::path& file)
    {
        m_view->setProperty("url", QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
    QQuickItem* pages() const { return m_view->findChild<QQuickItem*>(QStringLiteral("readerPages")); }
    int pageCount() const { return pages() ? pages()->property("count").toInt() : 0; }

    // The page image of page `index` once it is drawn, else null.
    QQuickItem* drawnPage(int index) const
    {
        QQuickItem* slot = nullptr;
        QMetaObject::invokeMethod(pages(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, slot), Q_ARG(int, index));
        if (!slot)
            return nullptr;
        for (QQuickItem* child : slot->childItems())
            for (QQuickItem* image : child->childItems())
                if (image->objectName() == QStringLiteral("readerPage") && image->property("status").toInt() == 1)
                    return image;
        return nullptr;
    }
    void show(int index)
    {
        QMetaObject::invokeMethod(pages(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1));  // Beginning
    }
    template <class Condition>
    void settle(Condition done)
    {
        for (int spins = 0; !done(); ++spins) {
            if (spins > 2'000'000)
                throw std::runtime_error("the reader did not get there");
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done())
                QThread::usleep(50);
        }
    }
    QImage frame() { return m_window.grabWindow(); }

private:
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_view;
};

struct Scroll {
    double firstPageMs = 0;
    double perPageMs = 0;
    int pages = 0;
};

// Opens the file, waits for the first page, then brings each page to the
// top in turn and waits until it is drawn.
Scroll scrollThrough(QQmlEngine& engine, const fs::path& file, int limit, const std::optional<fs::path>& keep)
{
    Reader reader(engine);
    QElapsedTimer clock;
    clock.start();
    reader.open(file);
    reader.settle([&] { return reader.pages() && reader.drawnPage(0); });
    Scroll scroll;
    scroll.firstPageMs = clock.nsecsElapsed() / 1e6;
    scroll.pages = limit > 0 ? std::min(limit, reader.pageCount()) : reader.pageCount();
    double kept = 0;
    clock.restart();
    for (int page = 1; page < scroll.pages; ++page) {
        reader.show(page);
        reader.settle([&] { return reader.drawnPage(page) != nullptr; });
        if (keep) {
            QElapsedTimer grab;
            grab.start();
            char name[32];
            std::snprintf(name, sizeof name, "page-%04d.png", page + 1);
            reader.frame().save(QString::fromStdString((*keep / name).string()));
            kept += grab.nsecsElapsed() / 1e6;
        }
    }
    scroll.perPageMs = scroll.pages > 1 ? (clock.nsecsElapsed() / 1e6 - kept) / (scroll.pages - 1) : 0;
    return scroll;
}

std::unique_ptr<QGuiApplication> application(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int count = 1;
    static char* args[] = {argv[0], nullptr};
    (void)argc;
    return std::make_unique<QGuiApplication>(count, args);
}

// Our modules' files sit in the resources under qrc:/qt/qml.
void addImports(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

// The widest page's width in points, from pdfinfo.
double pageWidth(const fs::path& file)
{
    const auto info = bench::runProgram({"pdfinfo", file.string()}, true);
    const auto at = info.output.find("Page size:");
    if (at == std::string::npos)
        return 612;
    return std::stod(info.output.substr(at + 10));
}

int run(int argc, char** argv)
{
    if (argc >= 3 && (std::string(argv[1]) == "self-scroll" || std::string(argv[1]) == "first-once")) {
        const auto app = application(argc, argv);
        QQmlEngine engine;  // goes before the application
        addImports(engine);
        const bool firstOnly = std::string(argv[1]) == "first-once";
        scrollThrough(engine, argv[2], firstOnly ? 1 : 0, std::nullopt);
        // The first page is shown: the program ends there, as pdftoppm does
        // once its page is written. Qt's teardown is not on the way to the
        // page, and with no text drawn it would first load fontconfig's
        // whole configuration only to release it again (about a quarter of
        // this program's time).
        if (firstOnly)
            std::_Exit(0);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "make-pages") {
        const auto app = application(argc, argv);
        writePages(argv[2], argc >= 4 ? std::stoi(argv[3]) : 1000);
        return 0;
    }
    const auto command = bench::parseFileCommand(argc, argv, 1, {3, 1});
    const auto app = application(argc, argv);
    QQmlEngine engine;  // goes before the application
    addImports(engine);
    const fs::path scratch = bench::scratchFolder("pdf-reader");
    fs::path input;
    fs::path hundred = scratch / "pages-100.pdf";
    if (command.inputs.empty()) {
        input = scratch / "pages-1000.pdf";
        writePages(input, 1000);
    } else {
        input = command.inputs.front();
    }
    if (command.keep)
        fs::create_directories(*command.keep);

    // pdftoppm at the resolution that makes the widest page 393 pixels wide.
    const double dpi = 72.0 * kWidth / pageWidth(input);
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "%.4f", dpi);
    const fs::path out = scratch / "pdftoppm";
    // The first page: a fresh program of ours by turns with pdftoppm.
    const auto first = bench::timeInterleaved(command.timing, bench::selfCommand({"first-once", input.string()}),
                                              {"pdftoppm", "-r", resolution, "-f", "1", "-l", "1", "-png",
                                               input.string(), out.string()});
    // Then one scroll through the pages in this process.
    const Scroll scroll = scrollThrough(engine, input, command.pages.value_or(0), command.keep);
    const auto all = bench::runProgram({"pdftoppm", "-r", resolution, "-f", "2", "-l", std::to_string(scroll.pages),
                                        "-png", input.string(), out.string()});
    if (all.exitCode != 0)
        throw std::runtime_error("pdftoppm failed");
    const double perPageTheirs = scroll.pages > 1 ? all.milliseconds / (scroll.pages - 1) : 0;

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::printComparison("time to the first page at " + std::string(resolution) + " dpi (whole programs)", first.ours,
                           first.theirs);
    std::printf("per page over pages 2 to %d: ours %.2f ms, theirs %.2f ms, ratio %.2f\n", scroll.pages,
                scroll.perPageMs, perPageTheirs, perPageTheirs > 0 ? scroll.perPageMs / perPageTheirs : 0.0);
    std::printf("goals: first page at most 1.0x, per page at most 1.5x: %s, %s\n",
                first.ours.median() <= first.theirs.median() ? "met" : "NOT met",
                scroll.perPageMs <= 1.5 * perPageTheirs ? "met" : "NOT met");

    if (command.inputs.empty()) {
        writePages(hundred, 100);
        // The median of several scrolls of each, by turns: a scroll's peak
        // is the highest moment of a run whose page images come and go with
        // the timing of the machine, and one run in a few lands a few MiB
        // above the others.
        std::vector<long> smalls, larges;
        for (int run = 0; run < kPeakRuns; ++run) {
            smalls.push_back(bench::peakRssOfSelf({"self-scroll", hundred.string()}));
            larges.push_back(bench::peakRssOfSelf({"self-scroll", input.string()}));
        }
        std::sort(smalls.begin(), smalls.end());
        std::sort(larges.begin(), larges.end());
        const long small = smalls[kPeakRuns / 2];
        const long large = larges[kPeakRuns / 2];
        std::printf("peak RSS scrolling 100 pages %.1f MiB (runs %.1f to %.1f), 1,000 pages %.1f MiB (runs %.1f to %.1f), "
                    "ratio %.2f (median of %d; goal at most 1.1: %s)\n",
                    small / 1024.0, smalls.front() / 1024.0, smalls.back() / 1024.0, large / 1024.0,
                    larges.front() / 1024.0, larges.back() / 1024.0, small > 0 ? double(large) / small : 0.0, kPeakRuns,
                    small > 0 && large <= 1.1 * small ? "met" : "NOT met");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    quillo::foundation::configureAllocator();  // as the app has it
    const int status = bench::runReporting([&] { return run(argc, argv); });
    bench::removeScratch();
    return status;
}
