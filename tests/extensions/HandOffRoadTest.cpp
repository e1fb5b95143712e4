/*
 * Follows a hand-off along the whole road, from the files another program passes to the editor the
 * app shows. The first test writes into the Inbox with handOff, catches the link it would open,
 * parses it and lets the app shell follow it. The second holds the desktop entries in the source
 * tree against the table of tools, so that the command, title and link of a tool cannot drift
 * apart. It needs QUILLO_SOURCE_DIR and desktop-file-validate.
 */
#include "extensions/HandOff.h"
#include "quillo/app/AppShell.h"
#include "quillo/navigation/DeepLink.h"
#include "quillo/app/RootTabController.h"
#include "quillo/app/ToolRoutes.h"

#include "platform/concurrency/Spawn.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace quillo::extensions {
namespace {

namespace fs = std::filesystem;
using navigation::DeepLink;
using Action = DeepLink::InboxAction;

// Another program hands a PDF and two pictures to the signature tool; the
// app, opened on the link, drains the Inbox and opens the editor with the
// signature tool on the pictures' document, the last one written.
TEST(HandOffRoadTest, TheAppDrainsTheHandOffIntoTheSignatureEditor)
{
    design::test::ensureApplication();
    test::TestHome home;  // before anything reads the app's FileStore
    const auto store = storage::FileStore::fromEnvironment();
    const Path inputs = home.path() / "inputs";
    fs::create_directories(inputs);
    test::pdf::writeTextPDF(inputs / "a.pdf", std::vector<std::string>{"Contract"});
    test::pdf::writeBytes(inputs / "b.jpg", test::pdf::makeJPEG(40, 24, 6));
    test::pdf::writeBytes(inputs / "c.png", test::pdf::makePNG(30, 20));
    std::string opened;
    // The callback stands in for opening the link: it keeps the text, and the test passes it to
    // the shell itself.
    handOff(*handOffTool("sign"), std::vector<Path>{inputs / "a.pdf", inputs / "b.jpg", inputs / "c.png"}, store,
            [&](const std::string& url) { opened = url; });
    const auto link = DeepLink::parse(opened);
    ASSERT_TRUE(link) << opened;

    app::AppServices services;
    app::AppShell shell(services);
    // Blocks until the shell has finished following the link, so the checks below see the final
    // route and a drained Inbox.
    concurrency::syncWait(shell.root().follow(*link));

    // The window's routes show the editor with the request the router was given.
    EXPECT_EQ(shell.routes().route(), app::ToolRoutes::Editor);
    const auto& request = shell.routes().editorPick();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->tool, navigation::EditorTool::signature);
    ASSERT_TRUE(request->document);
    EXPECT_EQ(request->document->relativePath, "Shared Document.pdf");
    // One page for each of the two pictures; the PDF is not merged in but arrives as a document of
    // its own, checked next.
    EXPECT_EQ(request->document->pageCount, 2);
    EXPECT_TRUE(fs::exists(store.documentsURL() / "a.pdf"));
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(store.appGroupContainerURL() / "Inbox"))
        left.push_back(item.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "the drain took every file";
}

// Reads a desktop entry into a flat map whose keys carry their group header, brackets included:
// Exec under [Desktop Entry] becomes "[Desktop Entry]Exec". This keeps the Name of an action apart
// from the Name of the entry. The split is at the first equals sign, so a value may contain more
// of them. A file that cannot be read gives an empty map, and the comparisons then fail on empty
// strings.
std::map<std::string, std::string> desktopEntry(const Path& file)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string group;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('['))
            group = line;
        else if (const auto equals = line.find('='); equals != std::string::npos)
            keys[group + line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(HandOffRoadTest, EachToolHasADesktopEntryThatReachesItsRoute)
{
    const Path source = std::getenv("QUILLO_SOURCE_DIR");
    const std::map<std::string_view, Action> routes{
        {"watermark", Action::watermark}, {"combine", Action::combine}, {"compress", Action::compress},
        {"split", Action::split},         {"markup", Action::markup},   {"sign", Action::sign},
        {"fill", Action::fill},           {"edit", Action::edit}};
    // A new tool has to be added to the table above as well: equal counts catch a missing row, and
    // at() below throws on a word the table does not know.
    ASSERT_EQ(handOffTools().size(), routes.size());
    std::vector<std::string> validate{"desktop-file-validate"};
    for (const HandOffTool& tool : handOffTools()) {
        SCOPED_TRACE(std::string(tool.word));
        const Path file = source / "extensions/desktop" / (std::string(tool.desktopId) + ".desktop");
        validate.push_back(file.string());
        auto entry = desktopEntry(file);
        EXPECT_EQ(entry["[Desktop Entry]Exec"], "quillo-handoff --action " + std::string(tool.word) + " %F");
        EXPECT_EQ(entry["[Desktop Entry]Name"], tool.title);
        EXPECT_EQ(entry["[Desktop Entry]MimeType"], "application/pdf;image/jpeg;image/png;");
        EXPECT_EQ(DeepLink::parse(inboxLink(tool)), DeepLink::inbox(routes.at(tool.word)));
    }
    const Path host = source / "QuilloWidgetsExtension/quillo-widgets.desktop";
    validate.push_back(host.string());
    auto entry = desktopEntry(host);
    EXPECT_EQ(entry["[Desktop Action ScanControl]Name"], "Scan with Quillo");
    EXPECT_EQ(entry["[Desktop Action ScanControl]Exec"], "xdg-open quillo://scan");

    // The validator gets every collected file in one run.
    const auto result = test::runTool(validate);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The validator can print warnings and still exit with 0, so its output has to be empty too.
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace quillo::extensions
