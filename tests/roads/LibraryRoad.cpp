#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"

#include <QQuickItem>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;
using LibraryRoad = Road;

// A library that holds password-protected documents beside an open one,
// seen as a list and as a grid, on Home and in Files, and a protected one
// opened and left: their cards show the document symbol, and nothing the
// app logs on the way is a warning (the road fails on any).
TEST_F(LibraryRoad, EncryptedDocumentsWithoutWarnings)
{
    test::pdf::writeTextPDF(outside() / "Plain.pdf", std::vector<std::string>{"Payslip for March"});
    for (const char* name : {"Payslip.pdf", "Contract.pdf", "Tax return.pdf"})
        test::pdf::writeEncryptedCopy(outside() / "Plain.pdf", documents() / name, "secret", "owner");
    test::pdf::writeTextPDF(documents() / "Letter.pdf", std::vector<std::string>{"Dear reader"});
    drive([&] {
        skipOnboarding();

        step("look at the documents on Home");
        tap(names::tab("home"));
        settle(800ms);

        step("look at the documents in Files, as a list and as a grid");
        tap(names::tab("files"));
        for (const char* name : {"Payslip.pdf", "Contract.pdf", "Tax return.pdf", "Letter.pdf"})
            waitUntil([&] {
                const QString file = QString::fromLatin1(name);
                return find(names::row(file)) || find(names::card(file));
            }, std::string("the library lists ") + name);
        // The open letter's picture arrives: the loads have been answered.
        waitUntil([&] {
            for (QQuickItem* picture : findAll(names::picture))
                if (picture->isVisible() && picture->property("status").toInt() == 1
                    && picture->property("implicitWidth").toReal() > 1)
                    return true;
            return false;
        }, "a document's picture shows");
        tap(names::layoutToggle);
        waitUntil([&] { return find(names::card("Payslip.pdf")) || find(names::row("Payslip.pdf")); },
                  "the other layout lists the documents");
        settle(800ms);
        tap(names::layoutToggle);
        settle(800ms);

        step("open a protected document and leave it");
        QQuickItem* row = find(names::row("Contract.pdf"));
        if (!row)
            row = &item(names::card("Contract.pdf"));
        scrollIntoView(*row);
        tap(*row);
        QQuickItem& viewer = item(names::documentViewer, nullptr, 30s);
        item(names::viewerTitle, &viewer);
        settle(800ms);
        tap(item(names::viewerBack, &viewer));
        waitUntil([&] { return find(names::documentViewer) == nullptr; }, "the library shows again");
        settle(800ms);
    });
}

// A document open in the viewer is deleted behind the app (by another
// program, from a file manager): the viewer says it is no longer on the
// device, not that it may be protected or damaged.
TEST_F(LibraryRoad, ADocumentDeletedBehindTheViewer)
{
    const fs::path letter = documents() / "Letter to the council.pdf";
    test::pdf::writeTextPDF(letter, std::vector<std::string>{"Dear council"});
    drive([&] {
        skipOnboarding();
        QQuickItem& viewer = openInViewer(letter);
        step("another program deletes the document");
        fs::remove(letter);
        QQuickItem& unreadable = item(names::viewerUnreadable, &viewer, 30s);
        itemWithText(QStringLiteral("It is no longer on this device."), &unreadable);
        if (findText(QStringLiteral("It may be password-protected or damaged."), &unreadable))
            fail("the viewer blames the document for being gone");
        screenshot("gone");
        tap(item(names::viewerBack, &viewer));
        waitUntil([&] { return find(names::documentViewer) == nullptr; }, "the library shows again");
    });
    EXPECT_FALSE(fs::exists(letter)) << "nothing writes the deleted document back";
}

}  // namespace
}  // namespace quillo::roads
