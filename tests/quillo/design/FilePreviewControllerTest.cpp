/*
 * Tests which files the preview controller presents itself and which it hands to an outside
 * program. The fixture installs a shell script as that program; it writes the path it was given to
 * a record file, and openedPath reads this back. Signal spies count the changes of the url and the
 * failed openings.
 */
#include "QmlHarness.h"

#include "quillo/design/FilePreviewController.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <filesystem>
#include <fstream>

namespace quillo::design::test {
namespace {

class FilePreviewControllerTest : public quillo::test::HomeTest {
protected:
    void SetUp() override
    {
        ensureApplication();
        // Stands in for the desktop's opener: records the path it was given.
        // The record appears whole or not at all: it is written aside and
        // renamed, so a reader never sees the file before its contents.
        script = home() / "opener.sh";
        record = home() / "opened.txt";
        // The temporary stream closes at the end of the statement, so the script is complete
        // before anything runs it. The quoted "$1" keeps spaces in the path, and printf '%s' adds
        // no newline, so the record equals the path exactly.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << record.string() << ".part\" && mv \""
                              << record.string() << ".part\" \"" << record.string() << "\"\n";
        // The script is started by its path, so it needs the execute permission, which a file made
        // by ofstream does not have.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        controller.setOpener({QString::fromStdString(script.string())});
    }

    QUrl fileUrl(const char* name) { return QUrl::fromLocalFile(QString::fromStdString((home() / name).string())); }

    // Returns an empty string if the record never appears: the stream then fails to open, and the
    // caller's comparison reports it.
    std::string openedPath()
    {
        // The opener runs detached: wait for its record, with a bound well
        // past what a busy machine takes to start a shell.
        const QDeadlineTimer deadline(30'000);
        while (!std::filesystem::exists(record) && !deadline.hasExpired())
            QThread::msleep(10);
        std::ifstream in(record);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path script;
    std::filesystem::path record;
    FilePreviewController controller;
};

TEST_F(FilePreviewControllerTest, PdfsAndImagesArePresentedAndCloseClearsTheUrl)
{
    QSignalSpy changed(&controller, &FilePreviewController::urlChanged);
    // The capital extension still counts as a PDF. The test does not create the files it names, so
    // the kind has to come from the name.
    controller.setUrl(fileUrl("Report.PDF"));
    EXPECT_TRUE(controller.isPresented());
    EXPECT_EQ(controller.kind(), QStringLiteral("pdf"));
    controller.setUrl(fileUrl("photo.jpg"));  // another file while presented
    EXPECT_EQ(controller.kind(), QStringLiteral("image"));
    EXPECT_EQ(controller.url(), fileUrl("photo.jpg"));
    controller.close();
    EXPECT_FALSE(controller.isPresented());
    EXPECT_EQ(controller.kind(), QStringLiteral("none"));
    // One change each for the first file, the second file and the close.
    EXPECT_EQ(changed.count(), 3);
    controller.close();
    EXPECT_EQ(changed.count(), 3) << "no signal without a change";
}

TEST_F(FilePreviewControllerTest, OtherFilesGoToTheDesktopAndNothingStaysPresented)
{
    QSignalSpy changed(&controller, &FilePreviewController::urlChanged);
    // The spaces, the semicolon and the $( ) would be split or expanded if the path were pasted
    // into a shell command line.
    controller.setUrl(fileUrl("letter with spaces; and $(marks).docx"));
    EXPECT_FALSE(controller.isPresented());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(openedPath(), (home() / "letter with spaces; and $(marks).docx").string())
        << "the path reaches the opener as one argument, untouched";
}

TEST_F(FilePreviewControllerTest, WithoutAPdfScreenPdfsGoOutToo)
{
    // Has to come before setUrl, which decides between presenting and handing over; with the
    // default setting a PDF is presented.
    controller.setShowsPdf(false);
    controller.setUrl(fileUrl("report.pdf"));
    EXPECT_FALSE(controller.isPresented());
    EXPECT_EQ(openedPath(), (home() / "report.pdf").string());
}

TEST_F(FilePreviewControllerTest, AFailedHandOverIsReported)
{
    controller.setOpener({QStringLiteral("/nonexistent/opener")});
    QSignalSpy failed(&controller, &FilePreviewController::openFailed);
    controller.setUrl(fileUrl("notes.txt"));
    // No event loop runs in between, so the failure has to be signalled before setUrl returns.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(controller.isPresented());
}

TEST_F(FilePreviewControllerTest, OnlyLocalFilesArePreviewed)
{
    QSignalSpy changed(&controller, &FilePreviewController::urlChanged);
    // The path ends in .pdf, yet the scheme is not a local file, so the url is refused and no
    // change is signalled.
    controller.setUrl(QUrl(QStringLiteral("https://example.com/report.pdf")));
    EXPECT_FALSE(controller.isPresented());
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace
}  // namespace quillo::design::test
