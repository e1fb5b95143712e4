#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"

#include <QQuickItem>

#include <fstream>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;
using InboxRoad = Road;

// Another program hands over a damaged PDF (a header and nothing readable),
// then a sound one. The first hand-off tells once that the file could not be
// added; the second brings the sound file in and tells nothing of the
// damaged one. Afterwards the damaged file is kept aside, out of the Inbox,
// so the next start has nothing of it to try or tell.
TEST_F(InboxRoad, ABadFileIsToldOnce)
{
    test::pdf::writeTextPDF(documents() / "Letter.pdf", std::vector<std::string>{"Dear reader"});
    {
        std::ofstream damaged(outside() / "Damaged.pdf", std::ios::binary);
        damaged << "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R";
    }
    test::pdf::writeTextPDF(outside() / "Sound.pdf", std::vector<std::string>{"A sound page"});

    int told = 0;
    bool shown = false;
    // Counts each time the message alert comes up.
    const auto watch = [&] {
        const bool now = findContainingText(QStringLiteral("could not be added")) != nullptr;
        if (now && !shown)
            ++told;
        shown = now;
    };
    drive([&] {
        skipOnboarding();

        step("hand the damaged file over");
        handOff("edit", outside() / "Damaged.pdf");
        waitUntil([&] {
            watch();
            return shown;
        }, "the app tells that the file could not be added");
        itemContainingText(QStringLiteral("“Damaged.pdf” could not be added"));
        screenshot("told");
        tap(itemWithText(QStringLiteral("OK")));
        waitUntil([&] {
            watch();
            return !shown;
        }, "the alert goes");

        step("hand a sound file over");
        handOff("edit", outside() / "Sound.pdf");
        waitUntil([&] {
            watch();
            return fs::exists(documents() / "Sound.pdf") && find(names::routeEditor) != nullptr;
        }, "the sound file is in the library and open in the editor", 60s);
        settle(500ms);
        watch();
        if (told != 1)
            fail("the damaged file was told " + std::to_string(told) + " times");
    });
    EXPECT_EQ(told, 1);
    const fs::path container = home() / "group.com.orvik.quillo";
    EXPECT_FALSE(fs::exists(container / "Inbox" / "Damaged.pdf")) << "left in the Inbox to be told again";
    EXPECT_TRUE(fs::exists(container / ".inbox-set-aside" / "Damaged.pdf")) << "kept, not deleted";
    EXPECT_FALSE(fs::exists(documents() / "Damaged.pdf"));
}

}  // namespace
}  // namespace quillo::roads
