/*
 * Checks password protection end to end: writing an encrypted copy, taking a password off again,
 * and asking whether a file needs a password or opens with one. SetUp writes a two-page plain PDF
 * and an encrypted copy of it, which the tests use as sources. Protecting goes through
 * `recording`, whose events land in `events`; removing a password goes through the base fixture's
 * engine. Results are read back with qpdf as well as with the engine, so a mistake shared by its
 * writer and reader would still show.
 */
#include "quillo/pdf/engine/DocumentPermissions.h"
#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "quillo/record/RecordEvent.h"

#include "platform/concurrency/Spawn.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;
using quillo::test::runTool;

class ProtectionTest : public EngineTest {
protected:
    // Output paths are taken from the base fixture's engine. The base class is built before these
    // initialisers run, so that engine already exists, and both engines name their files the same
    // way.
    ProtectionTest()
        : recording([this](const std::string& name, const std::string& extension) { return engine.temporaryURL(name, extension); },
                    [this](const record::RecordEvent& event) { events.push_back(event); })
    {
    }

    void SetUp() override
    {
        plain = textPDF("plain.pdf", {{"Open"}, {"Book"}});
        // Made from plain.pdf, so that file must be written first. Both passwords are fixed here,
        // which lets the tests open the copy as user and as owner.
        fx::writeEncryptedCopy(plain, file("locked.pdf"), "old-pw", "old-owner");
    }

    std::filesystem::path protect(ProtectionConfig config, std::optional<std::string> password = std::nullopt)
    {
        return syncWait(recording.protect(plain, std::move(config), "Protected", std::move(password)));
    }

    // Declared before `recording` so that it outlives it: members are destroyed in reverse order,
    // and the engine's callback appends here.
    std::vector<record::RecordEvent> events;
    PDFEngine recording;
    std::filesystem::path plain;
};

TEST_F(ProtectionTest, protectedCopiesNeedThePasswordAndUseAES256)
{
    std::vector<double> progress;
    const auto out = syncWait(recording.protect(plain, ProtectionConfig{"user-pw", std::string("owner-pw"), {}},
                                                "Protected", std::nullopt, [&](double f) { progress.push_back(f); }));
    // Compared exactly, so the engine must report these three values, in this order and with
    // nothing between them.
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.4, 1.0}));
    // qpdf exits with 0 when a password is needed and with 2 when the file is not encrypted.
    EXPECT_EQ(runTool({"qpdf", "--requires-password", out.string()}).exitCode, 0);
    const auto result = runTool({"qpdf", "--password=user-pw", "--check", out.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const auto encryption = toolEncryption(out, "user-pw");
    // Revision 6 is the PDF 2.0 security handler, which goes with AESv3, the 256-bit cipher.
    EXPECT_NE(encryption.find("R = 6"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("stream encryption method: AESv3"), std::string::npos) << encryption;
    EXPECT_EQ(toolEncryption(out, "owner-pw").find("invalid password"), std::string::npos);
    EXPECT_EQ(events, std::vector<record::RecordEvent>{record::RecordEvent::protected_()});
    // Stamped like every output, through the new user password.
    ASSERT_EQ(stamps().size(), 1u);
    EXPECT_EQ(stamps()[0].file, out);
    EXPECT_EQ(stamps()[0].password, std::optional<std::string>("user-pw"));
}

// AES-256 files always allow accessibility: PDF 2.0 readers must ignore that
// restriction, and the writer does not pretend otherwise.
TEST_F(ProtectionTest, permissionsAreWrittenAsTheirGrantedBits)
{
    // `allowed` and `denied` both hold text that qpdf must print, the denied lines ending in "not
    // allowed". `readBack` is what the engine reports for the written file, which can be more than
    // was asked for.
    struct Case {
        const char* name;
        DocumentPermissions permissions;
        std::vector<std::string> allowed;
        std::vector<std::string> denied;
        DocumentPermissions readBack;
    };
    using P = DocumentPermissions;
    const Case cases[] = {
        {"copying also allows accessibility", P{P::copying},
         {"extract for accessibility: allowed", "extract for any purpose: allowed"},
         {"print low resolution: not allowed", "modify other: not allowed", "modify annotations: not allowed"},
         P{P::copying, P::accessibility}},
        {"document changes also allow comments and forms", P{P::documentChanges},
         {"modify other: allowed", "modify annotations: allowed", "modify forms: allowed"},
         {"extract for any purpose: not allowed", "modify document assembly: not allowed"},
         P{P::documentChanges, P::commenting, P::formFilling, P::accessibility}},
        {"nothing", P{}, {}, {"print high resolution: not allowed", "extract for any purpose: not allowed"},
         P{P::accessibility}},
        {"printing only", P{P::lowQualityPrinting, P::highQualityPrinting},
         {"print low resolution: allowed", "print high resolution: allowed"},
         {"extract for any purpose: not allowed"}, P{P::lowQualityPrinting, P::highQualityPrinting, P::accessibility}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = protect(ProtectionConfig{"user-pw", std::string("owner-pw"), c.permissions});
        const auto encryption = toolEncryption(out, "user-pw");
        for (const auto& line : c.allowed)
            EXPECT_NE(encryption.find(line), std::string::npos) << line << "\n" << encryption;
        for (const auto& line : c.denied)
            EXPECT_NE(encryption.find(line), std::string::npos) << line << "\n" << encryption;
        // Opened with the user password, since the owner password is not bound by the
        // restrictions. Asking for copying alone reads back as copying plus accessibility.
        EXPECT_EQ(syncWait(engine.info(out, std::string("user-pw"))).permissions, c.readBack);
    }
    EXPECT_EQ((P{P::copying}).accessPermissions(), 0x30u);
    EXPECT_EQ((P{P::documentChanges}).accessPermissions(), 0xC4u);
    EXPECT_EQ(P(0xFF).accessPermissions(), 0xFFu);
    // Bits already set stay and the implied ones from the two lines above are added: 0x9C | 0x30 |
    // 0xC4 = 0xFC. With 0xFF there is nothing left to add.
    EXPECT_EQ(P(0x9C).accessPermissions(), 0xFCu);
}

TEST_F(ProtectionTest, aBlankOwnerPasswordBecomesARandomOne)
{
    // The user password must never also be the owner password: whoever opens
    // the file could then lift its restrictions.
    for (const auto& owner : {std::optional<std::string>(), std::optional<std::string>(" \n ")}) {
        // A missing owner password and one of nothing but whitespace must be handled alike.
        const auto out = protect(ProtectionConfig{"user-pw", owner, DocumentPermissions{DocumentPermissions::copying}});
        EXPECT_NE(toolEncryption(out, "user-pw").find("Supplied password is user password"), std::string::npos);
        auto document = pdfdoc::Document::open(out);
        ASSERT_TRUE(document->unlock("user-pw"));
        // Unlocked as user, the document must still be restricted. Full access would mean that the
        // user password also counted as the owner's.
        EXPECT_NE(document->accessPermissions(), pdfdoc::access::all);
        // Neither the blank text as given nor an empty password may open the copy, so the blank
        // owner password cannot have been written as it stands.
        EXPECT_FALSE(PDFEngine::checkPassword(" \n ", out));
        EXPECT_FALSE(PDFEngine::checkPassword("", out));
    }
    const auto a = protect(ProtectionConfig{"user-pw", std::nullopt, {}});
    const auto b = protect(ProtectionConfig{"user-pw", std::nullopt, {}});
    EXPECT_NE(toolEncryption(a, "user-pw"), std::string());
    EXPECT_NE(a, b);
}

TEST_F(ProtectionTest, protectFailsWithoutAUserPasswordOrAnOpenSource)
{
    auto failure = failureOf([&] { protect(ProtectionConfig{"", std::string("owner"), {}}); });
    EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
    // The last argument is the password of the source, not of the copy. A wrong one fails as
    // locked and names the source file.
    failure = failureOf([&] {
        syncWait(recording.protect(file("locked.pdf"), ProtectionConfig{"u", std::nullopt, {}}, "P", std::string("wrong")));
    });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::documentIsLocked, file("locked.pdf")));
    // Must stay ahead of the successful call below, which goes through the same recording engine.
    // The two failed attempts must leave no event.
    EXPECT_TRUE(events.empty());
    // Protecting an already protected document once it is opened.
    const auto again = syncWait(recording.protect(file("locked.pdf"), ProtectionConfig{"new-pw", std::nullopt, {}}, "Again",
                                                  std::string("old-pw")));
    EXPECT_TRUE(PDFEngine::checkPassword("new-pw", again));
    EXPECT_FALSE(PDFEngine::checkPassword("old-pw", again));
}

TEST_F(ProtectionTest, removingThePasswordWritesAnOpenCopy)
{
    std::vector<double> progress;
    const auto open = syncWait(engine.removePassword(file("locked.pdf"), "old-pw", "Open",
                                                     [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.5, 1.0}));
    expectQpdfCheck(open);
    EXPECT_EQ(runTool({"qpdf", "--requires-password", open.string()}).exitCode, 2);  // not encrypted
    EXPECT_EQ(toolPageTexts(open), (std::vector<std::string>{"Open", "Book"}));
    EXPECT_EQ(stamps().size(), 1u);

    const auto failure = failureOf([&] { syncWait(engine.removePassword(file("locked.pdf"), "nope", "Open")); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::documentIsLocked, file("locked.pdf")));
    // A source that is not encrypted is copied whatever password is given.
    const auto copy = syncWait(engine.removePassword(plain, "anything", "Copy"));
    EXPECT_EQ(toolPageCount(copy), 2);
}

TEST_F(ProtectionTest, passwordQueries)
{
    fx::writeBytes(file("notes.pdf"), std::string("plain words"));
    // With an empty user password anyone can open the file, and the owner password only guards its
    // restrictions. So it counts as not protected, and even "x" is accepted.
    fx::writeEncryptedCopy(plain, file("owner-only.pdf"), "", "owner");
    struct Case {
        const char* name;
        std::string file;
        bool isProtected;
        std::string password;
        bool opens;
    };
    // "old" is only the start of the right password and must not be enough. Files that cannot be
    // read as PDF answer false to both questions instead of throwing.
    const Case cases[] = {
        {"plain, any password", "plain.pdf", false, "whatever", true},
        {"locked, right", "locked.pdf", true, "old-pw", true},
        {"locked, owner", "locked.pdf", true, "old-owner", true},
        {"locked, wrong", "locked.pdf", true, "old", false},
        {"owner password only", "owner-only.pdf", false, "x", true},
        {"not a PDF", "notes.pdf", false, "x", false},
        {"missing", "missing.pdf", false, "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFEngine::isPasswordProtected(file(c.file)), c.isProtected);
        EXPECT_EQ(PDFEngine::checkPassword(c.password, file(c.file)), c.opens);
    }
}

}  // namespace
}  // namespace quillo::pdf::test
