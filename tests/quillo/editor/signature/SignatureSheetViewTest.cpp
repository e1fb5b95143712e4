/*
 * Drives the signature sheet with synthetic mouse and touch input in a window, then checks what
 * comes of it in the model, the exported PNG, the image provider and the window's own picture. The
 * fixture loads the QML sheet over one SignatureSheetModel, and the tests reach its items by
 * object name, so a name changed in the QML fails here. The drawing, the typed name and the mode
 * live in the model, which is why a sheet can be rebuilt in mid-test. On teardown the fixture also
 * requires that the harness collected no warnings, so a test can fail after its own checks have
 * passed.
 */
#include "quillo/editor/signature/InkCanvasItem.h"
#include "quillo/editor/signature/InkDrawingState.h"
#include "quillo/editor/signature/SignatureImageProvider.h"
#include "quillo/editor/signature/SignatureRendering.h"
#include "quillo/editor/signature/SignatureSheetModel.h"

#include "tests/quillo/design/InkContrast.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "quillo/design/Theme.h"
#include "quillo/storage/SignatureStore.h"

#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <sstream>

namespace quillo::signature {
namespace {

namespace fs = std::filesystem;
using design::test::findVisibleItem;
using design::test::hasPendingLayout;
using design::test::scenePoint;
using quillo::test::runTool;

// The sheet in a phone-sized offscreen window, over a model with a real
// store in a home of its own.
class SignatureSheetViewTest : public ::testing::Test {
protected:
    // A constructor cannot use ASSERT macros, so a sheet that does not load is only recorded as a
    // failure and leaves sheet null. That is why the tests begin with ASSERT_TRUE(sheet).
    SignatureSheetViewTest()
    {
        // The engine must know the provider before build makes a sheet that may ask it for
        // pictures.
        registerSignatureImageProvider(engine, store.folderURL());
        window.resize(393, 852);
        build();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A new sheet over the model, drawn from the model's state as it is now.
    void build()
    {
        // The old sheet goes first, so that two sheets do not share the window, both painting and
        // both taking input.
        sheet.reset();
        QQmlComponent component(&engine);
        // The source is compiled from memory. The URL loads nothing: it is the base for relative
        // names and the file name shown in error messages.
        component.setData("import Quillo.Signature\nSignatureSheet { width: 393; height: 852 }\n",
                          QUrl(QStringLiteral("qrc:/signature-sheet-test.qml")));
        if (component.isError()) {
            for (const auto& error : component.errors())
                ADD_FAILURE() << error.toString().toStdString();
            return;
        }
        // The model goes in as an initial property so that the first evaluation of the bindings
        // already sees it. Set after creation, it would leave them to run once without a model,
        // and a warning from that fails the test in the destructor.
        sheet.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}})));
        if (!sheet) {
            for (const auto& error : component.errors())
                ADD_FAILURE() << error.toString().toStdString();
            return;
        }
        // This sets the visual parent only. The unique_ptr remains the owner, and deleting the
        // sheet takes it out of the window.
        sheet->setParentItem(window.contentItem());
    }
    ~SignatureSheetViewTest() override
    {
        // The sheet is destroyed before the warnings are taken, so that those raised while it is
        // torn down count as well.
        sheet.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Null means that no such item is on show now, so EXPECT_FALSE(item(...)) is how the tests
    // check that something has gone.
    QQuickItem* item(const char* name) { return findVisibleItem(sheet.get(), QString::fromLatin1(name)); }

    // The centre of a named item in window coordinates, once the window has
    // laid it out.
    QPoint centreOf(const char* name)
    {
        // An item that is not found is reported and gives (0, 0). The test goes on, and a click
        // then lands in the window's corner. The wait matters because a pending layout could still
        // move the item away from the point computed for it.
        QQuickItem* found = item(name);
        EXPECT_TRUE(found) << name;
        if (!found)
            return {};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !hasPendingLayout(found); }));
        return scenePoint(found);
    }

    void click(const char* name)
    {
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(name));
        // Handles what the click left in the event queue, so that callers can check the outcome on
        // their next line.
        QCoreApplication::processEvents();
    }

    // A stroke across the canvas, in canvas points from its top-left corner.
    void mouseStroke(QPointF from, QPointF to)
    {
        QQuickItem* canvas = item("inkCanvas");
        ASSERT_TRUE(canvas);
        // Interpolates in canvas points, then maps to the window and rounds to whole pixels. From
        // (40, 60) to (200, 120), at(0.5) is (120, 90) on the canvas, and the eight moves are 20
        // by 7.5 points apart.
        const auto at = [&](double t) { return canvas->mapToScene(from + (to - from) * t).toPoint(); };
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at(0));
        // The last move, at 8/8, already reaches the end point, so the release adds no jump of its
        // own.
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(&window, at(i / 8.0));
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at(1));
    }

    void touchStroke(QPointF from, QPointF to)
    {
        QQuickItem* canvas = item("inkCanvas");
        ASSERT_TRUE(canvas);
        const auto at = [&](double t) { return canvas->mapToScene(from + (to - from) * t).toPoint(); };
        // A touch sequence is sent when its temporary dies at the end of the statement, so each
        // statement is one touch event. Id 0 throughout makes them one finger.
        QTest::touchEvent(&window, touch).press(0, at(0), &window);
        for (int i = 1; i <= 8; ++i)
            QTest::touchEvent(&window, touch).move(0, at(i / 8.0), &window);
        QTest::touchEvent(&window, touch).release(0, at(1), &window);
    }

    // An item that is not found counts as disabled. isEnabled also takes the parents into account,
    // so a button in a disabled group is disabled too.
    bool enabled(const char* name)
    {
        QQuickItem* found = item(name);
        return found && found->isEnabled();
    }

    // First, so that the application exists before any Qt member.
    design::test::QmlHarness harness;
    QQmlEngine& engine = harness.engine();
    quillo::test::TestHome home;
    // The environment is read while the members are being built, so this has to stay below home.
    // Members are destroyed in reverse order, which lets the store and the model go before the
    // files and the clock they were given.
    storage::FileStore files = storage::FileStore::fromEnvironment();
    concurrency::VirtualClock clock;
    storage::SignatureStore store{files, clock};
    SignatureSheetModel model{SignatureSheetServices{store}};
    // One touch screen for the process: Qt keeps every device it is given.
    QPointingDevice* touch = [] {
        static QPointingDevice* device = QTest::createTouchDevice();
        return device;
    }();
    QQuickWindow window;
    std::unique_ptr<QQuickItem> sheet;
};

// Undo steps back one stroke at a time and Clear drops them all. Use must go off again at zero
// strokes whichever of the two led there.
TEST_F(SignatureSheetViewTest, StrokesCountAndTheButtonsFollowUndoAndClear)
{
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(enabled("undoButton"));
    EXPECT_FALSE(enabled("clearButton"));
    EXPECT_FALSE(enabled("useButton"));

    mouseStroke({40, 60}, {200, 120});
    touchStroke({60, 140}, {260, 80});
    EXPECT_EQ(model.strokeCount(), 2) << "a finger draws as well as the mouse";
    EXPECT_TRUE(enabled("undoButton"));
    EXPECT_TRUE(enabled("clearButton"));
    EXPECT_TRUE(enabled("useButton"));

    click("undoButton");
    EXPECT_EQ(model.strokeCount(), 1);
    click("undoButton");
    EXPECT_EQ(model.strokeCount(), 0);
    EXPECT_FALSE(enabled("undoButton"));
    EXPECT_FALSE(enabled("clearButton"));
    EXPECT_FALSE(enabled("useButton"));

    // Two strokes, so that Clear can be told from Undo, which would leave one.
    mouseStroke({40, 60}, {200, 120});
    mouseStroke({40, 120}, {200, 60});
    click("clearButton");
    EXPECT_EQ(model.strokeCount(), 0);
    EXPECT_FALSE(enabled("useButton"));
}

TEST_F(SignatureSheetViewTest, TwoFingersPassThroughAndLeaveNoInk)
{
    ASSERT_TRUE(sheet);
    QQuickItem* canvas = item("inkCanvas");
    ASSERT_TRUE(canvas);
    const QPoint a = canvas->mapToScene(QPointF(60, 60)).toPoint();
    const QPoint b = canvas->mapToScene(QPointF(200, 120)).toPoint();
    // Three steps: one finger lands; it moves by (10, 4) in the same event in which the second
    // lands; both move on. The second finger thus joins when the first may already have begun a
    // stroke, which is the case to be undone.
    QTest::touchEvent(&window, touch).press(0, a, &window);
    QTest::touchEvent(&window, touch).move(0, a + QPoint(10, 4), &window).press(1, b, &window);
    QTest::touchEvent(&window, touch).move(0, a + QPoint(30, 10), &window).move(1, b + QPoint(20, 8), &window);
    QTest::touchEvent(&window, touch).release(0, a + QPoint(30, 10), &window).release(1, b + QPoint(20, 8), &window);
    EXPECT_EQ(model.strokeCount(), 0) << "the stroke a second finger joined is dropped";
    // The count alone would miss a stroke that was begun and left open, since it is not yet in the
    // model.
    EXPECT_FALSE(qobject_cast<InkCanvasItem*>(canvas)->isDrawing());
}

TEST_F(SignatureSheetViewTest, ChangingModeKeepsTheDrawingAndTheImageKeepsBothInks)
{
    ASSERT_TRUE(sheet);
    mouseStroke({40, 60}, {200, 120});
    // The ink is changed between the strokes. The first must keep its black and only the second
    // turn red, which the histogram checks at the end.
    click("inkDot-2");
    touchStroke({60, 150}, {280, 70});
    ASSERT_EQ(model.strokeCount(), 2);

    // The strokes belong to the model and not to the canvas item, so they outlast the canvas going
    // out of view. Use follows the current mode: with no name typed it is off, although two
    // strokes are waiting.
    click("modeChip-type");
    EXPECT_EQ(model.signatureMode(), SignatureMode::type);
    EXPECT_FALSE(item("inkCanvas"));
    EXPECT_FALSE(enabled("useButton"));
    click("modeChip-draw");
    EXPECT_EQ(model.strokeCount(), 2);
    EXPECT_TRUE(enabled("useButton"));

    QSignalSpy done(&model, &SignatureSheetModel::done);
    model.setKeepsIt(false);
    click("useButton");
    // The count is read without further waiting, so the picture has to be handed over by the time
    // click has run its events.
    ASSERT_EQ(done.count(), 1);
    const QByteArray png = done.at(0).at(0).toByteArray();
    const auto file = home.path() / "drawn.png";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // identify opens it.
    std::ofstream(file, std::ios::binary).write(png.constData(), png.size());

    // (3w + 48) by (3h + 48) pixels for ink bounds of w by h points.
    const auto bounds = model.drawing().drawing().bounds();
    const auto size = runTool({"identify", "-format", "%w %h", file.string()});
    ASSERT_EQ(size.exitCode, 0) << size.output;
    int w = 0, h = 0;
    std::istringstream(size.output) >> w >> h;
    // The bounds can be fractional while pixels are whole, hence the tolerance of 1. Bounds 160.5
    // points wide give 529.5, which both 529 and 530 satisfy.
    EXPECT_NEAR(w, 3 * bounds.width + 48, 1);
    EXPECT_NEAR(h, 3 * bounds.height + 48, 1);

    // Transparent corners; black and the red ink among the opaque colours.
    const auto corners = runTool({"convert", file.string(), "-format", "%[fx:p{0,0}.a] %[fx:p{w-1,h-1}.a]", "info:"});
    EXPECT_EQ(corners.output, "0 0") << "transparent corners";
    const auto histogram = runTool({"convert", file.string(), "-format", "%c", "histogram:info:"});
    ASSERT_EQ(histogram.exitCode, 0);
    // An exact match needs pixels that the ink covers fully. Those on a stroke's soft edge have a
    // lower alpha and do not count. Messages are cut to 2000 characters because a histogram has a
    // line for each colour.
    EXPECT_NE(histogram.output.find("(0,0,0,255)"), std::string::npos) << histogram.output.substr(0, 2000);
    EXPECT_NE(histogram.output.find("(179,38,30,255)"), std::string::npos) << histogram.output.substr(0, 2000);
}

// The chips follow the script of the typed name in both directions: they go with an Arabic name
// and return with a Latin one.
TEST_F(SignatureSheetViewTest, AnArabicNameHidesTheFontChips)
{
    ASSERT_TRUE(sheet);
    click("modeChip-type");
    QQuickItem* chips = item("fontChips");
    ASSERT_TRUE(chips);
    EXPECT_EQ(chips->property("count").toInt(), 5);
    model.setTyped(QStringLiteral("ليلى"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(item("fontChips"));
    EXPECT_TRUE(model.scriptFace().value(QStringLiteral("family")).toString().isEmpty())
        << "the preview is set in the system face";
    model.setTyped(QStringLiteral("Laila"));
    EXPECT_TRUE(item("fontChips"));
    // No chip was clicked, so this is the face the model starts with.
    EXPECT_EQ(model.scriptFace().value(QStringLiteral("family")).toString(), QStringLiteral("Dancing Script"));
}

TEST_F(SignatureSheetViewTest, SavedCardsShowTheirPicturesAndDeleteEmptiesTheStrip)
{
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(item("savedStrip")) << "no saved signatures: no strip";
    // Saved straight to the store, without the model, so the strip can appear only once
    // reloadSaved has read it.
    const auto saved = concurrency::syncWait(store.save(*renderTypedSignature("Ada", ScriptFont::kristi, inkChoices()[1])));
    concurrency::syncWait(model.reloadSaved());
    QCoreApplication::processEvents();
    ASSERT_TRUE(item("savedStrip"));

    // The engine hands back the provider's base class, hence the cast. Asking the provider
    // directly tests the picture apart from the card that shows it. The empty {} is an invalid
    // QSize, which asks for the picture's own size, and the provider must report that size through
    // the second argument.
    auto* provider = static_cast<QQuickImageProvider*>(engine.imageProvider(QString::fromLatin1(kSignatureProviderName)));
    ASSERT_TRUE(provider);
    QSize size;
    const QImage card = provider->requestImage(QString::fromStdString(saved.id.text()), &size, {});
    EXPECT_FALSE(card.isNull());
    EXPECT_EQ(size, card.size());
    EXPECT_TRUE(provider->requestImage(QStringLiteral("../../etc/passwd"), &size, {}).isNull()) << "a UUID or nothing";

    QSignalSpy done(&model, &SignatureSheetModel::done);
    model.deleteSaved(QString::fromStdString(saved.id.text()));
    // Deletion runs as a task, so the executor is turned until the model has none left. The 60
    // seconds are a limit and not a delay. The events processed next let the sheet react to the
    // shorter list.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return model.runningTasks() == 0; }, std::chrono::seconds(60)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(item("savedStrip"));
    // Deleting a saved signature must not be taken for using it.
    EXPECT_EQ(done.count(), 0);
}

// The sheet in both appearances, in each of its routes: its ground is the
// app's own, and every text drawn on it at full strength (disabled controls
// fade on purpose) stands out from what is behind it by at least 3:1, as
// measured on the window's picture (a script face's sample by its colours).
// The signing pad and the saved cards stay paper-white in both.
TEST_F(SignatureSheetViewTest, FollowsTheAppearanceAndKeepsItsTextsLegible)
{
    ASSERT_TRUE(sheet);
    auto* theme = engine.singletonInstance<design::Theme*>(qmlTypeId("Quillo.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    // The strip needs a saved signature, because savedCards is looked for in each pass.
    concurrency::syncWait(store.save(*renderTypedSignature("Ada", ScriptFont::kristi, inkChoices()[0])));
    concurrency::syncWait(model.reloadSaved());
    mouseStroke({40, 60}, {200, 120});  // Undo, Clear and Use at full strength

    // The largest difference in one colour channel. White against (250, 252, 255) gives 5, which
    // is within the limit of 6 used below.
    const auto far = [](QColor a, QColor b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    // Looks at the item itself and then up through its parents, stopping short of the sheet.
    const auto under = [&](QQuickItem* item, auto&& named) {
        for (; item && item != sheet.get(); item = item->parentItem())
            if (named(item->objectName()))
                return true;
        return false;
    };
    for (const auto style : {design::InterfaceStyle::light, design::InterfaceStyle::dark}) {
        theme->setPreviewStyle(style);
        for (const auto mode : {SignatureMode::draw, SignatureMode::type}) {
            const std::string where = std::string(style == design::InterfaceStyle::dark ? "dark" : "light") + ", " + std::string(rawValue(mode));
            // A sheet made in the appearance and the route, so that no
            // colour is still easing in from a change when it is drawn.
            model.setMode(mode);
            // Without a name Use would be disabled, and so faded and left out of the measuring.
            // The name stays in the model, so the dark pass finds it already set.
            if (model.typed().isEmpty() && model.signatureMode() == SignatureMode::type)
                model.setTyped(QStringLiteral("Amal Haddad"));
            build();
            ASSERT_TRUE(sheet) << where;
            ASSERT_TRUE(QTest::qWaitFor([&] { return !hasPendingLayout(sheet.get()); })) << where;
            // Scene points serve as pixel positions in this picture from here on, which holds at a
            // device pixel ratio of 1.
            const QImage picture = window.grabWindow().convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(picture.isNull());

            // The ground: beside Cancel, clear of everything.
            EXPECT_LE(far(picture.pixelColor(picture.width() - 8, 8), theme->canvas()), 6)
                << where << ": the sheet's ground is " << picture.pixelColor(picture.width() - 8, 8).name().toStdString()
                << ", the app's is " << theme->canvas().name().toStdString();
            for (const char* paper : {"signingCard", "savedCards"}) {
                QQuickItem* found = item(paper);
                ASSERT_TRUE(found) << where << ": " << paper;
                // The sampled point has to fall on bare paper, so a change to the margins of the
                // card or the strip may call for other offsets.
                const QPoint corner = found->mapToScene(QPointF(found == item("savedCards") ? 30 : 12, 12)).toPoint();
                EXPECT_LE(far(picture.pixelColor(corner), Qt::white), 6) << where << ": " << paper << " is paper-white";
            }

            // Guards against an empty pass: if the walk found no text, faint would stay empty and
            // the check on it would succeed.
            int measured = 0;
            std::vector<std::string> faint;
            std::function<void(QQuickItem*, double)> walk = [&](QQuickItem* at, double opacity) {
                if (!at->isVisible())
                    return;
                // opacity() is an item's own value, so the parents' is multiplied in on the way
                // down. A label at 1 inside a group at 0.5 comes to 0.5 and is skipped with all
                // its children. isVisible already includes the parents.
                opacity *= at->opacity();
                if (opacity < 0.99)
                    return;
                // The classes are matched by name because Qt keeps their headers private. Derived
                // types match too.
                const bool textual = at->inherits("QQuickText") || at->inherits("QQuickTextInput");
                const QString text = at->property("text").toString();
                const bool onPaper = under(at, [](const QString& name) {
                    return name == QStringLiteral("signingCard") || name.startsWith(QStringLiteral("savedCard-"));
                });
                // A face's sample ("Aa" in a script face) has hairlines that
                // no pixel covers fully: its colours are compared instead.
                if (at->objectName().startsWith(QStringLiteral("fontChip-"))) {
                    auto* label = qobject_cast<QQuickItem*>(at->property("contentItem").value<QObject*>());
                    auto* ground = qobject_cast<QQuickItem*>(at->property("background").value<QObject*>());
                    // A failure here returns from this one call only. It is recorded, and the walk
                    // goes on with the next item.
                    ASSERT_TRUE(label && ground);
                    ++measured;
                    const double ratio = design::test::contrast(label->property("color").value<QColor>().rgb(),
                                                                ground->property("color").value<QColor>().rgb());
                    if (ratio < 3)
                        faint.push_back(at->objectName().toStdString() + " " + std::to_string(ratio) + ":1");
                    // Returning here keeps the chip's label from being measured a second time as
                    // ordinary text.
                    return;
                }
                if (textual && !text.trimmed().isEmpty() && !onPaper) {
                    // A text item can be wider than its words, and words can overflow their item,
                    // so the smaller extent counts: 80 for an item 300 wide with 80 of content.
                    // The box is then clipped to the picture, and text scrolled out of it leaves
                    // too little to measure.
                    const double w = std::min(at->width(), at->property("contentWidth").toDouble());
                    const double h = std::min(at->height(), at->property("contentHeight").toDouble());
                    const QRect box = at->mapRectToScene(QRectF(0, 0, w, h)).toAlignedRect() & picture.rect();
                    if (box.width() >= 4 && box.height() >= 4) {
                        ++measured;
                        const double ratio = design::test::inkContrast(picture, box);
                        // Collected instead of asserted, so that one run names all the faint texts
                        // of this appearance and mode.
                        if (ratio < 3)
                            faint.push_back("\"" + text.toStdString() + "\" " + std::to_string(ratio) + ":1");
                    }
                }
                for (QQuickItem* child : at->childItems())
                    walk(child, opacity);
            };
            walk(sheet.get(), 1);
            EXPECT_GE(measured, 8) << where;
            EXPECT_TRUE(faint.empty()) << where << ": " << ::testing::PrintToString(faint);
        }
    }
}

TEST_F(SignatureSheetViewTest, ThePhotoPaneShowsTheLiftedInkAndCancelHandsOverNothing)
{
    ASSERT_TRUE(sheet);
    click("modeChip-photo");
    EXPECT_TRUE(item("photoPrompt"));
    EXPECT_FALSE(item("chooseAnotherButton"));
    const auto photo = home.path() / "photo.png";
    // A rendered signature in black stands in for a photo, so the test needs no image file of its
    // own.
    const auto png = *renderTypedSignature("Ada", ScriptFont::kaushanScript, graphics::Color::black());
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    model.choosePhoto(photo);
    // Two waits, because two loops do the work: the executor runs the model's lifting, then Qt's
    // event loop delivers the decoded picture to the sheet.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !model.isLifting(); }, std::chrono::seconds(60)));
    // The picture decodes in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("liftedImage") != nullptr; }, 60'000));
    QQuickItem* lifted = item("liftedImage");
    ASSERT_TRUE(lifted) << "the lifted ink replaces the prompt";
    EXPECT_GT(lifted->property("sourceSize").toSize().width(), 0);
    EXPECT_FALSE(item("photoPrompt"));
    EXPECT_TRUE(item("chooseAnotherButton"));

    QSignalSpy cancelled(&model, &SignatureSheetModel::cancelled);
    QSignalSpy done(&model, &SignatureSheetModel::done);
    click("cancelButton");
    EXPECT_EQ(cancelled.count(), 1);
    // Lifted ink is ready at this point, and Cancel must still not hand it over.
    EXPECT_EQ(done.count(), 0);
}

}  // namespace
}  // namespace quillo::signature
