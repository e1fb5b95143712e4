#include "quillo/app/AppShell.h"
#include "quillo/app/AppWindow.h"
#include "quillo/app/RootTabController.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/app/ToolRoutes.h"
#include "quillo/editor/forms/FormFillScreen.h"
#include "quillo/editor/signature/SignatureSheetModel.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/WidgetShare.h"

#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/editor/forms/FormFillFixtures.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <chrono>
#include <fstream>

namespace quillo::flows {
namespace {

using design::test::showsText;

QQuickItem* findIn(QQuickItem* item, const QString& name) { return design::test::findVisibleItem(item, name); }

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        concurrency::MainExecutor::shared().runUntilIdle();
    }
}

// Settles until `done` holds; a bounded wait on a condition, not a timing check.
bool settleUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        settle();
        QThread::msleep(10);
    }
    return true;
}

void click(QQuickItem* item)
{
    ASSERT_TRUE(item);
    QMetaObject::invokeMethod(item, "clicked");
    settle();
}

// Key presses into the window's focused item, one character at a time.
void type(QWindow* window, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

class FlowRoadTest : public ::testing::Test {
protected:
    FlowRoadTest() : documents(storage::FileStore::fromEnvironment().documentsURL()) { }

    // The app's window with onboarding seen, over the home the harness gave
    // the process.
    void openWindow()
    {
        services.emplace();
        shell.emplace(*services);
        shell->root().setOnboardingSeen(true);
        QString errors;
        window = app::showMainWindow(harness.engine(),
                                     {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&*shell)}}, &errors);
        ASSERT_TRUE(window) << errors.toStdString();
        root = window->contentItem();
        settle();
    }
    // The flows' models go with the engine's garbage, before the shell does;
    // not one QML warning on the way.
    void closeWindow()
    {
        window.reset();
        harness.engine().collectGarbage();
        settle();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }
    // As the app does on quitting: what the shell started (the search
    // indexer reading scans on the engine's queue) ends before the statics
    // it uses do.
    void TearDown() override
    {
        app::finishBackgroundWork();
        shell.reset();
        services.reset();
    }

    // Collects every warning Qt prints, and gives the process a home of its own.
    design::test::QmlHarness harness;
    std::filesystem::path documents;
    std::optional<app::AppServices> services;
    std::optional<app::AppShell> shell;
    app::MainWindow window;
    QQuickItem* root = nullptr;
};

// Tools tab, compress tile, a document, its measured sizes, the run, the
// result in the library under its name, the arrival screen, and the
// library's list after a reload: the whole road with the app's own models.
TEST_F(FlowRoadTest, CompressesADocumentFromTheToolsTabToTheArrivalScreen)
{
    test::writePhotoPdf(pdf::PDFEngine::shared(), documents / "Holiday.pdf");
    openWindow();

    click(findIn(root, QStringLiteral("tab-tools")));
    click(findIn(root, QStringLiteral("tile-compress")));
    ASSERT_EQ(shell->routes().route(), app::ToolRoutes::Flow);
    QQuickItem* cover = findIn(root, QStringLiteral("route-flow"));
    ASSERT_TRUE(cover);

    // The picker lists the library; the first card is the document.
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("recent0")) != nullptr; }));
    click(findIn(cover, QStringLiteral("recent0")));
    ASSERT_TRUE(findIn(cover, QStringLiteral("documentPhase")));

    // Every level is measured on the file before anything is saved.
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem* line = findIn(cover, QStringLiteral("savingsLine"));
        return line && line->property("text").toString().contains(QStringLiteral("% off"));
    }));
    QQuickItem* balanced = findIn(cover, QStringLiteral("level-balanced"));
    ASSERT_TRUE(balanced);
    EXPECT_NE(findIn(cover, QStringLiteral("estimateSize"))->property("text").toString(),
              QStringLiteral("measuring\u2026"));

    click(findIn(cover, QStringLiteral("actionButton")));
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("arrivalCover")) &&
                                         findIn(cover, QStringLiteral("title")); }));
    EXPECT_EQ(findIn(cover, QStringLiteral("title"))->property("text").toString(),
              QStringLiteral("Holiday \u2014 Reduce File Size"));
    EXPECT_TRUE(std::filesystem::exists(documents / "Holiday \u2014 Reduce File Size.pdf"));
    EXPECT_LT(std::filesystem::file_size(documents / "Holiday \u2014 Reduce File Size.pdf"),
              std::filesystem::file_size(documents / "Holiday.pdf"));

    // The first page and its paper arrive from the engine: the facts gain
    // the size line.
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem* facts = findIn(cover, QStringLiteral("facts"));
        return facts && facts->childItems().size() >= 3;
    }));

    // The library list shows it at its next reload.
    concurrency::syncWait(shell->library().reload());
    std::vector<std::string> names;
    for (const auto& document : shell->library().documents())
        names.push_back(document.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Holiday \u2014 Reduce File Size"), names.end());

    // The widgets' snapshot, written by that reload, lists it first.
    const auto snapshotFile = storage::WidgetShare::snapshotURL();
    ASSERT_TRUE(snapshotFile);
    std::ifstream snapshotStream(*snapshotFile);
    const std::string snapshotText{std::istreambuf_iterator<char>(snapshotStream), {}};
    const auto snapshot = foundation::parseJson(snapshotText);
    EXPECT_EQ(snapshot.at("documentCount"), 2);
    EXPECT_EQ(snapshot.at("recents").at(0).at("name"), "Holiday \u2014 Reduce File Size");

    // Leaving the arrival screen closes the flow.
    click(findIn(cover, QStringLiteral("backButton")));
    EXPECT_EQ(shell->router().flowKind(), std::nullopt);
    EXPECT_EQ(shell->routes().route(), app::ToolRoutes::NoRoute);

    // Home's continue list and the Files tab show the new document.
    const QString resultName = QStringLiteral("Holiday \u2014 Reduce File Size");
    click(findIn(root, QStringLiteral("tab-home")));
    EXPECT_TRUE(settleUntil([&] { return showsText(root, resultName); })) << "not on Home";
    click(findIn(root, QStringLiteral("tab-files")));
    EXPECT_TRUE(settleUntil([&] { return showsText(root, resultName); })) << "not in Files";

    // The editor's document picker is the same picker step.
    shell->router().setEditorRequest(navigation::EditorRequest{navigation::EditorTool::signature, std::nullopt});
    settle();
    ASSERT_EQ(shell->routes().route(), app::ToolRoutes::EditorPicker);
    ASSERT_TRUE(settleUntil([&] { return findIn(root, QStringLiteral("recent0")) != nullptr; }));
    EXPECT_TRUE(findIn(root, QStringLiteral("scanSource")));
    shell->routes().close();
    settle();

    closeWindow();
}

// Every single-screen tool through the real shell: its view loads, its
// picker lists the library, a document opens its settings; the watermark
// then runs to the arrival screen. Not one QML warning on the way.
TEST_F(FlowRoadTest, EachSingleScreenToolOpensItsDocumentAndTheWatermarkArrives)
{
    test::writePhotoPdf(pdf::PDFEngine::shared(), documents / "Holiday.pdf");

    openWindow();

    using navigation::ToolFlowKind;
    const std::pair<ToolFlowKind, const char*> tools[] = {
        {ToolFlowKind::pageNumbers, "documentPhase"}, {ToolFlowKind::properties, "documentPhase"},
        {ToolFlowKind::exportImages, "documentPhase"}, {ToolFlowKind::longImage, "documentPhase"},
        {ToolFlowKind::redact, "documentPhase"},      {ToolFlowKind::print, "documentPhase"},
        {ToolFlowKind::reorder, "editorPhase"},       {ToolFlowKind::watermark, "documentPhase"},
    };
    for (const auto& [kind, phase] : tools) {
        SCOPED_TRACE(std::string(navigation::rawValue(kind)));
        shell->router().setFlow(kind);
        settle();
        QQuickItem* cover = findIn(root, QStringLiteral("route-flow"));
        ASSERT_TRUE(cover);
        ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("recent0")) != nullptr; }));
        click(findIn(cover, QStringLiteral("recent0")));
        ASSERT_TRUE(settleUntil([&] { return findIn(cover, QString::fromLatin1(phase)) != nullptr; }));
        if (kind != ToolFlowKind::watermark) {
            shell->router().setFlow(std::nullopt);
            settle();
        }
    }
    QQuickItem* cover = findIn(root, QStringLiteral("route-flow"));
    click(findIn(cover, QStringLiteral("actionButton")));
    ASSERT_TRUE(settleUntil([&] {
        return findIn(cover, QStringLiteral("arrivalCover")) && findIn(cover, QStringLiteral("title"));
    }));
    EXPECT_EQ(findIn(cover, QStringLiteral("title"))->property("text").toString(), QStringLiteral("Holiday \u2014 Watermark"));
    EXPECT_TRUE(std::filesystem::exists(documents / "Holiday \u2014 Watermark.pdf"));
    shell->router().setFlow(std::nullopt);
    settle();

    shell->router().setFlow(ToolFlowKind::signatures);
    settle();
    cover = findIn(root, QStringLiteral("route-flow"));
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("emptyState")) != nullptr; }));
    // The app's signature sheet opens over the tool, and its Cancel closes it.
    click(findIn(cover, QStringLiteral("createButton")));
    ASSERT_TRUE(settleUntil([&] {
        const auto* cancel = findIn(cover, QStringLiteral("cancelButton"));
        return findIn(cover, QStringLiteral("signingCard")) && cancel && cancel->width() > 0 &&
               cancel->mapToScene({0, 0}).y() >= 0;
    }));
    EXPECT_FALSE(findIn(cover, QStringLiteral("sheetCancel")));
    click(findIn(cover, QStringLiteral("cancelButton")));
    EXPECT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("signingCard")) == nullptr; }));
    shell->router().setFlow(std::nullopt);
    settle();

    closeWindow();
}

// The multi-step flows through the real shell: a blank document made from
// its own screen hands the editor its request; extract, password and merge
// open their steps; the merge's preview shows the merged pages. Not one QML
// warning on the way.
TEST_F(FlowRoadTest, TheMultiStepFlowsOpenTheirStepsAndTheBlankDocumentReachesTheEditor)
{
    test::textPdf(documents / "Report.pdf", {"One", "Two", "Three"});
    test::textPdf(documents / "Letter.pdf", {"Dear reader"});

    openWindow();

    using navigation::ToolFlowKind;
    shell->router().setFlow(ToolFlowKind::blankDocument);
    settle();
    QQuickItem* cover = findIn(root, QStringLiteral("route-flow"));
    ASSERT_TRUE(cover);
    click(findIn(cover, QStringLiteral("ruling-dotted")));
    click(findIn(cover, QStringLiteral("morePages")));
    click(findIn(cover, QStringLiteral("createButton")));
    // The flow closes, then the editor opens on the new document.
    ASSERT_TRUE(settleUntil([&] { return shell->routes().editorPick().has_value(); }));
    EXPECT_FALSE(shell->router().flowKind());
    EXPECT_EQ(shell->routes().route(), app::ToolRoutes::Editor);
    ASSERT_TRUE(shell->routes().editorPick()->document);
    EXPECT_EQ(shell->routes().editorPick()->tool, navigation::EditorTool::text);
    EXPECT_EQ(shell->routes().editorPick()->document->pageCount, 2);
    shell->routes().close();
    settle();

    for (const auto& [kind, phase] : {std::pair{ToolFlowKind::split, "pagesPhase"},
                                      std::pair{ToolFlowKind::password, "documentPhase"}}) {
        SCOPED_TRACE(std::string(navigation::rawValue(kind)));
        shell->router().setFlow(kind);
        settle();
        cover = findIn(root, QStringLiteral("route-flow"));
        ASSERT_TRUE(cover);
        ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("recent0")) != nullptr; }));
        click(findIn(cover, QStringLiteral("recent0")));
        ASSERT_TRUE(settleUntil([&] { return findIn(cover, QString::fromLatin1(phase)) != nullptr; }));
        shell->router().setFlow(std::nullopt);
        settle();
    }

    shell->router().setShowsMerge(true);
    settle();
    ASSERT_EQ(shell->routes().route(), app::ToolRoutes::Merge);
    cover = findIn(root, QStringLiteral("route-merge"));
    ASSERT_TRUE(cover);
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("available1")) != nullptr; }));
    click(findIn(cover, QStringLiteral("available0")));
    click(findIn(cover, QStringLiteral("available1")));
    click(findIn(cover, QStringLiteral("mergeCountButton")));
    ASSERT_TRUE(findIn(cover, QStringLiteral("orderStep")));
    click(findIn(cover, QStringLiteral("mergeButton")));
    // The merged pages: the blank document's two and one of the letters'.
    QString total;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem* counter = findIn(cover, QStringLiteral("pageCounter"));
        const QString text = counter ? counter->childItems().value(0)->property("text").toString() : QString();
        total = text.section(QLatin1Char('/'), 1);
        return text.startsWith(QStringLiteral("1/")) && total.toInt() >= 3;
    }));
    click(findIn(cover, QStringLiteral("layoutButton")));
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("cell-3")) != nullptr; }));
    click(findIn(cover, QStringLiteral("cell-3")));
    EXPECT_TRUE(showsText(findIn(cover, QStringLiteral("pageCounter")), QStringLiteral("3/") + total));
    ASSERT_TRUE(findIn(cover, QStringLiteral("previewPager")));
    // Closing from the first step clears the merge request.
    click(findIn(cover, QStringLiteral("closeButton")));
    click(findIn(cover, QStringLiteral("closeButton")));
    click(findIn(cover, QStringLiteral("closeButton")));
    EXPECT_FALSE(shell->router().showsMerge());
    settle();

    closeWindow();
}

// Tools → Fill a Form → the Writer form → each editor → the signature through
// the app's sheet → "Save signed copy" → the arrival screen, whose close
// ends the flow; then an inbox "fill" hand-over of a flat PDF → "Add fields
// to it" → the editor with the fields tool.
TEST_F(FlowRoadTest, FillsTheWriterFormThroughTheAppAndSendsAFlatPdfToTheEditor)
{
    design::test::QmlHarness harness;
    const auto home = storage::FileStore::fromEnvironment();
    forms::test::writeWriterForm(pdf::PDFEngine::shared(), home.documentsURL() / "Membership.pdf");

    app::AppServices services;
    app::AppShell shell(services);
    shell.root().setOnboardingSeen(true);
    QString errors;
    auto window = app::showMainWindow(harness.engine(), {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}},
                                      &errors);
    ASSERT_TRUE(window) << errors.toStdString();
    QQuickItem* root = window->contentItem();
    settle();

    click(findIn(root, QStringLiteral("tab-tools")));
    click(findIn(root, QStringLiteral("tile-fillAForm")));
    QQuickItem* cover = findIn(root, QStringLiteral("route-flow"));
    ASSERT_TRUE(cover);
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("recent0")) != nullptr; }));
    click(findIn(cover, QStringLiteral("recent0")));

    // The screen's state, as its view holds it.
    forms::FormFillScreen* screen = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem* filling = findIn(cover, QStringLiteral("fillingPhase"));
        QObject* item = filling ? filling->property("item").value<QObject*>() : nullptr;
        screen = item ? qobject_cast<forms::FormFillScreen*>(item->property("screen").value<QObject*>()) : nullptr;
        return screen && !screen->isWorking() && screen->pageCount() == 1 &&
               findIn(cover, QStringLiteral("answerText"));
    }));
    forms::FormFillModel& model = screen->model();
    auto fieldID = [&](const std::string& name) {
        for (const auto& f : model.fields())
            if (f.name == name)
                return QString::fromStdString(f.id);
        return QString();
    };
    auto focusedName = [&] { return model.focusedField() ? model.focusedField()->name : std::string(); };
    EXPECT_EQ(focusedName(), "full_name");
    EXPECT_EQ(findIn(cover, QStringLiteral("progressText"))->property("text").toString(),
              QStringLiteral("2 of 6 filled"));

    // Text: the pre-filled name is retyped in the panel.
    click(findIn(cover, QStringLiteral("field-") + fieldID("full_name")));
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("answerText"))->hasActiveFocus(); }));
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    type(window.get(), "Grace");
    QTest::keyClick(window.get(), Qt::Key_Return);  // to the next stop
    settle();
    EXPECT_EQ(model.answer(model.fields().front()), "Grace");

    // Multi-line text.
    ASSERT_EQ(focusedName(), "notes");
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("answerTextArea"))->hasActiveFocus(); }));
    type(window.get(), "Fortran");
    settle();
    click(findIn(cover, QStringLiteral("nextButton")));

    // The check box's switch.
    ASSERT_EQ(focusedName(), "agree");
    QQuickItem* tick = findIn(cover, QStringLiteral("answerSwitch"));
    ASSERT_TRUE(tick);
    QMetaObject::invokeMethod(tick, "toggle");
    QMetaObject::invokeMethod(tick, "toggled");
    settle();
    click(findIn(cover, QStringLiteral("nextButton")));

    // The radio options: Post.
    ASSERT_EQ(focusedName(), "contact");
    click(findIn(cover, QStringLiteral("radioOption2")));
    click(findIn(cover, QStringLiteral("nextButton")));

    // The drop-down's menu.
    ASSERT_EQ(focusedName(), "colour");
    click(findIn(cover, QStringLiteral("answerMenu")));
    ASSERT_TRUE(settleUntil([&] { return findIn(window->contentItem(), QStringLiteral("menuOption1")) != nullptr; }));
    QMetaObject::invokeMethod(findIn(window->contentItem(), QStringLiteral("menuOption1")), "triggered");
    settle();
    click(findIn(cover, QStringLiteral("nextButton")));

    // The signature through the app's sheet: a typed name.
    ASSERT_EQ(focusedName(), "signature");
    click(findIn(cover, QStringLiteral("drawSignature")));
    ASSERT_TRUE(screen->isSigning());
    QObject* sheet = screen->sheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("cancelButton")) != nullptr; }));
    ASSERT_TRUE(sheet->setProperty("mode", QVariant::fromValue(signature::SignatureSheetModel::Mode::Type)));
    sheet->setProperty("typed", QStringLiteral("Grace Hopper"));
    QMetaObject::invokeMethod(sheet, "useSignature");
    ASSERT_TRUE(settleUntil([&] { return !screen->isSigning() && !model.signatures().empty(); }));
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("panelSignature")) != nullptr; }));

    const std::map<std::string, std::string> want{
        {"full_name", "Grace"}, {"notes", "Fortran"}, {"agree", "Yes"}, {"contact", "Post"}, {"colour", "Green"}};
    EXPECT_EQ(model.values(), want);
    EXPECT_EQ(findIn(cover, QStringLiteral("progressText"))->property("text").toString(),
              QStringLiteral("6 of 6 filled"));

    // Finish → the save dialog → "Save signed copy" → the arrival screen.
    EXPECT_EQ(findIn(cover, QStringLiteral("nextButton"))->property("title").toString(), QStringLiteral("Finish"));
    click(findIn(cover, QStringLiteral("nextButton")));
    ASSERT_TRUE(findIn(cover, QStringLiteral("saveDialog")));
    QQuickItem* signedCopy = findIn(cover, QStringLiteral("saveOption0"));
    ASSERT_TRUE(signedCopy);
    EXPECT_EQ(signedCopy->property("title").toString(), QStringLiteral("Save signed copy"));
    EXPECT_FALSE(findIn(cover, QStringLiteral("saveOption1")));
    click(signedCopy);
    ASSERT_TRUE(settleUntil([&] {
        return findIn(cover, QStringLiteral("arrivalCover")) && findIn(cover, QStringLiteral("title"));
    }));
    EXPECT_EQ(findIn(cover, QStringLiteral("title"))->property("text").toString(),
              QStringLiteral("Membership \u2014 Filled"));
    const auto copy = home.documentsURL() / "Membership \u2014 Filled.pdf";
    ASSERT_TRUE(std::filesystem::exists(copy));
    const auto text = quillo::test::runTool({"pdftotext", copy.string(), "-"}).output;
    for (const char* answer : {"Grace", "Fortran", "Green"})
        EXPECT_NE(text.find(answer), std::string::npos) << answer;
    click(findIn(cover, QStringLiteral("backButton")));
    EXPECT_EQ(shell.router().flowKind(), std::nullopt);
    EXPECT_EQ(shell.routes().route(), app::ToolRoutes::NoRoute);

    // A flat PDF handed over by another program with "fill".
    const auto inbox = home.appGroupContainerURL() / "Inbox";
    flows::test::writePhotoPdf(pdf::PDFEngine::shared(), inbox / "Scan.pdf");
    shell.root().handleOpenURL(QStringLiteral("quillo://inbox?action=fill"));
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem* flowCover = findIn(root, QStringLiteral("route-flow"));
        return flowCover && findIn(flowCover, QStringLiteral("addFieldsCard"));
    }));
    EXPECT_EQ(shell.router().flowDocument(), std::nullopt) << "taken by the flow";
    cover = findIn(root, QStringLiteral("route-flow"));
    click(findIn(cover, QStringLiteral("addFieldsCard")));
    EXPECT_EQ(shell.router().flowKind(), std::nullopt) << "the flow closes first";
    ASSERT_TRUE(settleUntil([&] { return shell.routes().route() == app::ToolRoutes::Editor; }));
    ASSERT_TRUE(shell.routes().editorPick());
    EXPECT_EQ(shell.routes().editorPick()->tool, navigation::EditorTool::fields);
    ASSERT_TRUE(shell.routes().editorPick()->document);
    EXPECT_EQ(shell.routes().editorPick()->document->name, "Scan");
    shell.routes().close();
    settle();

    // Opened again, the flow takes nothing: the picker shows.
    shell.router().setFlow(navigation::ToolFlowKind::fillForm);
    settle();
    cover = findIn(root, QStringLiteral("route-flow"));
    ASSERT_TRUE(settleUntil([&] { return findIn(cover, QStringLiteral("recent0")) != nullptr; }));
    EXPECT_TRUE(findIn(cover, QStringLiteral("pickerPhase")));
    shell.router().setFlow(std::nullopt);
    settle();

    window.reset();
    harness.engine().collectGarbage();
    settle();
    const QStringList warnings = harness.takeWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// Signing from Home's "Sign a document", from the Signatures tile and from
// the editor's own Signature button: each ends on the signature sheet over
// the document, and a signature used there waits for a tap on the page.
TEST_F(FlowRoadTest, EverySignRouteOpensTheSignatureSheetOverTheDocument)
{
    test::textPdf(documents / "Contract.pdf", {"Sign here"});
    openWindow();
    const auto sheetShows = [&] {
        return settleUntil([&] {
            const auto* cancel = findIn(root, QStringLiteral("cancelButton"));
            return findIn(root, QStringLiteral("toolPanelCover")) && findIn(root, QStringLiteral("signingCard")) && cancel &&
                   cancel->mapToScene({0, 0}).y() >= 0;
        });
    };
    const std::pair<const char*, const char*> routes[] = {{"tab-home", "verb-sign"}, {"tab-tools", "tile-signatures"}};
    for (const auto& [tab, tile] : routes) {
        SCOPED_TRACE(tile);
        click(findIn(root, QString::fromLatin1(tab)));
        ASSERT_TRUE(settleUntil([&] { return findIn(root, QString::fromLatin1(tile)) != nullptr; }));
        click(findIn(root, QString::fromLatin1(tile)));
        ASSERT_EQ(shell->routes().route(), app::ToolRoutes::EditorPicker);
        ASSERT_TRUE(settleUntil([&] { return findIn(root, QStringLiteral("recent0")) != nullptr; }));
        click(findIn(root, QStringLiteral("recent0")));
        ASSERT_TRUE(sheetShows()) << "the signature sheet covers the editor";
        click(findIn(root, QStringLiteral("cancelButton")));
        ASSERT_TRUE(settleUntil([&] { return findIn(root, QStringLiteral("toolPanelCover")) == nullptr; }));
        EXPECT_TRUE(findIn(root, QStringLiteral("route-editor"))) << "Cancel leaves the editor open";
        shell->routes().close();
        settle();
    }

    // The editor's own Signature button; a typed signature is used and armed.
    click(findIn(root, QStringLiteral("tab-home")));
    storage::StoredDocument contract;
    contract.relativePath = "Contract.pdf";
    contract.name = "Contract";
    contract.pageCount = 1;
    shell->router().setOpenRequest(contract);
    settle();
    ASSERT_TRUE(settleUntil([&] { return findIn(root, QStringLiteral("tool-signature")) != nullptr; }));
    click(findIn(root, QStringLiteral("tool-signature")));
    ASSERT_TRUE(sheetShows());
    click(findIn(root, QStringLiteral("modeChip-type")));
    QQuickItem* name = findIn(root, QStringLiteral("nameField"));
    ASSERT_TRUE(name);
    name->forceActiveFocus();
    type(window.get(), "Ada");
    settle();
    click(findIn(root, QStringLiteral("useButton")));
    ASSERT_TRUE(settleUntil([&] { return findIn(root, QStringLiteral("toolPanelCover")) == nullptr; }));
    EXPECT_TRUE(settleUntil([&] { return findIn(root, QStringLiteral("hintBanner")) != nullptr; }))
        << "the signature waits for a tap on the page";
    shell->routes().close();
    settle();
    closeWindow();
}

}  // namespace
}  // namespace quillo::flows
