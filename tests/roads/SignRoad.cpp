#include "tests/roads/Road.h"

#include "QuilloWidgetsExtension/WidgetBoard.h"
#include "quillo/share/LocalShareServer.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <fstream>
#include <optional>
#include <tuple>
#include <utility>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

enum class Input { mouse, touch };

// The file's SHA-256, in hex; empty when it cannot be read.
std::string sha256Of(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result().toHex().toStdString();
}

// The new ink on a page: the box, in fractions of the page as shown, of the
// pixels dark in `after` that are light in `before` (the same page drawn
// before signing), and how many there are.
struct Ink {
    QRectF box;
    int pixels = 0;
};

Ink newInk(const QImage& before, const QImage& after)
{
    Ink ink;
    if (before.size() != after.size() || before.isNull())
        return ink;
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    int x1 = b.width(), y1 = b.height(), x2 = -1, y2 = -1;
    for (int y = 0; y < b.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* now = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            if (qGray(now[x]) >= 110 || qGray(was[x]) < 200)
                continue;
            ++ink.pixels;
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    }
    if (ink.pixels > 0)
        ink.box = QRectF(double(x1) / b.width(), double(y1) / b.height(), double(x2 + 1 - x1) / b.width(),
                         double(y2 + 1 - y1) / b.height());
    return ink;
}

class SignRoad : public Road {
protected:
    // Where the signature is placed: a fraction of the shown page, clear of
    // the fixture's text (top left) and its square (bottom left).
    static constexpr QPointF kPlace{0.62, 0.58};

    // Draws a signature on the sheet's ink canvas in three strokes, each a
    // press, moves and a release of the mouse or of a finger.
    void drawSignature(QQuickItem& cover, Input input)
    {
        step(input == Input::mouse ? "draw a signature with the mouse" : "draw a signature with a finger");
        QQuickItem& canvas = item(names::inkCanvas, &cover);
        scrollIntoView(canvas);
        settle(300ms);
        const QPointF origin = canvas.mapToScene(QPointF(0, 0));
        const auto at = [&](double fx, double fy) { return origin + QPointF(canvas.width() * fx, canvas.height() * fy); };
        const std::pair<QPointF, QPointF> strokes[] = {
            {at(0.15, 0.70), at(0.40, 0.25)}, {at(0.40, 0.25), at(0.60, 0.75)}, {at(0.55, 0.55), at(0.88, 0.40)}};
        for (const auto& [from, to] : strokes) {
            if (input == Input::mouse)
                dragWindow(from, to, 14);
            else
                touchDragWindow(from, to, 14);
        }
    }

    // The sheet shows over the editor; a signature is drawn, used and placed
    // with a tap on the first page at kPlace.
    void signFirstPage(QQuickItem& editor, Input input)
    {
        step("the signature sheet covers the document");
        QQuickItem& cover = item(names::toolPanelCover, nullptr, 60s);
        item(names::signingCard, &cover);
        drawSignature(cover, input);

        step("use the signature");
        QQuickItem& use = item(names::useButton, &cover);
        waitUntil([&] { return use.isEnabled(); }, "the drawn signature can be used");
        tap(use);
        waitUntil([&] { return find(names::toolPanelCover) == nullptr; }, "the sheet closes");
        item(names::hintBanner, &editor);

        step("tap the page where the signature goes");
        QQuickItem& page = item(names::pageCanvas(0), &editor);
        tapAt(page, QPointF(page.width() * kPlace.x(), page.height() * kPlace.y()));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; },
                  "the signature is on the page");
        screenshot("placed");
        step("end the item's selection");
        tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor);
    }

    // The editor's Save writes `file` again.
    void save(QQuickItem& editor, const fs::path& file)
    {
        step("save the document");
        const auto before = fs::last_write_time(file);
        tap(item(names::savePill, &editor));
        waitUntil([&] { return fs::last_write_time(file) != before; }, "the document is written", 60s);
        settle(300ms);
    }

    // The library's only PDF whose name is not `except` (the editor's kept
    // originals, in a hidden folder, left out).
    fs::path libraryDocument(const std::string& except = {}) const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf" && entry.path().filename() != except)
                found.push_back(entry.path());
        return found.size() == 1 ? found.front() : fs::path();
    }

    // A document of the library whose page is drawn before signing, and a
    // copy of it outside, to compare the signed page with.
    fs::path writeDocument(const std::string& name, const test::pdf::FixturePage& page)
    {
        const auto source = outside() / name;
        test::pdf::writeTextPDF(source, std::vector<test::pdf::FixturePage>{page});
        fs::copy_file(source, documents() / name);
        return source;
    }

    // Once the editor shows the document: a signature drawn and placed on
    // its first page, and the document saved to `file`.
    void signAndSave(const fs::path& file, Input input, const QString& editorName = names::routeEditor)
    {
        QQuickItem& editor = item(editorName, nullptr, 60s);
        item(names::pageCanvas(0), &editor, 60s);
        signFirstPage(editor, input);
        save(editor, file);
    }

    // The camera shoots one page, its review saves it; returns a copy of the
    // scan as saved (outside the library) and the library's document.
    std::pair<fs::path, fs::path> shootAndSave(QQuickItem& camera)
    {
        step("shoot the page");
        shoot(camera);
        finishShot(camera);
        step("save the scan");
        QQuickItem* save = nullptr;
        waitUntil([&] { return (save = reviewSave(camera)) != nullptr; }, "the review can save", 60s);
        tap(*save);
        fs::path saved;
        waitUntil([&] { return !(saved = libraryDocument()).empty(); }, "the scan is in the library", 60s);
        const auto scan = outside() / "scan.pdf";
        fs::copy_file(saved, scan);
        return {scan, saved};
    }

    // The Sign tile of the arrival screen that shows over `cover` (a flow's
    // or the capture's review) once it shows.
    void tapSignOnArrival(QQuickItem& cover)
    {
        QQuickItem& sign = item(names::tileAt(6), &cover, 90s);
        itemWithText(QStringLiteral("Sign"), &sign);
        scrollIntoView(sign);
        tap(sign);
    }

    // The saved file passes qpdf --check, its page shows as the source's
    // does (a turned page may come back upright, drawn turned), and it has
    // new ink centred where the page was tapped.
    static void expectSignedWhereTapped(const fs::path& source, const fs::path& saved)
    {
        ASSERT_FALSE(saved.empty()) << "no signed document";
        EXPECT_EQ(pdf::test::qpdfCheck(saved), "");
        EXPECT_EQ(pdf::test::toolPageCount(saved), 1);
        const QImage before = renderPage(source, 1, 60);
        const QImage after = renderPage(saved, 1, 60);
        ASSERT_FALSE(after.isNull());
        ASSERT_EQ(after.size(), before.size()) << "the page keeps its shown size";
        const Ink ink = newInk(before, after);
        ASSERT_GT(ink.pixels, 40) << "no signature ink on the saved page";
        const QPointF centre = ink.box.center();
        EXPECT_NEAR(centre.x(), kPlace.x(), 0.06) << "the ink lies across where it was placed";
        EXPECT_NEAR(centre.y(), kPlace.y(), 0.06) << "the ink lies down where it was placed";
        EXPECT_GT(ink.box.width(), 0.1) << "the whole signature is drawn, not a speck";
        EXPECT_LT(ink.box.width(), 0.6);
    }

    // The offer id of the document the browser is offered under `name`.
    std::string offeredID(const ShareBrowser& browser, const QString& name)
    {
        const QJsonObject files = browseJson(browser, "/api/files");
        for (const QJsonValue file : files.value(QStringLiteral("files")).toArray())
            if (file.toObject().value(QStringLiteral("name")).toString() == name)
                return file.toObject().value(QStringLiteral("id")).toString().toStdString();
        fail("the browser is not offered " + name.toStdString() + ": " + QJsonDocument(files).toJson().toStdString());
    }

    std::string postJob(const ShareBrowser& browser, const std::string& body)
    {
        const QJsonObject job = browseJson(browser, "/api/jobs", {"-H", "Content-Type: application/json", "--data", body});
        const std::string id = job.value(QStringLiteral("id")).toString().toStdString();
        if (id.empty())
            fail("the job was not taken: " + QJsonDocument(job).toJson().toStdString());
        return id;
    }

    // Waits for the job to be done and downloads its first output to `to`;
    // fails with the job's error when it fails.
    void downloadOutput(const ShareBrowser& browser, const std::string& jobID, const fs::path& to)
    {
        std::string outputID;
        waitUntil(
            [&] {
                const QJsonObject now = browseJson(browser, "/api/jobs/" + jobID);
                const QString status = now.value(QStringLiteral("status")).toString();
                if (status == QStringLiteral("failed") || status == QStringLiteral("cancelled"))
                    fail("the job " + status.toStdString() + ": " + QJsonDocument(now).toJson().toStdString());
                const QJsonArray outputs = now.value(QStringLiteral("outputs")).toArray();
                if (status == QStringLiteral("done") && !outputs.isEmpty())
                    outputID = outputs.first().toObject().value(QStringLiteral("id")).toString().toStdString();
                return !outputID.empty();
            },
            "the job is done", 60s);
        browse(browser, "/api/out/" + outputID, {"-o", to.string()});
    }

    // Releases what the views no longer hold, as the QML engine does by
    // itself when memory runs short: screens closed earlier go now.
    void collectGarbage()
    {
        QQmlEngine* engine = qmlEngine(window().contentItem());
        if (!engine)
            fail("the window has no QML engine");
        engine->collectGarbage();
        settle(500ms);
    }

    // Whether this machine can share on Wi-Fi to a browser played by curl.
    static std::string whyNoShare()
    {
        if (!test::haveTool("curl"))
            return "needs curl";
        if (!share::LocalShareServer::wifiAddress())
            return "this machine has no network address to share on";
        return {};
    }

    // The phone opens the job's card, signs and saves the document, closes
    // the editor and sends the document back.
    void signTheJobOnThePhone(QQuickItem& share, const std::string& jobID, const std::function<void()>& whileEditing = {})
    {
        step("open the job the phone shows");
        QQuickItem& card = item(names::jobCard(jobID), &share, 30s);
        tap(item(names::openButton, &card));
        item(names::shareEditor, nullptr, 60s);
        if (whileEditing)
            whileEditing();
        signAndSave(documents() / "Lease.pdf", Input::mouse, names::shareEditor);
        step("close the editor and send the document back");
        tap(item(names::backButton, &item(names::shareEditor)));
        QQuickItem& alert = item(names::shareAlert, &share, 30s);
        tap(item(names::alertConfirm, &alert));
    }

    // The paired browser's request, its answer read as a JSON object.
    QJsonObject browseJson(const ShareBrowser& browser, const std::string& route,
                           const std::vector<std::string>& options = {})
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(browse(browser, route, options))).object();
    }
};

// Home's "Sign a document" → the picker → the sheet; drawn with the mouse on
// a portrait page.
TEST_F(SignRoad, FromHomeOnAPortraitPage)
{
    const auto source = writeDocument("Contract.pdf", {"Contract"});
    const auto file = documents() / "Contract.pdf";
    drive([&] {
        skipOnboarding();
        step("tap Sign a document on Home");
        tap(names::tab("home"));
        QQuickItem& verb = item(names::verb("sign"));
        scrollIntoView(verb);
        tap(verb);
        step("choose the document");
        tap(names::recent(0));
        signAndSave(file, Input::mouse);
    });
    expectSignedWhereTapped(source, file);
}

// A saved result's arrival screen → Sign; drawn with a finger on a page
// turned by /Rotate 90.
TEST_F(SignRoad, FromTheArrivalScreenOnATurnedPage)
{
    const auto source = writeDocument("Drawing.pdf", {"Site drawing", {612, 792}, 90});
    fs::path result;
    drive([&] {
        skipOnboarding();
        openTile("compress");
        QQuickItem& cover = item(names::routeFlow);
        QQuickItem& picker = item(names::pickerPhase, &cover);
        tap(item(names::recent(0), &picker));
        // The light level re-saves the pages as they are, turn included.
        item(names::level("light"), &cover, 60s);
        tap(names::level("light"), &cover);
        tap(item(names::actionButton, &cover));

        step("tap Sign on the arrival screen");
        waitUntil([&] { return !(result = libraryDocument("Drawing.pdf")).empty(); }, "the result is in the library",
                  90s);
        tapSignOnArrival(cover);
        signAndSave(result, Input::touch);
    });
    expectSignedWhereTapped(source, result);
}

// Another program hands a document over with `quillo-handoff --action sign`;
// drawn with the mouse on a page turned by /Rotate 90.
TEST_F(SignRoad, FromAHandOffOnATurnedPage)
{
    const auto source = outside() / "Lease.pdf";
    test::pdf::writeTextPDF(source, std::vector<test::pdf::FixturePage>{{"Lease agreement", {612, 792}, 90}});
    fs::path saved;
    drive([&] {
        skipOnboarding();
        step("hand Lease.pdf over with quillo-handoff --action sign");
        handOff("sign", source);
        waitUntil([&] { return !(saved = libraryDocument()).empty(); }, "the handed-over document is in the library",
                  60s);
        signAndSave(saved, Input::mouse);
    });
    expectSignedWhereTapped(source, saved);
}

// The quick-actions widget's Sign, pressed on the widget board (the widgets'
// host, started beside the app as its program starts it): the desktop's
// opener hands its link to the running app, which asks for the document and
// opens the editor on the signature sheet.
TEST_F(SignRoad, FromTheWidgetsSign)
{
    const auto source = writeDocument("Contract.pdf", {"Contract"});
    drive([&] {
        skipOnboarding();
        step("start the widget board");
        standInForTheOpener();
        widgets::WidgetBoard board(widgets::SnapshotProvider(storage::FileStore::shared()), widgets::openWithDesktop,
                                   false);
        QQmlEngine engine;
        QString error;
        std::unique_ptr<QObject> shown = widgets::makeBoardWindow(engine, board, error);
        auto* boardWindow = qobject_cast<QQuickWindow*>(shown.get());
        if (!boardWindow)
            fail("the widget board did not show: " + error.toStdString());
        waitUntil([&] { return boardWindow->isExposed(); }, "the widget board shows");

        step("press Sign on the quick-actions widget");
        QQuickItem& widget = item(names::widget("quickActions-systemSmall"), boardWindow->contentItem());
        tap(item(names::tile("sign"), &widget));
        step("the app asks for the document to sign");
        QQuickItem& recent = item(names::recent(0), nullptr, 60s);
        shown.reset();
        window().requestActivate();
        waitUntil([&] { return window().isActive(); }, "the app's window is active again");
        tap(recent);
        signAndSave(documents() / "Contract.pdf", Input::mouse);
    });
    expectSignedWhereTapped(source, documents() / "Contract.pdf");
}

// A browser on the same network, paired with the code the share screen
// shows, asks for a library document to be signed on the phone; the phone
// opens the job, signs, saves and sends it back; the browser downloads the
// job's output.
TEST_F(SignRoad, FromAWiFiSignatureJob)
{
    if (const std::string why = whyNoShare(); !why.empty())
        GTEST_SKIP() << why;
    const auto source = writeDocument("Lease.pdf", {"Lease agreement"});
    const auto downloaded = outside() / "Lease signed.pdf";
    drive([&] {
        skipOnboarding();
        openTile("shareOnWiFi");
        QQuickItem& share = item(names::routeNetworkShare, nullptr, 60s);
        offerOnWiFi(share, "Lease.pdf");
        const ShareBrowser browser = pairBrowser(share);
        waitUntil([&] { return find(names::connectedCard, &share) != nullptr; },
                  "the phone says it is paired");
        step("the browser asks for Lease to be signed on the phone");
        const std::string jobID =
            postJob(browser, R"({"op":"signature","fileIds":[")" + offeredID(browser, QStringLiteral("Lease")) + R"("]})");
        signTheJobOnThePhone(share, jobID);
        step("the browser downloads the signed document");
        downloadOutput(browser, jobID, downloaded);
    });
    expectSignedWhereTapped(source, downloaded);
}

// The Wi-Fi share's roads: a browser (curl, as in pairBrowser) on the same
// network, over the share screen.
class ShareRoad : public SignRoad {};

// The share screen opened once and closed, then opened again and paired; a
// signature job is opened on the phone, and while the editor shows, the
// first screen is released. The signed document is sent back and a Compress
// job runs after it: both outputs download and are whole documents.
TEST_F(ShareRoad, SignatureJobSentBack)
{
    if (const std::string why = whyNoShare(); !why.empty())
        GTEST_SKIP() << why;
    const auto source = writeDocument("Lease.pdf", {"Lease agreement"});
    const auto signedCopy = outside() / "Lease signed.pdf";
    const auto compressed = outside() / "Lease compressed.pdf";
    drive([&] {
        skipOnboarding();
        step("open the share screen and close it again");
        openTile("shareOnWiFi");
        tap(item(names::doneButton, &item(names::routeNetworkShare, nullptr, 60s)));
        waitUntil([&] { return find(names::routeNetworkShare) == nullptr; }, "the share screen closes");

        openTile("shareOnWiFi");
        QQuickItem& share = item(names::routeNetworkShare, nullptr, 60s);
        offerOnWiFi(share, "Lease.pdf");
        const ShareBrowser browser = pairBrowser(share);
        step("the browser asks for Lease to be signed on the phone");
        const std::string fileID = offeredID(browser, QStringLiteral("Lease"));
        const std::string jobID = postJob(browser, R"({"op":"signature","fileIds":[")" + fileID + R"("]})");
        signTheJobOnThePhone(share, jobID, [&] {
            step("the first share screen is released while the editor shows");
            collectGarbage();
        });
        step("the browser downloads the signed document");
        downloadOutput(browser, jobID, signedCopy);

        step("the browser runs a Compress job on it and downloads the result");
        const std::string compressID = postJob(browser, R"({"op":"compress","fileIds":[")" + fileID + R"("]})");
        downloadOutput(browser, compressID, compressed);
    });
    expectSignedWhereTapped(source, signedCopy);
    EXPECT_EQ(pdf::test::qpdfCheck(compressed), "");
    const QImage page = renderPage(compressed, 1, 60);
    ASSERT_FALSE(page.isNull()) << "pdftoppm draws the compressed document";
    EXPECT_EQ(page.size(), renderPage(source, 1, 60).size());
    EXPECT_LT(meanLuminance(page), 254.5) << "the compressed page is not blank";
}

// A browser sends a PDF and a JPEG photo; the answer says both are saved,
// and by then the library holds the PDF byte for byte and the photo as a
// page whose picture is the very JPEG that was sent.
TEST_F(ShareRoad, UploadsLandInTheLibrary)
{
    if (const std::string why = whyNoShare(); !why.empty())
        GTEST_SKIP() << why;
    if (!test::haveTool("convert") || !test::haveTool("pdfimages"))
        GTEST_SKIP() << "needs ImageMagick and pdfimages";
    const auto pdf = writeDocument("Minutes.pdf", {"Minutes of the meeting"});
    fs::remove(documents() / "Minutes.pdf");
    const auto photo = outside() / "Harbour.jpg";
    ASSERT_EQ(test::runTool({"convert", "-size", "800x600", "-seed", "3", "plasma:steelblue-khaki", "-quality", "88",
                             photo.string()})
                  .exitCode,
              0);
    std::string answer;
    drive([&] {
        skipOnboarding();
        openTile("shareOnWiFi");
        QQuickItem& share = item(names::routeNetworkShare, nullptr, 60s);
        const ShareBrowser browser = pairBrowser(share);
        step("the browser sends a PDF and a photo");
        answer = browse(browser, "/upload", {"-F", "file=@" + pdf.string(), "-F", "file=@" + photo.string()});
        step("the phone lists both as received");
        itemWithText(QStringLiteral("Harbour.jpg"), &share, 30s);
        itemWithText(QStringLiteral("Minutes.pdf"), &share, 30s);
        tap(item(names::doneButton, &share));
    });
    const QJsonObject said = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
    EXPECT_EQ(said.value(QStringLiteral("ok")).toBool(), true) << answer;
    EXPECT_EQ(said.value(QStringLiteral("saved")).toArray(),
              (QJsonArray{QStringLiteral("Minutes.pdf"), QStringLiteral("Harbour.jpg")}))
        << answer;
    EXPECT_EQ(libraryFiles(), (std::vector<fs::path>{"Harbour.pdf", "Minutes.pdf"}));
    EXPECT_EQ(sha256Of(documents() / "Minutes.pdf"), sha256Of(pdf));
    EXPECT_EQ(pdf::test::qpdfCheck(documents() / "Harbour.pdf"), "");
    const auto pictures = outside() / "pictures";
    fs::create_directories(pictures);
    ASSERT_EQ(test::runTool({"pdfimages", "-all", (documents() / "Harbour.pdf").string(), (pictures / "p").string()})
                  .exitCode,
              0);
    ASSERT_TRUE(fs::exists(pictures / "p-000.jpg")) << "the photo is embedded as a JPEG";
    EXPECT_EQ(sha256Of(pictures / "p-000.jpg"), sha256Of(photo)) << "the very JPEG that was sent";
}

// The Scan tab's camera shoots the page the file camera films and its review
// saves it; the arrival screen that shows the scan offers Sign.
TEST_F(SignRoad, FromTheArrivalAfterAScan)
{
    filmPagePhoto();
    shootByHand();
    fs::path scan, saved;
    drive([&] {
        skipOnboarding();
        tap(names::tabScan);
        QQuickItem& camera = item(names::scanTab, nullptr, 60s);
        std::tie(scan, saved) = shootAndSave(camera);
        step("tap Sign on the arrival screen");
        tapSignOnArrival(camera);
        signAndSave(saved, Input::mouse);
    });
    ::unsetenv("QUILLO_CAMERA");
    expectSignedWhereTapped(scan, saved);
}

// The camera's Sign job: the scan saved from the review opens in the editor
// on the signature sheet by itself.
TEST_F(SignRoad, FromTheCamerasSignJob)
{
    filmPagePhoto();
    shootByHand();
    fs::path scan, saved;
    drive([&] {
        skipOnboarding();
        step("choose Sign on the Scan tab's strip");
        tap(names::tabScan);
        QQuickItem& camera = item(names::scanTab, nullptr, 60s);
        swipeStripTo(QStringLiteral("sign"), cameraJobs());
        tap(item(names::mode("sign")));
        QObject* model = camera.property("model").value<QObject*>();
        waitUntil([&] { return model && model->property("job").toString() == QStringLiteral("sign"); },
                  "the camera is set to sign");
        std::tie(scan, saved) = shootAndSave(camera);
        signAndSave(saved, Input::touch);
    });
    ::unsetenv("QUILLO_CAMERA");
    expectSignedWhereTapped(scan, saved);
}

}  // namespace
}  // namespace quillo::roads
