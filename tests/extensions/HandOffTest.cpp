#include "extensions/HandOff.h"

#include "platform/foundation/Files.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/SmallVolume.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

// POSIX leaves this declaration to the program. It is handed to posix_spawn, which is how changes
// made with setenv reach the child.
extern char** environ;

namespace quillo::extensions {
namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;
using test::pdf::makeJPEG;
using test::pdf::makePNG;
using test::pdf::writeBytes;

// Directory order is unspecified, so the names are sorted, by bytes: capitals come before small
// letters, which puts "Shared Document.pdf" ahead of "a.pdf". A missing folder counts as empty,
// since a hand-off that writes nothing may leave no Inbox. Hidden files are listed too, so a
// leftover temporary file fails a comparison.
std::vector<std::string> sortedNamesIn(const Path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Common ground for both levels of tests. The base class is built before the members, so home()
// can already be used in their initializers, and the folder for inputs is made last, in the
// constructor body.
class HandOffTest : public test::HomeTest {
protected:
    HandOffTest() { fs::create_directories(inputs); }

    // The name may contain folders, as in "x/Contract.pdf"; they are created on the way, which
    // lets two inputs share a file name.
    Path input(const std::string& name, const std::string& bytes)
    {
        const Path file = inputs / name;
        fs::create_directories(file.parent_path());
        writeBytes(file, bytes);
        return file;
    }
    Path input(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return input(name, std::string(bytes.begin(), bytes.end()));
    }
    Path pdf(const std::string& name)
    {
        const Path file = inputs / name;
        fs::create_directories(file.parent_path());
        // The page text is the name passed in, so x/Contract.pdf and y/Contract.pdf differ in
        // content as well as in place.
        test::pdf::writeTextPDF(file, std::vector<std::string>{name});
        return file;
    }
    Path inbox() const { return store.appGroupContainerURL() / "Inbox"; }
    // The word must name a known tool, because the lookup is dereferenced unchecked. Links are
    // appended instead of overwritten, so a test can tell one opening from two or none.
    HandOffResult run(const char* word, const std::vector<Path>& files)
    {
        return handOff(*handOffTool(word), files, store, [&](const std::string& url) { opened.push_back(url); });
    }

    const Path inputs = home() / "inputs";
    storage::FileStore store = storage::FileStore::fromEnvironment();
    std::vector<std::string> opened;
};

TEST_F(HandOffTest, WhatIsWrittenForWhatIsHandedOver)
{
    // Used below under the name photo.pdf: the content decides what a file is, so it is treated as
    // a picture and lands in a made document instead of being copied.
    const auto jpeg = makeJPEG(40, 30);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("pdf" makes a real one)
        std::vector<std::string> want;
    } cases[] = {
        {"a text file", {{"notes.txt", "just some words"}}, {}},
        {"a page named .pdf that is no PDF", {{"fake.pdf", "<html>no</html>"}}, {}},
        {"an empty file", {{"empty.pdf", ""}}, {}},
        {"a picture named .pdf is a picture", {{"photo.pdf", std::string(jpeg.begin(), jpeg.end())}},
         {"Shared Document.pdf"}},
        {"a hidden PDF's name loses its dot", {{".secret.pdf", "pdf"}}, {"secret.pdf"}},
        {"two PDFs of one name", {{"x/Contract.pdf", "pdf"}, {"y/Contract.pdf", "pdf"}},
         {"Contract 2.pdf", "Contract.pdf"}},
        {"a PDF and a missing file", {{"Here.pdf", "pdf"}, {"missing.jpg", ""}}, {"Here.pdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an Inbox, inputs or links; names left from the case before
        // would otherwise push new files to "… 2.pdf".
        fs::remove_all(inbox());
        fs::remove_all(inputs);
        opened.clear();
        // The word "pdf" makes a real PDF, missing.jpg is passed on without being created, and any
        // other content is written as given.
        std::vector<Path> handed;
        for (const auto& [name, bytes] : c.files)
            handed.push_back(bytes == "pdf" ? pdf(name) : name == "missing.jpg" ? inputs / name : input(name, bytes));
        run("compress", handed);
        EXPECT_EQ(sortedNamesIn(inbox()), c.want);
        EXPECT_EQ(opened, std::vector<std::string>{"quillo://inbox?action=compress"})
            << "the app opens once, whatever was written";
    }
}

// A picture larger than a page takes is written reduced to fit one (a JPEG
// decodes reduced); a PNG, which cannot, is left out.
TEST_F(HandOffTest, APictureLargerThanAPageIsWrittenReducedToFitIt)
{
    // The file states 20,000 × 1,000 pixels although it was made at 16 × 16. The longer side is
    // brought down to 14,400, a factor of 0.72, and 1,000 × 0.72 gives the 720 expected below.
    const Path wide = input("wide.jpg", test::pdf::withStatedSize(makeJPEG(16, 16), 20'000, 1'000));
    // One side over the limit is enough: 15,000 is more than 14,400 although the picture is just 4
    // pixels high.
    const Path huge = input("huge.png", makePNG(15'000, 4));
    const auto result = run("sign", {wide, huge});
    ASSERT_EQ(result.written, std::vector<Path>{inbox() / "Shared Document.pdf"});
    EXPECT_EQ(result.ignored, std::vector<Path>{huge});

    const std::string made = (inbox() / "Shared Document.pdf").string();
    const auto check = test::runTool({"qpdf", "--check", made});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto info = test::runTool({"pdfinfo", made});
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Page size: +14400 x 720 pts"))) << info.output;
    const auto list = test::runTool({"pdfimages", "-list", made});
    // The image stored in the file has the reduced size as well, so the picture itself was made
    // smaller and not merely scaled on the page.
    EXPECT_TRUE(std::regex_search(list.output, std::regex(R"(\n\s+1\s+0\s+image\s+14400\s+720\s+rgb\s+3\s+8\s+jpeg)")))
        << list.output;
}

TEST_F(HandOffTest, PicturesBecomeOnePageEachAfterThePDFs)
{
    const Path a = pdf("a.pdf");
    const auto rotated = makeJPEG(40, 24, 6);  // stored 40 × 24, upright 24 × 40
    const Path b = input("b.jpg", rotated);
    const Path c = input("c.png", makePNG(30, 20, true));
    const Path d = input("d.jpg", makeJPEG(16, 10));
    // The PDF is handed over second and the broken picture fourth, so this checks both that PDFs
    // are written first and that pictures keep their order around one left out. The broken file
    // has the opening bytes of a JPEG with nothing usable behind them; its length of 8 is four
    // bytes plus " cut".
    const auto result = run("sign", {b, a, c, input("broken.jpg", std::string("\xFF\xD8\xFF\xE0 cut", 8)), d});
    ASSERT_EQ(result.written, (std::vector<Path>{inbox() / "a.pdf", inbox() / "Shared Document.pdf"}));
    EXPECT_EQ(files::readFile(inbox() / "a.pdf"), files::readFile(a)) << "a PDF is copied byte for byte";
    EXPECT_EQ(result.ignored, std::vector<Path>{inputs / "broken.jpg"});

    const std::string made = (inbox() / "Shared Document.pdf").string();
    const auto check = test::runTool({"qpdf", "--check", made});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // With a page range pdfinfo prints a size line for every page in it, which the helper below
    // looks for.
    const auto info = test::runTool({"pdfinfo", "-f", "1", "-l", "3", made});
    // Four pictures were handed over and three pages result, because the broken one adds no blank
    // page.
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
    const auto pageSize = [&](int page, const char* size) {
        return std::regex_search(info.output, std::regex("Page +" + std::to_string(page) + " size: +" + size + " pts"));
    };
    EXPECT_TRUE(pageSize(1, "24 x 40")) << "upright, one point a pixel\n" << info.output;
    EXPECT_TRUE(pageSize(2, "30 x 20")) << info.output;
    EXPECT_TRUE(pageSize(3, "16 x 10")) << info.output;

    // The JPEG is in the file as it came: the same bytes, stored size and all.
    const auto list = test::runTool({"pdfimages", "-list", made});
    // The image is still stored as 40 × 24 while its page measures 24 × 40: the page turns it
    // upright, and the pixels are not encoded again.
    EXPECT_TRUE(std::regex_search(list.output, std::regex(R"(\n\s+1\s+0\s+image\s+40\s+24\s+rgb\s+3\s+8\s+jpeg)")))
        << list.output;
    const Path extracted = home() / "extracted";
    fs::create_directories(extracted);
    // The -j option makes pdfimages write JPEG data as it is stored, so the extracted file can be
    // compared with the input byte for byte.
    ASSERT_EQ(test::runTool({"pdfimages", "-f", "1", "-l", "1", "-j", made, (extracted / "img").string()}).exitCode, 0);
    EXPECT_EQ(files::readFile(extracted / "img-000.jpg"), std::string(rotated.begin(), rotated.end()));
    EXPECT_EQ(sortedNamesIn(inbox()), (std::vector<std::string>{"Shared Document.pdf", "a.pdf"}));
}

// The program itself, started the way the desktop starts it, with a
// stand-in for xdg-open first on the PATH that notes what it was given.
class HandOffProgramTest : public HandOffTest {
protected:
    // The changed PATH is set in this process and inherited by the programs started later. The old
    // value is kept in a member for the destructor to put back, so later tests find the real
    // xdg-open again.
    HandOffProgramTest()
    {
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                        << (home() / "opened").string() << "'\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        path = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    }
    ~HandOffProgramTest() override { ::setenv("PATH", path.c_str(), 1); }

    // Makes the stand-in for xdg-open run `body` instead.
    void openerDoes(const std::string& body)
    {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << body << "\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    // Starts the program and returns without waiting, so several can run side by side; pass the
    // process id to exitCode to collect the result. With errors given, the child's stderr goes
    // into that file, emptied first.
    pid_t start(const std::vector<std::string>& arguments, const Path* errors = nullptr)
    {
        // The program is named by its own path and not searched for, so a changed PATH affects
        // just what the program itself looks up, such as xdg-open. The pointers are taken after
        // the last insertion, since a growing vector would move the strings.
        std::vector<std::string> argv{QUILLO_HANDOFF_EXECUTABLE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (auto& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (errors)
            ::posix_spawn_file_actions_addopen(&actions, 2, errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
        ::posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Waits for the child and reaps it, so it may be called once for a process id. A child ended
    // by a signal gives -1, which no expected code matches.
    static int exitCode(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The links opened so far, once `count` have arrived (xdg-open runs apart).
    std::vector<std::string> openedLinks(std::size_t count) const
    {
        std::vector<std::string> lines;
        // The limit is generous because a loaded machine may start the opener late; a passing test
        // leaves the loop as soon as enough lines are there. After the deadline the lines found so
        // far are returned, and the caller's comparison shows what is missing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // The file is read from the start in each round, so lines from the round before must
            // go or they would be counted twice. A file that does not exist yet reads as no lines.
            lines.clear();
            std::ifstream in(home() / "opened");
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    const Path bin = home() / "bin";
    std::string path;
};

TEST_F(HandOffProgramTest, SignsAPDFAndTwoPictures)
{
    const Path a = pdf("a.pdf");
    const Path b = input("b.jpg", makeJPEG(40, 24, 6));
    const Path c = input("c.png", makePNG(30, 20));
    EXPECT_EQ(exitCode(start({"--action", "sign", a.string(), b.string(), c.string()})), 0);
    EXPECT_EQ(sortedNamesIn(inbox()), (std::vector<std::string>{"Shared Document.pdf", "a.pdf"}));
    EXPECT_EQ(openedLinks(1), std::vector<std::string>{"quillo://inbox?action=sign"});
}

TEST_F(HandOffProgramTest, HandOffsAtOnceKeepEveryFile)
{
    constexpr int kPrograms = 6;
    const Path a = pdf("Same.pdf");
    std::vector<pid_t> programs;
    // The programs are all started before the first is waited for, so that they compete for the
    // same name.
    for (int i = 0; i < kPrograms; ++i)
        programs.push_back(start({"--action", "edit", a.string()}));
    for (const pid_t pid : programs)
        EXPECT_EQ(exitCode(pid), 0);
    std::vector<std::string> want{"Same.pdf"};
    for (int i = 2; i <= kPrograms; ++i)
        want.push_back("Same " + std::to_string(i) + ".pdf");
    // The sort is needed because a space comes before a full stop: "Same 2.pdf" precedes
    // "Same.pdf", though it was added later.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sortedNamesIn(inbox()), want);
    // Comparing the whole content shows that no program took over or cut short the file of
    // another.
    for (const auto& name : want)
        EXPECT_EQ(files::readFile(inbox() / name), files::readFile(a)) << name;
    EXPECT_EQ(openedLinks(kPrograms).size(), std::size_t(kPrograms));
}

// When the app cannot be opened the program says what it wrote and why
// the app did not open, and fails; the files stay in the Inbox. An opener
// still running at the deadline is the app started in its foreground.
TEST_F(HandOffProgramTest, FailsWithAClearMessageWhenTheAppCannotBeOpened)
{
    struct Case {
        const char* name;
        const char* opener;  // the stand-in's body, or null for no xdg-open on the PATH
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"no handler for the scheme", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", 1,
         "could not open quillo://inbox?action=sign: xdg-open could not open the app"},
        {"the app fails at once", "exit 1", 1, "xdg-open could not open the app"},
        {"no xdg-open at all", nullptr, 1, "xdg-open could not be started"},
        {"the app runs in the opener's foreground", "sleep 8", 0, ""},
        {"the running app got the link", "exit 0", 0, ""},
    };
    const Path a = pdf("a.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(inbox());
        const std::string savedPath = std::getenv("PATH");
        if (c.opener)
            openerDoes(c.opener);
        else
            ::setenv("PATH", home().c_str(), 1);
        const Path errors = home() / "errors.txt";
        const int code = exitCode(start({"--action", "sign", a.string()}, &errors));
        ::setenv("PATH", savedPath.c_str(), 1);
        EXPECT_EQ(code, c.exitCode);
        const std::string said = files::readFile(errors);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (c.exitCode != 0) {
            // The message must name the file that arrived even though the program failed, so that
            // the user knows the hand-over itself worked.
            EXPECT_NE(said.find("wrote " + (inbox() / "a.pdf").string() + " to the Inbox"), std::string::npos) << said;
        }
        EXPECT_EQ(sortedNamesIn(inbox()), std::vector<std::string>{"a.pdf"});
    }
}

TEST_F(HandOffProgramTest, AnUnknownToolWordIsAUsageError)
{
    const Path a = pdf("a.pdf");
    // Tool words are matched exactly: a capital letter, an empty word or text added after a valid
    // word is refused. Code 2 keeps wrong usage apart from 1, the code for an app that did not
    // open.
    for (const char* word : {"import", "Sign", "", "sign;rm"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(exitCode(start({"--action", word, a.string()})), 2);
    }
    EXPECT_EQ(exitCode(start({a.string()})), 2);
    EXPECT_TRUE(sortedNamesIn(inbox()).empty());
}

// A hand-over onto a nearly full disk: the files arrive whole, or the
// program says why they did not, exits non-zero and sends the app to look
// for nothing.
TEST_F(HandOffProgramTest, OnAFullDiskEveryFileArrivesWholeOrTheFailureIsReported)
{
    test::SmallVolume volume(16u << 20);
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    const std::string home = std::getenv("QUILLO_HOME");
    ::setenv("QUILLO_HOME", (volume.path() / "home").c_str(), 1);
    // Made after QUILLO_HOME was moved, so it points into the small volume; the store member of
    // the fixture still refers to the earlier home.
    const storage::FileStore small = storage::FileStore::fromEnvironment();
    const Path smallInbox = InboxWriter::inboxDirectory(small);

    const Path scan = inputs / "Scan.pdf";
    test::pdf::writeNoisePDF(scan, 3, 200);
    const Path photo = input("photo.jpg", makeJPEG(600, 400));
    // From no room at all up to 2 MiB. The two ends have fixed outcomes, checked below; in between
    // either outcome is accepted as long as it is reported truthfully.
    const std::uint64_t levels[] = {0, 32 * 1024, 64 * 1024, 400 * 1024, 2u << 20};
    for (const std::uint64_t level : levels) {
        for (const Path& file : {scan, photo}) {
            SCOPED_TRACE(file.filename().string() + " with " + std::to_string(level) + " bytes free");
            // The free space is set anew for each file, because the round before has used and
            // released some of it.
            volume.leaveFree(level);
            const auto before = test::fileDigests(smallInbox);

            opened.clear();
            const HandOffResult result =
                handOff(*handOffTool("sign"), std::vector<Path>{file}, small,
                        [&](const std::string& url) { opened.push_back(url); });
            // The same hand-over again, now through the program. It finds whatever space the first
            // one left, so after a success at a middle level its result is open and is not
            // checked; after a failure it has to fail too.
            const auto program = test::runTool({QUILLO_HANDOFF_EXECUTABLE, "--action", "sign", file.string()});
            if (result.written.empty()) {
                ASSERT_EQ(result.failed.size(), 1u);
                EXPECT_NE(result.failed[0].reason.find("No space left on device"), std::string::npos)
                    << result.failed[0].reason;
                EXPECT_TRUE(opened.empty()) << "the app is not opened on a file that never arrived";
                EXPECT_NE(program.exitCode, 0);
                EXPECT_NE(program.output.find("No space left on device"), std::string::npos) << program.output;
                // Neither failed attempt may leave anything behind, not even a partial or hidden
                // file, nor change a file that was there.
                EXPECT_EQ(test::fileDigests(smallInbox), before);
            } else {
                EXPECT_TRUE(result.failed.empty());
                EXPECT_EQ(opened, std::vector<std::string>{"quillo://inbox?action=sign"});
                for (const Path& written : result.written)
                    EXPECT_EQ(test::runTool({"qpdf", "--check", written.string()}).exitCode, 0) << written;
            }
            if (level == 0) {
                EXPECT_TRUE(result.written.empty());
            }
            if (level == 2u << 20) {
                EXPECT_EQ(result.written.size(), 1u);
                EXPECT_EQ(program.exitCode, 0) << program.output;
            }
            // Emptying the Inbox gives the space back, so that the next level can be set and names
            // start afresh.
            for (const auto& entry : fs::directory_iterator(smallInbox))
                fs::remove(entry.path());
        }
    }
    ::setenv("QUILLO_HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace quillo::extensions
