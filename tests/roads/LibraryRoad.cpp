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

}  // namespace
}  // namespace quillo::roads
