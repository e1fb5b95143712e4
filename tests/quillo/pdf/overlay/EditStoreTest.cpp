/*
 * Tests how edits of a document are kept beside it: a sidecar in JSON, a copy of the untouched PDF
 * and picture assets, all under ".edits" in the documents folder. Most tests load first, which
 * creates the sidecar and the copy, then change the edit, save it, and load again or look at the
 * files directly. Whether a sidecar still belongs to its document is decided by the recorded size
 * and date, or by page counts when no such stamp is there. Other tests alter the sidecar behind
 * the store's back, to show what it forgives, what it treats as unreadable and which paths it
 * refuses to touch.
 */
#include "quillo/pdf/overlay/EditStore.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace quillo::pdf {
namespace {

namespace files = foundation::files;
using concurrency::syncWait;
using foundation::Json;
using foundation::Uuid;
using storage::StoredDocument;
using Path = std::filesystem::path;

// Each call gives a new id. The two centre values differ, as do width and height, and the rotation
// is not 0, so a swapped or lost member shows when items are compared after a load.
OverlayItem makeItem(OverlayItem::Kind kind)
{
    return {Uuid::random(), std::move(kind), {0.25, 0.75}, {0.3, 0.1}, -30, false, false, std::nullopt};
}

// The same bytes on every call: a test compares a reloaded picture with a fresh call of this.
std::vector<std::uint8_t> png()
{
    imaging::Image picture(4, 3);
    for (auto& p : picture.pixels)
        p = 0xFF00FF00;
    return *imaging::encodePNG(picture);
}

class EditStoreTest : public quillo::test::HomeTest {
protected:
    // Makes the documents folder but not ".edits". The first load has to make that, and one test
    // puts a link in its place.
    EditStoreTest() : fileStore(roots()), store(fileStore) { files::createFolder(documents()); }

    storage::FileStore::Roots roots() const
    {
        return {home() / "Documents", home() / "tmp" / "workspace", home() / "Caches", home() / "Application Support",
                home() / "group"};
    }
    Path documents() const { return home() / "Documents"; }
    Path edits() const { return documents() / ".edits"; }

    // Writes a real PDF, "Page 1" on its first page and so on, and fills in just the path and the
    // name. Calling it again for the same path rewrites the file.
    StoredDocument document(const std::string& relativePath, int pages = 1)
    {
        const Path file = documents() / relativePath;
        files::createFolder(file.parent_path());
        std::vector<std::string> texts;
        for (int i = 0; i < pages; ++i)
            texts.push_back("Page " + std::to_string(i + 1));
        quillo::test::pdf::writeTextPDF(file, texts);
        StoredDocument doc;
        doc.relativePath = relativePath;
        doc.name = file.stem().string();
        return doc;
    }

    // Reads the file itself and not through the store, so a test sees what was written and not
    // what loading makes of it.
    Json sidecarJson(const StoredDocument& doc) const
    {
        return foundation::parseJson(files::readFile(store.sidecarURL(doc.relativePath)));
    }
    // Goes round the store, to place sidecars that `save` would not write.
    void writeSidecar(const StoredDocument& doc, const Json& json) const
    {
        files::writeFileAtomically(store.sidecarURL(doc.relativePath), foundation::encodeJson(json));
    }
    std::set<std::string> namesIn(const Path& folder) const
    {
        std::set<std::string> names;
        for (const auto& item : files::contents(folder))
            names.insert(item.path.filename().string());
        return names;
    }

    // Waits until the work is done, so the next line may look at the files. Failures come out as
    // exceptions here.
    DocumentEdit load(const StoredDocument& doc) { return syncWait(store.load(doc)); }
    void save(const DocumentEdit& edit, const StoredDocument& doc) { syncWait(store.save(edit, doc)); }

    // `store` is built from `fileStore`, and members are built in the order they are declared, so
    // this one stays first.
    storage::FileStore fileStore;
    EditStore store;
};

TEST_F(EditStoreTest, FirstLoadMakesTheFoldersACopyAndAnEmptyCurrentSidecar)
{
    const auto doc = document("Invoices/May.pdf");
    const DocumentEdit edit = load(doc);
    EXPECT_TRUE(edit.pages.empty());
    EXPECT_TRUE(files::isFolder(edits() / "originals"));
    EXPECT_TRUE(files::isFolder(edits() / "assets"));
    EXPECT_TRUE(edit.originalName.starts_with(EditStore::stem("Invoices/May.pdf") + "-"));
    EXPECT_TRUE(edit.originalName.ends_with(".pdf"));
    // The stem, a dash, eight characters and ".pdf", in the manner of "a_b_pdf-0A1B2C3D.pdf".
    EXPECT_EQ(edit.originalName.size(), EditStore::stem("Invoices/May.pdf").size() + 1 + 8 + 4);
    EXPECT_EQ(files::readFile(store.originalURL(edit.originalName)), files::readFile(documents() / "Invoices/May.pdf"));

    const Json json = sidecarJson(doc);
    EXPECT_EQ(json["originalName"], edit.originalName);
    EXPECT_TRUE(json["pages"].is_object() && json["pages"].empty());
    EXPECT_EQ(json["fileSize"], *files::fileSize(documents() / "Invoices/May.pdf"));
    const double modified = foundation::secondsSinceReferenceDate(*files::modificationDate(documents() / "Invoices/May.pdf"));
    // A margin, because the date has been through a double and its text in JSON.
    EXPECT_NEAR(json["fileModified"].get<double>(), modified, 1e-5);

    const DocumentEdit again = load(doc);
    // The second load finds the sidecar current and uses its copy. A new copy would have another
    // suffix and so another name.
    EXPECT_EQ(again.originalName, edit.originalName);
    EXPECT_TRUE(again.pages.empty());
}

// Saves one item of every kind over three pages, then checks the loaded edit and, after that, the
// sidecar's text and members.
TEST_F(EditStoreTest, EveryKindSurvivesASaveAndALoad)
{
    const auto doc = document("Scan.pdf", 3);
    DocumentEdit edit = load(doc);
    FormFieldStyle field(FormFieldStyle::Shape::radio, 4, true);
    field.label = "Size";
    field.options = {"S", "M"};
    field.maxLength = 12;
    field.fontSize = 11.5;
    field.drawsBox = false;
    // The slash in the string is needed for the check of escaped slashes below.
    auto watermark = makeItem(OverlayItem::Text{{"DRAFT / copy", 0.08, 0xC0C0C0, 0.35, true}});
    watermark.isAnnotation = true;
    watermark.annotationRole = OverlayItem::AnnotationRole::watermark;
    auto locked = makeItem(OverlayItem::Shape{{OverlayItem::ShapeStyle::Form::arrow, 0xFF0000, 0.9, 0.004, true}});
    locked.locked = true;
    const auto picture = makeItem(OverlayItem::Image{OverlayItem::ImagePayload(png(), true)});
    // Pages are keyed by index from 0, and the order of items within a page must survive.
    edit.pages[0] = {watermark, locked, makeItem(OverlayItem::TiledText{{"Confidential", 0.03, 0x000000, 0.2, false}, 0.5})};
    edit.pages[2] = {makeItem(OverlayItem::Blur{0.12}), picture, makeItem(OverlayItem::Field{field})};
    // An empty page is entered in the map on purpose: it is saved and comes back, which the count
    // of 3 below depends on.
    edit.pages[1] = {};
    save(edit, doc);

    const DocumentEdit back = load(doc);
    EXPECT_EQ(back.originalName, edit.originalName);
    ASSERT_EQ(back.pages.size(), 3u);
    EXPECT_EQ(back.pages.at(0), edit.pages.at(0));
    EXPECT_TRUE(back.pages.at(1).empty());
    // Page 2 is compared item by item, since its picture cannot be equal: it returns under a new
    // payload id.
    ASSERT_EQ(back.pages.at(2).size(), 3u);
    EXPECT_EQ(back.pages.at(2)[0], edit.pages.at(2)[0]);
    EXPECT_EQ(back.pages.at(2)[2], edit.pages.at(2)[2]);
    // A picture comes back with its bytes under a new payload id, not stretched.
    const auto& image = std::get<OverlayItem::Image>(back.pages.at(2)[1].kind).payload;
    EXPECT_EQ(*image.bytes, png());
    EXPECT_NE(image.id, std::get<OverlayItem::Image>(picture.kind).payload.id);
    // It was saved with `true`; stretching is not kept in the sidecar.
    EXPECT_FALSE(image.stretches);
    EXPECT_EQ(back.pages.at(2)[1].id, picture.id);

    const std::string text = files::readFile(store.sidecarURL(doc.relativePath));
    EXPECT_NE(text.find(R"(DRAFT \/ copy)"), std::string::npos) << "slashes are escaped";
    // No line may end in a blank.
    EXPECT_EQ(text.find(' ' + std::string("\n")), std::string::npos);
    const Json json = foundation::parseJson(text);
    // Item 2 of page 0, the tiled text. It is unlocked and no annotation, and such plain values
    // are left out of the sidecar instead of being written as false or null.
    const Json& first = json["pages"]["0"][2];
    EXPECT_FALSE(first.contains("locked"));
    EXPECT_FALSE(first.contains("isAnnotation"));
    EXPECT_FALSE(first.contains("annotationRole"));
    EXPECT_EQ(json["pages"]["0"][1]["locked"], true);
    EXPECT_EQ(json["pages"]["0"][0]["annotationRole"], "watermark");
    EXPECT_EQ(json["pages"]["0"][2]["kind"], "tiled");
    // The asset file is named after the id the payload had when it was saved, not the one it got
    // on loading.
    EXPECT_EQ(json["pages"]["2"][1]["asset"], std::get<OverlayItem::Image>(picture.kind).payload.id.text() + ".png");
    EXPECT_EQ(json["pages"]["2"][2]["field"]["shape"], "radio");
}

TEST_F(EditStoreTest, AnAssetIsWrittenOncePerPayloadId)
{
    const auto doc = document("Signed.pdf");
    DocumentEdit edit = load(doc);
    edit.pages[0] = {makeItem(OverlayItem::Image{OverlayItem::ImagePayload(png(), false)})};
    save(edit, doc);
    // The payload still has the same id, so the second save adds no file.
    save(edit, doc);
    EXPECT_EQ(namesIn(edits() / "assets").size(), 1u);
    // Loading gives the payload a new id, so this save writes the same picture under a second
    // name. The first file is not cleaned up.
    save(load(doc), doc);
    EXPECT_EQ(namesIn(edits() / "assets").size(), 2u) << "a reloaded payload has a new id";
}

// A sidecar is current when the size is equal and the dates are less than one second apart, in
// either direction.
TEST_F(EditStoreTest, ValidityFollowsSizeAndDate)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::chrono::milliseconds dateShift;
        bool changeSize;
        bool current;
    };
    // The limit itself is outside: 500 ms counts as the same file and 1000 ms does not.
    const Case cases[] = {
        {"same stamp", 0ms, false, true},
        {"half a second later", 500ms, false, true},
        {"half a second earlier", -500ms, false, true},
        {"exactly one second", 1000ms, false, false},
        {"other size", 0ms, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for every case, so no sidecar or copy of an earlier case plays a part.
        const auto doc = document("Doc " + std::to_string(++n) + ".pdf");
        DocumentEdit edit = load(doc);
        edit.pages[0] = {makeItem(OverlayItem::Blur{0.2})};
        save(edit, doc);
        const Path file = documents() / doc.relativePath;
        // Measured from the date as the sidecar holds it (seconds in a double).
        const auto recorded = *foundation::dateFromSecondsSinceReferenceDate(sidecarJson(doc)["fileModified"].get<double>());
        if (c.changeSize) {
            std::string bytes = files::readFile(file);
            files::writeFileAtomically(file, bytes + "\n% appended\n");
        }
        // Set last, because rewriting the file gives it a new date. In the case of another size
        // the date therefore matches and the size alone decides.
        files::setModificationDate(file, recorded + c.dateShift);

        const DocumentEdit back = load(doc);
        if (c.current) {
            EXPECT_EQ(back, edit);
        } else {
            // A stale sidecar loses its items along with its copy, and a new copy is taken of the
            // file as it is now.
            EXPECT_TRUE(back.pages.empty());
            EXPECT_NE(back.originalName, edit.originalName);
            EXPECT_FALSE(files::exists(store.originalURL(edit.originalName))) << "the stale copy is removed";
            EXPECT_EQ(files::readFile(store.originalURL(back.originalName)), files::readFile(file));
        }
    }
}

// With no usable stamp, the document's page count is compared with that of the kept copy.
TEST_F(EditStoreTest, WithoutAStampThePageCountsDecide)
{
    const auto doc = document("Report.pdf", 2);
    DocumentEdit edit = load(doc);
    edit.pages[1] = {makeItem(OverlayItem::Blur{0.3})};
    save(edit, doc);
    Json json = sidecarJson(doc);
    json.erase("fileModified");  // "fileSize" alone is no stamp
    writeSidecar(doc, json);

    // Rewritten by another tool with the same page count: still current.
    quillo::test::pdf::writeTextPDF(documents() / "Report.pdf", std::vector<std::string>{"Other", "Text here"});
    // Two pages in the document and two in the copy, so the edit is kept although the text has
    // changed.
    EXPECT_EQ(load(doc), edit);

    // Put back without its stamp, so the next load is again decided by page counts, whatever the
    // load above left in the file.
    writeSidecar(doc, json);
    // One page against the copy's two: the edit no longer fits.
    quillo::test::pdf::writeTextPDF(documents() / "Report.pdf", std::vector<std::string>{"One page now"});
    EXPECT_TRUE(load(doc).pages.empty());
}

// The document is unchanged and its stamp matches, but a sidecar is of no use without its copy.
// The load takes a new copy and writes the sidecar anew.
TEST_F(EditStoreTest, ASidecarNamingAMissingCopyIsOverwritten)
{
    const auto doc = document("Gone.pdf");
    DocumentEdit edit = load(doc);
    edit.pages[0] = {makeItem(OverlayItem::Blur{0.3})};
    save(edit, doc);
    files::remove(store.originalURL(edit.originalName));
    const DocumentEdit back = load(doc);
    EXPECT_TRUE(back.pages.empty());
    EXPECT_TRUE(files::exists(store.originalURL(back.originalName)));
    EXPECT_EQ(sidecarJson(doc)["originalName"], back.originalName);
}

// Shows what becomes of each odd value: some fall back to a default, some drop their item, some
// drop their page, and none makes the sidecar unreadable.
TEST_F(EditStoreTest, ReadingIsLenientWhereItMayBeAndStrictWhereItMust)
{
    const auto doc = document("Lenient.pdf");
    const DocumentEdit fresh = load(doc);
    const Uuid id = Uuid::random();
    // An item with its place and size but no kind; `extra` adds the rest. All items here have one
    // id, and repeated ids are accepted.
    const auto stored = [&](Json extra) {
        Json item = {{"id", id.text()}, {"centerX", 0.5}, {"centerY", 0.5}, {"width", 0.2}, {"height", 0.1},
                     {"rotation", 0}};
        item.update(extra);
        return item;
    };
    const Json text = {{"string", "Hi"}, {"relativeSize", 0.05}, {"colorHex", 255}, {"opacity", 1}, {"isBold", false}};
    Json json = sidecarJson(doc);
    // Of the six page names "" and "x1" are no numbers; "+3" is read as 3 and "-2" as -2. With "0"
    // and "5" that leaves four pages.
    json["pages"] = {
        {"", {stored({{"kind", "blur"}})}},
        {"x1", {stored({{"kind", "blur"}})}},
        {"+3", {stored({{"kind", "tiled"}, {"text", text}})}},
        {"-2", {stored({{"kind", "blur"}, {"annotationRole", "Watermark"}, {"unknownMember", 5}})}},
        {"0",
         {stored({{"kind", "sticker"}}), stored({{"kind", "text"}}),
          stored({{"kind", "shape"},
                  {"shape", {{"form", "star"}, {"colorHex", 1}, {"opacity", 1}, {"relativeLineWidth", 0.01}, {"isFilled", true}}}}),
          stored({{"kind", "field"},
                  {"field", {{"shape", "slider"}, {"name", "n"}, {"label", ""}, {"required", false}, {"defaultValue", ""},
                             {"options", Json::array()}, {"exportValue", ""}, {"fontSize", 0}, {"isRTL", false},
                             {"drawsBox", true}, {"maxLength", nullptr}}}}),
          stored({{"kind", "image"}, {"asset", Uuid::random().text() + ".png"}}),
          stored({{"kind", "text"}, {"text", text}, {"locked", false}, {"field", nullptr}})}},
        {"5", {stored({{"kind", "sticker"}})}},
    };
    writeSidecar(doc, json);
    const DocumentEdit edit = load(doc);
    EXPECT_EQ(edit.originalName, fresh.originalName);
    EXPECT_EQ(edit.pages.size(), 4u) << "names that are not numbers drop their page";
    ASSERT_TRUE(edit.pages.count(3));
    // The tiled item gave no spacing, so it gets the default.
    EXPECT_DOUBLE_EQ(std::get<OverlayItem::TiledText>(edit.pages.at(3).at(0).kind).spacing, 0.34);
    ASSERT_TRUE(edit.pages.count(-2));
    // No intensity was given either. Below, the role "Watermark" with a capital letter is not
    // recognised and leaves the item without one, and the unknown member beside it does no harm.
    EXPECT_DOUBLE_EQ(std::get<OverlayItem::Blur>(edit.pages.at(-2).at(0).kind).intensity, 0.08);
    EXPECT_FALSE(edit.pages.at(-2).at(0).annotationRole);
    // Six items were stored and three drop, so the shape, the field and the styled text move up to
    // places 0, 1 and 2.
    ASSERT_EQ(edit.pages.at(0).size(), 3u) << "unknown kind, text without style and missing asset drop";
    // An unknown form falls back to a rectangle, and the unknown field shape below to a text
    // field; the items themselves stay.
    EXPECT_EQ(std::get<OverlayItem::Shape>(edit.pages.at(0)[0].kind).style.form, OverlayItem::ShapeStyle::Form::rectangle);
    EXPECT_EQ(std::get<OverlayItem::Field>(edit.pages.at(0)[1].kind).style.shape, FormFieldStyle::Shape::text);
    EXPECT_FALSE(std::get<OverlayItem::Field>(edit.pages.at(0)[1].kind).style.maxLength);
    EXPECT_FALSE(edit.pages.at(0)[2].locked);
    EXPECT_TRUE(edit.pages.at(5).empty()) << "a page whose items all drop stays, empty";
}

// Every case is tried twice, against discarding and then against loading. Neither may act on a
// name from an unreadable sidecar, so the two files outside ".edits" must keep their contents.
TEST_F(EditStoreTest, DamagedOrCraftedSidecarsAreUnreadable)
{
    // A file outside ".edits" that a crafted sidecar would reach.
    const Path victim = documents() / "Keep.pdf";
    files::writeFileAtomically(victim, "keep me");
    const Path outside = home() / "outside.png";
    files::writeFileAtomically(outside, "outside");

    // A valid blur item by itself, so each case is wrong in one thing. `item({})` gives it
    // unchanged.
    const auto item = [](Json extra) {
        Json i = {{"id", Uuid::random().text()}, {"kind", "blur"}, {"centerX", 0.5}, {"centerY", 0.5}, {"width", 0.2},
                  {"height", 0.1}, {"rotation", 0}};
        if (extra.is_object())
            i.update(extra);
        return i;
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    // The case without a function stands for text that is not JSON: the loop then writes a sidecar
    // that breaks off in the middle.
    const std::vector<Case> cases = {
        {"not JSON", nullptr},
        {"an item without rotation", [&](Json& j) { j["pages"]["0"] = {item({}), item({})}; j["pages"]["0"][1].erase("rotation"); }},
        {"a fractional size", [](Json& j) { j["fileSize"] = 10.5; }},
        {"a string where a number belongs", [&](Json& j) { j["pages"]["0"] = {item({{"centerX", "0.5"}})}; }},
        {"original name climbing out", [](Json& j) { j["originalName"] = "../../Keep.pdf"; }},
        {"original name with a folder", [](Json& j) { j["originalName"] = "../Keep.pdf"; }},
        {"original name of dots", [](Json& j) { j["originalName"] = ".."; }},
        {"empty original name", [](Json& j) { j["originalName"] = ""; }},
        {"asset climbing out", [&](Json& j) { j["pages"]["0"] = {item({{"kind", "image"}, {"asset", "../../../outside.png"}})}; }},
        {"asset that is no UUID", [&](Json& j) { j["pages"]["0"] = {item({{"kind", "image"}, {"asset", "picture.png"}})}; }},
        {"item id that is no UUID", [&](Json& j) { j["pages"]["0"] = {item({{"id", "1"}})}; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = document("Crafted " + std::to_string(++n) + ".pdf");
        // Makes a proper sidecar and copy first, which are then damaged.
        const DocumentEdit first = load(doc);
        if (c.damage) {
            Json json = sidecarJson(doc);
            c.damage(json);
            writeSidecar(doc, json);
        } else {
            files::writeFileAtomically(store.sidecarURL(doc.relativePath), "{\"originalName\":");
        }
        // Unreadable: discarding removes only the sidecar...
        syncWait(store.discardEdits(doc));
        EXPECT_FALSE(files::exists(store.sidecarURL(doc.relativePath)));
        // The copy stays, since the sidecar that names it cannot be relied on.
        EXPECT_TRUE(files::exists(store.originalURL(first.originalName)));
        // ...and loading starts afresh.
        if (c.damage) {
            // Discarding has removed the sidecar, so a small one is made and damaged in the same
            // way. It names a copy that exists, so a missing copy cannot be the reason for
            // starting afresh.
            Json json = foundation::parseJson(foundation::encodeJson(Json{{"originalName", first.originalName}, {"pages", Json::object()}}));
            c.damage(json);
            writeSidecar(doc, json);
        }
        const DocumentEdit again = load(doc);
        EXPECT_TRUE(again.pages.empty());
        // A new copy under a new name, not the one the damaged sidecar named.
        EXPECT_NE(again.originalName, first.originalName);
        EXPECT_EQ(files::readFile(victim), "keep me");
        EXPECT_EQ(files::readFile(outside), "outside");
    }
}

// JSON has no way to write infinity. The save must fail before it replaces the sidecar, so the
// earlier one stays whole.
TEST_F(EditStoreTest, NonFiniteNumbersFailTheSaveAndKeepTheSidecar)
{
    const auto doc = document("Infinite.pdf");
    DocumentEdit edit = load(doc);
    const std::string before = files::readFile(store.sidecarURL(doc.relativePath));
    auto item = makeItem(OverlayItem::Blur{0.2});
    item.rotation = std::numeric_limits<double>::infinity();
    edit.pages[0] = {item};
    try {
        save(edit, doc);
        // Reached just when the save did not throw.
        FAIL() << "saved";
    } catch (const EditStoreFailure& failure) {
        EXPECT_EQ(failure.code(), EditStoreError::numberNotFinite);
        // The failure names the member at fault.
        EXPECT_EQ(failure.member(), "rotation");
    }
    EXPECT_EQ(files::readFile(store.sidecarURL(doc.relativePath)), before);
}

TEST_F(EditStoreTest, DiscardAndMove)
{
    const auto doc = document("Work/Plan.pdf");
    // Nothing to discard or move: nothing happens, nothing is reported.
    syncWait(store.discardEdits(doc));
    // The same document under another path, as after moving its file up one folder.
    StoredDocument moved = doc;
    moved.relativePath = "Plan.pdf";
    // No load has been made yet, so there is no sidecar to move, and none may appear at the new
    // path.
    syncWait(store.moveEdits(doc, moved));
    EXPECT_FALSE(files::exists(store.sidecarURL(moved.relativePath)));

    DocumentEdit edit = load(doc);
    edit.pages[0] = {makeItem(OverlayItem::Image{OverlayItem::ImagePayload(png(), false)})};
    save(edit, doc);
    const std::string bytes = files::readFile(store.sidecarURL(doc.relativePath));
    // The file goes first and its edits follow. A move keeps size and date, so the stamp still
    // matches in the load below.
    files::move(documents() / doc.relativePath, documents() / moved.relativePath);
    syncWait(store.moveEdits(doc, moved));
    EXPECT_FALSE(files::exists(store.sidecarURL(doc.relativePath)));
    // The sidecar does not hold the document's path, so it can move without being rewritten.
    EXPECT_EQ(files::readFile(store.sidecarURL(moved.relativePath)), bytes) << "byte for byte";
    EXPECT_EQ(load(moved).pages.at(0).size(), 1u) << "still current after the move";

    syncWait(store.discardEdits(moved));
    EXPECT_FALSE(files::exists(store.sidecarURL(moved.relativePath)));
    // The copy belongs to this one sidecar and goes with it.
    EXPECT_FALSE(files::exists(store.originalURL(edit.originalName)));
    EXPECT_EQ(namesIn(edits() / "assets").size(), 1u) << "assets stay";
}

TEST_F(EditStoreTest, SidecarNamesAreUniquePerPath)
{
    // The first three become one name in the older scheme, which turns "/" and "." into "_".
    // "a%2Fb.pdf" would clash with a percent escape of "a/b.pdf" if "%" were left as it is.
    const std::vector<std::string> paths = {"a/b.pdf", "a_b.pdf", "a.b.pdf", "a%2Fb.pdf", "a%b.pdf", "Locked/Tax.pdf"};
    std::set<std::string> names;
    for (const auto& p : paths) {
        const std::string name = store.sidecarURL(p).filename().string();
        EXPECT_EQ(name.find('/'), std::string::npos);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), paths.size());
    EXPECT_EQ(EditStore::legacyStem("Invoices/May.pdf"), "Invoices_May_pdf");
    EXPECT_EQ(EditStore::legacyStem("a/b.pdf"), EditStore::legacyStem("a_b.pdf"));

    // Long paths still make names a file system takes, and stay apart.
    const std::string deep = std::string(120, 'x') + "/" + std::string(120, 'y') + "/";
    // The paths are 249 characters long and differ near their end. With ".edit.json" added they
    // would make names of 259, so the stem has to be shorter than the path and yet depend on all
    // of it.
    const std::string one = EditStore::stem(deep + "one.pdf"), two = EditStore::stem(deep + "two.pdf");
    EXPECT_NE(one, two);
    EXPECT_LT(store.sidecarURL(deep + "one.pdf").filename().string().size(), 255u);

    // Edits of each neighbour survive the others' saves and moves.
    std::vector<StoredDocument> docs;
    for (const auto& p : {"a/b.pdf", "a_b.pdf", "a.b.pdf"}) {
        auto doc = document(p);
        DocumentEdit edit = load(doc);
        // The text is the document's own path, so edits that end up with a neighbour are
        // recognised.
        edit.pages[0] = {makeItem(OverlayItem::Text{{p, 0.05, 0, 1, false}})};
        save(edit, doc);
        docs.push_back(doc);
    }
    // The middle one of the three is moved away; the other two must not notice.
    StoredDocument renamed = docs[1];
    renamed.relativePath = "renamed.pdf";
    files::move(documents() / docs[1].relativePath, documents() / renamed.relativePath);
    syncWait(store.moveEdits(docs[1], renamed));
    docs[1] = renamed;
    const char* texts[] = {"a/b.pdf", "a_b.pdf", "a.b.pdf"};
    for (std::size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const DocumentEdit back = load(docs[i]);
        ASSERT_EQ(back.pages.count(0), 1u);
        // The renamed document still has "a_b.pdf" as its text, because moving does not change the
        // items.
        EXPECT_EQ(std::get<OverlayItem::Text>(back.pages.at(0).at(0).kind).style.string, texts[i]);
    }
}

// Two paths share one older sidecar name, so its stamp has to tell whose it is: the owner takes it
// over, and the neighbour neither uses nor removes it.
TEST_F(EditStoreTest, OlderSharedSidecarsAreAdoptedOnlyByTheirOwnDocument)
{
    // Written the older way: one name for "a/b.pdf" and "a_b.pdf".
    const auto mine = document("a/b.pdf");
    const auto neighbour = document("a_b.pdf");
    // Both files were written alike, with one page. The added bytes give this one another size, so
    // the stamp taken from "a/b.pdf" cannot fit it.
    files::writeFileAtomically(documents() / "a_b.pdf", files::readFile(documents() / "a_b.pdf") + "\n% longer\n");
    files::createFolder(edits() / "originals");
    files::copy(documents() / "a/b.pdf", edits() / "originals" / "a_b_pdf-0A1B2C3D.pdf");
    const auto stamp = *store.fileStamp(mine);
    Json item = {{"id", Uuid::random().text()}, {"kind", "blur"}, {"centerX", 0.5}, {"centerY", 0.5},
                 {"width", 0.2},           {"height", 0.1},   {"rotation", 0}};
    // As an older sidecar would be: the stamp is that of "a/b.pdf" and the copy's name starts with
    // the shared stem.
    const Json legacy = {{"originalName", "a_b_pdf-0A1B2C3D.pdf"},
                         {"pages", {{"0", {item}}}},
                         {"fileSize", stamp.size},
                         {"fileModified", foundation::secondsSinceReferenceDate(stamp.modified)}};
    const Path legacyFile = store.legacySidecarURL("a/b.pdf");
    EXPECT_EQ(legacyFile, store.legacySidecarURL("a_b.pdf"));
    EXPECT_EQ(legacyFile.filename(), "a_b_pdf.json");
    files::writeFileAtomically(legacyFile, foundation::encodeJson(legacy));

    // The neighbour's file does not match it: the neighbour starts afresh and
    // leaves the older sidecar alone.
    const DocumentEdit theirs = load(neighbour);
    EXPECT_TRUE(theirs.pages.empty());
    EXPECT_TRUE(files::exists(legacyFile));
    // By now the neighbour has a sidecar and a copy of its own, and discarding removes those.
    syncWait(store.discardEdits(neighbour));
    EXPECT_TRUE(files::exists(legacyFile));
    EXPECT_TRUE(files::exists(edits() / "originals" / "a_b_pdf-0A1B2C3D.pdf"));

    // Its own document reads it and takes it over under its own name.
    const DocumentEdit edit = load(mine);
    // The existing copy is kept under its older name; just the sidecar changes its name.
    EXPECT_EQ(edit.originalName, "a_b_pdf-0A1B2C3D.pdf");
    EXPECT_EQ(edit.pages.at(0).size(), 1u);
    EXPECT_FALSE(files::exists(legacyFile));
    EXPECT_TRUE(files::exists(store.sidecarURL("a/b.pdf")));
}

TEST_F(EditStoreTest, LinksOutOfTheEditsFolderAreNotFollowed)
{
    const auto doc = document("Linked.pdf");
    const Path elsewhere = home() / "elsewhere";
    files::createFolder(elsewhere / "originals");
    // The very name the store would look for, so following the link would find a sidecar here.
    files::writeFileAtomically(elsewhere / (EditStore::stem("Linked.pdf") + ".edit.json"), "{}");
    // This works because nothing has made ".edits" yet: neither the fixture nor `document` creates
    // it.
    std::filesystem::create_directory_symlink(elsewhere, edits());
    // Loading has to write, so it fails loudly. Discarding, below, has nothing of its own to
    // remove: it returns quietly and leaves the linked folder alone.
    EXPECT_THROW(load(doc), files::FileError);
    syncWait(store.discardEdits(doc));
    EXPECT_TRUE(files::exists(elsewhere / (EditStore::stem("Linked.pdf") + ".edit.json")));
    EXPECT_TRUE(namesIn(elsewhere / "originals").empty());
}

TEST_F(EditStoreTest, OnlyFilesInsideTheLibraryAreCopied)
{
    // A folder that bears the name of a PDF file.
    files::createFolder(documents() / "Folder.pdf" / "inside");
    StoredDocument folder;
    folder.relativePath = "Folder.pdf";
    EXPECT_THROW(load(folder), files::FileError);
    StoredDocument escaping;
    escaping.relativePath = "../outside.pdf";
    // A real PDF stands at that place, so the refusal is about the path and not about a file that
    // is not there.
    quillo::test::pdf::writeTextPDF(home() / "outside.pdf", std::vector<std::string>{"Outside"});
    EXPECT_ANY_THROW(load(escaping));
    // Neither attempt may leave a copy behind.
    EXPECT_TRUE(namesIn(edits() / "originals").empty());
}

TEST_F(EditStoreTest, EditsFollowTheirDocumentThroughTheDocumentStore)
{
    storage::QpdfPageCounter pages;
    // The library gets the same `store` that `load` and `save` use, so its renames, moves and
    // deletions must carry the edits along without a call of `moveEdits` here.
    storage::DocumentStore library(fileStore, pages, store);
    const auto doc = document("Contract.pdf", 2);
    DocumentEdit edit = load(doc);
    edit.pages[1] = {makeItem(OverlayItem::Text{{"Signed", 0.04, 0x0000AA, 1, true}})};
    save(edit, doc);

    const StoredDocument renamed = syncWait(library.rename(doc, "Contract final"));
    // Equal in full, the copy's name included: the sidecar was found under the new path and its
    // stamp still fits the renamed file.
    EXPECT_EQ(load(renamed), edit);
    const StoredDocument moved = syncWait(library.move(renamed, "Archive/2024"));
    // The test has not made "Archive/2024"; the move does that.
    EXPECT_EQ(moved.relativePath, "Archive/2024/Contract final.pdf");
    EXPECT_EQ(load(moved), edit);
    EXPECT_FALSE(files::exists(store.sidecarURL(doc.relativePath)));
    EXPECT_FALSE(files::exists(store.sidecarURL(renamed.relativePath)));

    // Deleting the document also discards its edits, both the sidecar and the copy.
    syncWait(library.deleteDocument(moved));
    EXPECT_FALSE(files::exists(store.sidecarURL(moved.relativePath)));
    EXPECT_FALSE(files::exists(store.originalURL(edit.originalName)));
}

}  // namespace
}  // namespace quillo::pdf
