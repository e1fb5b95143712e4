/*
 * Exercises the text index of the library's documents: snippets, searching, staleness, indexing
 * and the file that keeps the entries. Tests fill the index in one of two ways, by writing its
 * JSON file before the index is first used or by indexing real PDFs made by the fixture. They read
 * it back through searches, through the list of stale documents and from the raw JSON. An index
 * reads its file once and then works from memory, so a test that needs to see what reached the
 * disk opens a second DocumentIndex on the same store.
 */
#include "quillo/storage/DocumentIndex.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/storage/IndexFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quillo::storage::test {
namespace {

namespace files = foundation::files;
using concurrency::syncWait;
using foundation::Json;
using namespace std::chrono_literals;

// A record of a document that need not exist: searching reads only the index.
StoredDocument record(const std::string& relativePath, std::int64_t byteCount = 1000)
{
    // The size and date are fixed, so two calls with the same path give equal records, and an
    // entry built from one counts as current for the other.
    return {relativePath, Path(relativePath).stem().string(), 1, byteCount,
            foundation::Date(std::chrono::seconds(1'700'000'000))};
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The snippet of the first place the needle occurs, as search builds it.
DocumentIndex::Snippet snippetOf(const std::string& text, const std::string& needle)
{
    // Ignores case but not accents, so a needle here must be spelled with the accents of its text.
    // The range refers to the raw text, before white space is flattened.
    const auto range = foundation::unicode::find(text, needle, foundation::unicode::TextOptions::caseInsensitive);
    // A missing needle is a mistake in the test's own table, so it throws instead of looking like
    // a wrong snippet.
    if (!range)
        throw std::runtime_error("fixture: needle not in text");
    return DocumentIndex::snippet(text, *range);
}

// A snippet keeps up to 55 characters before the match and 95 after it, and an ellipsis marks a
// side where text was dropped. White space is flattened as well, which can change the match
// itself.
TEST(DocumentIndexSnippet, CutsAroundTheMatchOnOneLine)
{
    const std::string before60 = repeated("abcdefghij", 6);  // 60 characters
    const std::string after100 = repeated("klmnopqrst", 10);  // 100 characters
    // In "Total due " plus 100 letters, the 95 characters after "due" are the space and 94
    // letters. In the case of trimmed white space, 65 characters precede "Z"; the nearest 55 are a
    // space and 54 times "y", and the space at the cut is then dropped.
    const struct {
        const char* name;
        std::string text;
        std::string needle;
        // When the match cannot be found again after flattening, the page's first 140 characters
        // are expected, without an ellipsis: "Head line " is 10 of them and 130 times "w" the
        // rest.
        std::string want;
        // Comes from the raw page, not from the needle or the snippet: "café" gives "CAFÉ", and "a
        // b" keeps both spaces although the snippet does not contain it.
        std::string wantMatched;
    } cases[] = {
        {"a short page has no ellipsis", "Invoice for March", "march", "Invoice for March", "March"},
        {"a match near the start has no leading ellipsis", "Total due " + after100, "due",
         "Total due " + after100.substr(0, 94) + "…", "due"},
        {"a match in the middle is cut 55 before and 95 after", before60 + "MATCH" + after100, "match",
         "…" + before60.substr(5) + "MATCH" + after100.substr(0, 95) + "…", "MATCH"},
        // Catches counting bytes instead of characters.
        {"the bounds count characters", repeated("é", 60) + "x" + repeated("ü", 100), "x",
         "…" + repeated("é", 55) + "x" + repeated("ü", 95) + "…", "x"},
        {"line breaks and runs of white space flatten to one space", "Total:\n\n  42 to pay", "42",
         "Total: 42 to pay", "42"},
        {"a single tab or carriage return stays", "Net\tprice\rhere", "price", "Net\tprice\rhere", "price"},
        {"white space at the cut is trimmed", repeated("x", 10) + " " + repeated("y", 54) + "Z", "z",
         "…" + repeated("y", 54) + "Z", "Z"},
        // The match holds two spaces, which flattening merged: the page's start stands in.
        {"a match that flattening changed gives the start of the page", "Head\nline " + repeated("w", 150) + "a  b",
         "a  b", "Head line " + repeated("w", 130), "a  b"},
        {"the match keeps the page's case and accents", "Menu: CAFÉ crème", "café", "Menu: CAFÉ crème", "CAFÉ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = snippetOf(c.text, c.needle);
        EXPECT_EQ(got.snippet, c.want);
        EXPECT_EQ(got.matched, c.wantMatched);
    }
}

TEST(DocumentIndexSearchHit, IdNamesTheDocumentAndPage)
{
    // The number in the id is the zero-based page index as it stands, with nothing added for
    // display.
    EXPECT_EQ((SearchHit{"Work/Offer.pdf", 2, 1, "", ""}.id()), "Work/Offer.pdf#2");
    const SearchHit a{"a.pdf", 0, 1, "s", "m"};
    SearchHit b = a;
    EXPECT_EQ(std::hash<SearchHit>{}(a), std::hash<SearchHit>{}(b));
    // Equality takes in the matched text as well, so two hits with the same id can still differ.
    b.matched = "M";
    EXPECT_NE(a, b);
}

// The helpers block until the index's task is done, so a test's calls run strictly one after
// another. Tests that cancel a run, overlap two runs or use a second index await the tasks
// themselves.
class DocumentIndexTest : public IndexTest {
protected:
    std::vector<SearchHit> search(const std::string& query, const std::vector<StoredDocument>& documents)
    {
        return syncWait(index.search(query, documents));
    }
    bool indexNow(const StoredDocument& document, bool recognise)
    {
        return syncWait(index.index(document, recognise));
    }
    std::vector<StoredDocument> stale(const std::vector<StoredDocument>& documents)
    {
        return syncWait(index.staleDocuments(documents));
    }
};

TEST_F(DocumentIndexTest, SearchFindsPagesIgnoringCaseAccentsAndWidth)
{
    const auto report = record("Report.pdf");
    const auto menu = record("Work/Menu.pdf");
    // Pages 2 and 6 of eight hold the word in different case. They make one hit for the document,
    // with the first matching page as its index and 2 as its number of matching pages.
    std::vector<std::string> reportPages(8, "Nothing to see on this page.");
    reportPages[2] = "Quarterly figures: the invoice total grew.";
    reportPages[6] = "Appendix: INVOICE numbers by month.";
    writeIndexFile(Json{{report.relativePath, entryFor(report, reportPages)},
                        {menu.relativePath, entryFor(menu, {"Café au lait", "CAFÉ NOIR", "plain cafe"})}});

    // White space around the query is trimmed before searching, line breaks included.
    const auto hits = search("  invoice \n", {report, menu});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (SearchHit{"Report.pdf", 2, 2, "Quarterly figures: the invoice total grew.", "invoice"}));

    const auto cafe = search("cafe", {report, menu});
    ASSERT_EQ(cafe.size(), 1u);
    EXPECT_EQ(cafe[0].pageIndex, 0);
    EXPECT_EQ(cafe[0].pageHits, 3);
    // The match is quoted as the first matching page writes it, although the query had no accent.
    EXPECT_EQ(cafe[0].matched, "Café");

    const auto wide = search("ｃａｆｅ", {menu});  // full-width letters
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].pageHits, 3);

    // One character after trimming is too short; two search.
    EXPECT_TRUE(search(" n ", {report, menu}).empty());
    // "no" is found in "Nothing" and in "NOIR", so each document gives a hit.
    EXPECT_EQ(search("no", {report, menu}).size(), 2u);
    // The query is one substring, inner spaces included.
    EXPECT_TRUE(search("invoice figures", {report}).empty());
    // A match must take whole characters: "se" is half of "ß" and an "e".
    const auto street = record("Street.pdf");
    writeIndexFile(Json{{street.relativePath, entryFor(street, {"Große Straße 5", "STRASSE 7"})}});
    // The fixture's index has already read the first file and would not notice the new one, so a
    // fresh index is needed here.
    DocumentIndex streets(store, engine);
    const auto halves = syncWait(streets.search("se", {street}));
    ASSERT_EQ(halves.size(), 1u);
    EXPECT_EQ(halves[0].pageIndex, 1);
    // Ignoring case turns "ß" into "ss", so "Große" and "Straße" would contain "se" if half a
    // character could match. Page 1 is left, where "STRASSE" has a real "SE".
    EXPECT_EQ(halves[0].pageHits, 1);
    // This query covers the whole "ß", so "Straße" counts next to "STRASSE".
    EXPECT_EQ(syncWait(streets.search("strasse", {street}))[0].pageHits, 2);
    // Only the listed documents are searched.
    EXPECT_TRUE(search("invoice", {menu}).empty());
    EXPECT_TRUE(search("invoice", {record("Other.pdf")}).empty());
}

TEST_F(DocumentIndexTest, HitsComeByMatchingPagesKeepingTheListOrderAmongEquals)
{
    const auto one = record("One.pdf");
    const auto three = record("Three.pdf");
    const auto alsoOne = record("AlsoOne.pdf");
    const auto none = record("None.pdf");
    writeIndexFile(Json{{"One.pdf", entryFor(one, {"lease", "other"})},
                        {"Three.pdf", entryFor(three, {"lease", "lease", "x", "LEASE"})},
                        {"AlsoOne.pdf", entryFor(alsoOne, {"x", "Lease"})},
                        {"None.pdf", entryFor(none, {})}});
    // The order passed here differs from the order in the file. One and AlsoOne have one matching
    // page each, so their order in the hits must come from this list; None has an entry without
    // pages and gives no hit.
    const auto hits = search("lease", {one, three, none, alsoOne});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].relativePath, "Three.pdf");
    EXPECT_EQ(hits[0].pageHits, 3);
    EXPECT_EQ(hits[1].relativePath, "One.pdf");
    EXPECT_EQ(hits[2].relativePath, "AlsoOne.pdf");
    EXPECT_EQ(hits[2].pageIndex, 1);
}

// The size must be equal and the date must differ by less than one second either way: 500 ms is
// still current, 1000 ms is stale.
TEST_F(DocumentIndexTest, AnEntryIsCurrentForTheSameSizeAndADateLessThanASecondAway)
{
    const auto indexed = record("Scan.pdf");
    writeIndexFile(Json{{"Scan.pdf", entryFor(indexed, {"text"})}});
    const struct {
        const char* name;
        std::int64_t byteCount;
        std::chrono::milliseconds moved;
        bool current;
    } cases[] = {
        {"unchanged", 1000, 0ms, true},
        {"half a second later", 1000, 500ms, true},
        {"half a second earlier", 1000, -500ms, true},
        {"a second later", 1000, 1000ms, false},
        {"a second earlier", 1000, -1000ms, false},
        {"one byte more", 1001, 0ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoredDocument now = indexed;
        now.byteCount = c.byteCount;
        now.modified += c.moved;
        EXPECT_EQ(syncWait(index.isIndexed(now)), c.current);
        // isIndexed and staleDocuments must agree on the same record, so that a document is never
        // both indexed and listed as stale.
        EXPECT_EQ(stale({now}).size(), c.current ? 0u : 1u);
    }
    // Stale documents come in list order; documents without an entry are stale.
    const auto a = record("a.pdf");
    const auto b = record("b.pdf");
    // The order is that of the argument and not alphabetical: b stays before a, and the current
    // document between them drops out.
    EXPECT_EQ(stale({b, indexed, a}), (std::vector<StoredDocument>{b, a}));
}

TEST_F(DocumentIndexTest, AnUnreadableFileGivesAnEmptyIndexThatTheNextSaveReplaces)
{
    const auto kept = record("Kept.pdf");
    // Both entries are built alike and just one loses a member, so an empty index shows that one
    // bad entry costs the whole file.
    Json damaged = Json{{"Kept.pdf", entryFor(kept, {"words"})}, {"Bad.pdf", entryFor(kept, {"words"})}};
    damaged["Bad.pdf"].erase("wasRecognised");
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"one entry lacks a member", foundation::encodeJson(damaged)},
        {"not JSON", "{\"Kept.pdf\": "},
        {"a list", "[]"},
        // Read entry by entry: what came before the damage is dropped too.
        {"a good entry, then a damaged one",
         "{\"Kept.pdf\":" + foundation::encodeJson(entryFor(kept, {"words"})) + ",\"Later.pdf\":{\"pages\":\"words\"}}"},
        {"cut short after a good entry", "{\"Kept.pdf\":" + foundation::encodeJson(entryFor(kept, {"words"})) + ","},
        {"a good entry, then more text", foundation::encodeJson(Json{{"Kept.pdf", entryFor(kept, {"words"})}}) + "{}"},
        {"a page that is not text", foundation::encodeJson(Json{{"Kept.pdf", {{"pages", {1}},
                                                                              {"byteCount", 1000},
                                                                              {"modified", 0.0},
                                                                              {"wasRecognised", false}}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the damaged file afresh for each case and opens a new index on it, as an index
        // that has read once keeps what it found.
        FileStore::ensureDirectory(store.cachesURL());
        files::writeFileAtomically(index.fileURL(), c.contents);
        DocumentIndex reopened(store, engine);
        EXPECT_EQ(syncWait(reopened.indexedCount()), 0);
        // The record of Kept.pdf fits the good entry in size and date, so this search would find
        // it if the entry had survived.
        EXPECT_TRUE(syncWait(reopened.search("words", {kept})).empty());
    }

    // The fixture's index is used here for the first time. It meets the last damaged file, starts
    // empty and writes a file that holds the new document alone. No save() is needed for this
    // first document to reach the disk.
    const auto document = textDocument("Fresh.pdf", {"A freshly indexed document"});
    EXPECT_TRUE(indexNow(document, false));
    const Json written = readIndexFile();
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(written.contains("Fresh.pdf"));
}

TEST_F(DocumentIndexTest, TextDocumentsAreIndexedFromTheirTextLayerAndReadBackAfterReopening)
{
    const auto letter = textDocument("Letters/Letter.pdf", {"Dear Søren, the Zürich office", "Kind regards"});
    const auto twelve = textDocument("Twelve.pdf", {"abcdefghijkl"});
    const auto thirteen = textDocument("Thirteen.pdf", {"abcdefghijklm"});

    EXPECT_TRUE(indexNow(letter, false));
    // The result says whether something was stored, so false covers both a document that is
    // current and one that could not be indexed.
    EXPECT_FALSE(indexNow(letter, false));  // current now
    // A page of exactly 12 characters is no text of its own.
    EXPECT_FALSE(indexNow(twelve, false));
    EXPECT_TRUE(indexNow(thirteen, false));
    // The 12-character document got no entry and stays stale, so a later run that may recognise
    // text will pick it up.
    EXPECT_EQ(stale({letter, twelve, thirteen}), (std::vector<StoredDocument>{twelve}));

    const Json written = readIndexFile();
    ASSERT_TRUE(written.contains("Letters/Letter.pdf"));
    const Json& entry = written["Letters/Letter.pdf"];
    EXPECT_EQ(entry["pages"], Json({"Dear Søren, the Zürich office", "Kind regards"}));
    EXPECT_EQ(entry["byteCount"], letter.byteCount);
    // The date is kept as seconds since the reference date in a floating-point number, hence the
    // tolerance of a millisecond.
    EXPECT_NEAR(entry["modified"].get<double>(), foundation::secondsSinceReferenceDate(letter.modified), 1e-3);
    EXPECT_EQ(entry["wasRecognised"], false);

    // A stored document may wait in memory for a later write, so the file is brought up to date
    // before another index reads it.
    syncWait(index.save());
    DocumentIndex reopened(store, engine);
    // The letter and the 13-character document; the one with 12 characters was not stored.
    EXPECT_EQ(syncWait(reopened.indexedCount()), 2);
    EXPECT_TRUE(syncWait(reopened.isIndexed(letter)));
    const auto hits = syncWait(reopened.search("ZURICH", {letter, thirteen}));
    ASSERT_EQ(hits.size(), 1u);
    // The search ignores the umlaut and the case, while the hit shows the text as it is on the
    // page.
    EXPECT_EQ(hits[0].matched, "Zürich");
    EXPECT_EQ(hits[0].snippet, "Dear Søren, the Zürich office");
}

TEST_F(DocumentIndexTest, ScansAreStoredOnlyWhenRecognised)
{
    const auto scan = scannedDocument("Scans/Receipt.pdf", {"Hardware receipt", ""});
    // A scan has no text layer. Without permission to recognise, it is turned down and left stale,
    // and the index file is not even created.
    EXPECT_FALSE(indexNow(scan, false));
    EXPECT_EQ(stale({scan}).size(), 1u);
    EXPECT_FALSE(files::exists(index.fileURL()));

    EXPECT_TRUE(indexNow(scan, true));
    EXPECT_TRUE(stale({scan}).empty());
    const auto hits = search("HARDWARE", {scan});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].pageIndex, 0);
    EXPECT_EQ(hits[0].matched, "Hardware");
    const Json entry = readIndexFile()["Scans/Receipt.pdf"];
    EXPECT_EQ(entry["wasRecognised"], true);
    // A blank page keeps its place as an empty string, so that the page index of a hit still
    // counts the document's real pages.
    ASSERT_EQ(entry["pages"].size(), 2u);
    EXPECT_EQ(entry["pages"][1], "");  // nothing recognised on the blank page
}

TEST_F(DocumentIndexTest, FailedOrCancelledRecognitionStoresNothing)
{
    // A document without pages fails recognition; a locked one never opens.
    const Path empty = store.documentsURL() / "Empty.pdf";
    quillo::test::pdf::writeEmptyPDF(empty);
    const auto noPages = documentAt("Empty.pdf");
    const auto locked = lockedDocument("Locked salary.pdf");
    quillo::test::pdf::writeBytes(store.documentsURL() / "Note.pdf", std::string("not a pdf at all"));
    const auto notPDF = documentAt("Note.pdf");
    // Each of the three is tried without and with recognition, as they fail at different steps:
    // one has no page to read, one needs a password and one does not parse.
    for (const auto& document : {noPages, locked, notPDF}) {
        SCOPED_TRACE(document.relativePath);
        EXPECT_FALSE(indexNow(document, false));
        EXPECT_FALSE(indexNow(document, true));
    }
    EXPECT_EQ(stale({noPages, locked, notPDF}).size(), 3u);

    // A cancelled run leaves the scan stale, so the next one reads it.
    const auto scan = scannedDocument("Cancelled.pdf", {"Warranty card"});
    // The coroutine cancels its own token before it awaits the indexing, so recognition starts
    // inside a task that is already cancelled.
    const bool stored = syncWait(concurrency::taskFrom([&]() -> concurrency::Task<bool> {
        auto current = concurrency::currentCancellation();
        const auto token = co_await current;
        token.cancel();
        auto indexing = index.index(scan, true);
        co_return co_await indexing;
    }));
    // Cancellation shows as a plain false, not as an exception. The same scan is stored further
    // down, so the scan itself is not the cause.
    EXPECT_FALSE(stored);
    EXPECT_EQ(stale({scan}).size(), 1u);
    // Nothing was kept of the three unusable documents or of the cancelled scan.
    EXPECT_EQ(syncWait(index.indexedCount()), 0);
    EXPECT_TRUE(indexNow(scan, true));
    EXPECT_EQ(search("warranty", {scan}).size(), 1u);
}

TEST_F(DocumentIndexTest, OneDocumentIsIndexedOnceAtATime)
{
    const auto scan = scannedDocument("Twice.pdf", {"Parking permit"});
    // Both counters are changed from pool threads and captured by reference, so the test must not
    // return before both tasks are done.
    std::atomic<int> finished = 0;
    std::atomic<int> storedCount = 0;
    for (int i = 0; i < 2; ++i) {
        concurrency::detach(concurrency::taskFrom([&]() -> concurrency::Task<void> {
                                auto indexing = index.index(scan, true);
                                if (co_await indexing)
                                    ++storedCount;
                                // Counted last, so that once the loop below sees 2, the count of
                                // stored runs is final.
                                ++finished;
                            }),
                            &concurrency::ThreadPool::shared());
    }
    while (finished < 2)
        std::this_thread::sleep_for(10ms);
    // Both calls ask for the same stale scan at about the same time. The one that does not do the
    // work must report false, whichever it is.
    EXPECT_EQ(storedCount, 1);
}

TEST_F(DocumentIndexTest, IndexingALibraryRewritesTheFileFarFewerTimesThanItHasDocuments)
{
    constexpr int count = 40;
    std::vector<StoredDocument> documents;
    for (int i = 0; i < count; ++i)
        documents.push_back(textDocument("Doc " + std::to_string(i) + ".pdf",
                                         {"Document number " + std::to_string(i) + " of the library"}));
    // Each save replaces the file by another: its inode changes.
    int writes = 0;
    // Starts at 0 so that the first file that appears counts as a write.
    ino_t last = 0;
    for (const auto& document : documents) {
        ASSERT_TRUE(indexNow(document, false));
        struct stat status {};
        // The file may not exist yet after an early document, in which case stat fails and nothing
        // is counted.
        if (::stat(index.fileURL().c_str(), &status) == 0 && status.st_ino != last) {
            ++writes;
            last = status.st_ino;
        }
    }
    // For 40 documents fewer than 20 writes may be seen. Saving after each document would rewrite
    // a growing file 40 times.
    EXPECT_LT(writes, count / 2);
    // Documents stored since the last write are still in memory alone, so they are written before
    // the second index opens the file.
    syncWait(index.save());
    DocumentIndex reopened(store, engine);
    EXPECT_EQ(syncWait(reopened.indexedCount()), count);
    // Each page contains "library", so a hit for each document shows that the texts survived as
    // well as the count.
    EXPECT_EQ(syncWait(reopened.search("library", documents)).size(), std::size_t(count));
}

TEST_F(DocumentIndexTest, PruneRemoveAndResetDropEntries)
{
    const auto a = record("a.pdf");
    const auto b = record("b.pdf");
    const auto c = record("c.pdf");
    writeIndexFile(Json{{"a.pdf", entryFor(a, {"alpha"})}, {"b.pdf", entryFor(b, {"beta"})},
                        {"c.pdf", entryFor(c, {"gamma"})}});

    // Nothing to drop: the file is left alone.
    files::setModificationDate(index.fileURL(), foundation::Date(std::chrono::seconds(1'600'000'000)));
    syncWait(index.prune({a, b, c}));
    // The file was given an old date just before, so any write, even of the same contents, would
    // show here.
    EXPECT_EQ(files::modificationDate(index.fileURL()), foundation::Date(std::chrono::seconds(1'600'000'000)));

    // Keeps the entries of the listed documents and drops the others. The file is already
    // rewritten when the call returns, with no save() in between; the same goes for remove.
    syncWait(index.prune({a, b}));
    EXPECT_EQ(readIndexFile().size(), 2u);
    syncWait(index.remove("a.pdf"));
    EXPECT_EQ(readIndexFile(), Json({{"b.pdf", entryFor(b, {"beta"})}}));
    syncWait(index.prune({}));
    // Pruning down to nothing leaves a file with an empty object, whereas reset deletes the file.
    EXPECT_EQ(readIndexFile(), Json::object());

    writeIndexFile(Json{{"a.pdf", entryFor(a, {"alpha"})}});
    // The fixture's index still has its emptied list in memory, so a new one is opened to read the
    // file just written.
    DocumentIndex other(store, engine);
    EXPECT_EQ(syncWait(other.indexedCount()), 1);
    syncWait(other.reset());
    EXPECT_FALSE(files::exists(index.fileURL()));
    EXPECT_EQ(syncWait(other.indexedCount()), 0);  // the deleted file is not read again
}

}  // namespace
}  // namespace quillo::storage::test
