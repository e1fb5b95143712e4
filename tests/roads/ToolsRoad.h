#pragma once

// The Tools tab's roads: each tile's tool used on a document of the library,
// one file a family of tiles (ToolsOrganizeRoad.cpp, ToolsEditRoad.cpp, ...).
// They share this fixture, so each is a ctest test `ToolsRoad.<Case>`.

#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"

#include <QQuickItem>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::roads {

// The library document every tool works on.
inline constexpr const char* kDocument = "Quarterly Report.pdf";
inline const std::vector<std::string> kPages{"Quarterly report page one", "Quarterly report page two",
                                             "Quarterly report page three"};

class ToolsRoad : public Road {
protected:
    ToolsRoad() { test::pdf::writeTextPDF(documents() / kDocument, kPages); }

    // The flow's picker: the library document among the recent ones.
    void chooseDocument(QQuickItem* cover)
    {
        step("choose the library document in the picker");
        QQuickItem& picker = item(names::pickerPhase, cover);
        tap(item(names::recent(0), &picker));
        // The picker is a Loader that goes inactive once a document is chosen.
        waitUntil([&] { return !picker.property("active").toBool(); }, "the picker gives way");
    }

    // Waits for the arrival screen a saved result lands on.
    void waitForArrival(QQuickItem* cover)
    {
        step("the result is saved and arrives");
        // The cover is a Loader, there (and visible) before it loads the screen.
        waitUntil(
            [&] {
                QQuickItem* arrival = find(names::arrivalCover, cover);
                return arrival && arrival->property("item").value<QObject*>() != nullptr;
            },
            "the arrival screen shows the saved result", 90s);
        screenshot("arrival");
    }

    // An editor tile: its picker over the library, then the editor with the
    // tool open on the chosen document.
    QQuickItem& openInEditor(const char* key)
    {
        openTile(key);
        step("choose the library document for the editor");
        tap(item(names::recent(0)));
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        item(names::pageCanvas(0), &editor, 60s);
        return editor;
    }

    // The editor's Save; the library document is written again in place.
    void saveInEditor(QQuickItem& editor)
    {
        step("save the document in the editor");
        const auto file = documents() / kDocument;
        const auto before = std::filesystem::last_write_time(file);
        tap(item(names::savePill, &editor));
        waitUntil([&] { return std::filesystem::last_write_time(file) != before; }, "the document is written", 60s);
        settle(300ms);
    }

    // The PDFs the road added to the library (the document itself left out).
    std::vector<std::filesystem::path> newDocuments() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& file : libraryFiles())
            if (file.extension() == ".pdf" && file != kDocument)
                found.push_back(documents() / file);
        return found;
    }

    // The one PDF the road added to the library, waited for.
    std::filesystem::path newDocumentWithin(const char* what, std::chrono::milliseconds deadline)
    {
        std::filesystem::path found;
        waitUntil(
            [&] {
                const auto added = newDocuments();
                if (added.size() == 1)
                    found = added.front();
                return !found.empty();
            },
            what, deadline);
        return found;
    }

    // The review a camera tile shows over the camera: the item its cover
    // holds (the card sheet's or the capture's), or none while it has none.
    QQuickItem* coveringReview(const QString& cover, QQuickItem& camera) const
    {
        QQuickItem* holder = find(cover, &camera);
        return holder ? qobject_cast<QQuickItem*>(holder->property("item").value<QObject*>()) : nullptr;
    }

    std::filesystem::path onlyNewDocument() const
    {
        const auto found = newDocuments();
        if (found.size() != 1) {
            std::string names;
            for (const auto& file : found)
                names += " " + file.filename().string();
            ADD_FAILURE() << "the tool left " << found.size() << " new documents, not one:" << names;
            return {};
        }
        return found.front();
    }

    // What the image tools write: the pictures in the user's pictures folder
    // (the app's own folder in it).
    std::vector<std::filesystem::path> pictures() const
    {
        std::vector<std::filesystem::path> found;
        const auto folder = home() / "Pictures";
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                    found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
};

}  // namespace quillo::roads
