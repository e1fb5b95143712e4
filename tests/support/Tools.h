#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::test {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error, interleaved
};

// Runs an outside program (qpdf, pdfinfo, pdftotext, ...) without a shell, so
// that no path or argument is ever interpreted.
ToolResult runTool(const std::vector<std::string>& argv);
// Prints an HTML file to `pdf` with headless Chromium, as a browser's "Save
// as PDF" does without header and footer, in a profile of its own beside
// the PDF (removed afterwards), so that prints side by side never share one.
ToolResult printWithChromium(const std::filesystem::path& html, const std::filesystem::path& pdf);
// Starts a program as runTool does, its standard input from /dev/null and
// its standard output and error into one pipe, whose read end (closed on
// exec) it puts in `output`; its process id, or 0 with no pipe left open
// when it could not be started. The caller reads the pipe to its end and
// waits for the process.
int startWithOutput(const std::vector<std::string>& argv, int& output);

// Starts a long-running program (a private daemon) without a shell, its
// standard input from /dev/null and its output into `log`; its process id,
// or 0 when it could not be started. The caller ends it with stopProcess.
int startProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
// Waits for a child started here to end and returns its wait status, -1 when
// there is no such child. A signal that interrupts the wait (a library's
// SIGCHLD handler, say) does not end it.
int waitForExit(int pid);
// Sends SIGTERM and waits for the process to end; one still running after
// `grace` is killed, so a daemon stuck in its shutdown cannot hang the test.
void stopProcess(int pid, std::chrono::milliseconds grace = std::chrono::seconds(10));

// One page (1-based) of a PDF as pdftotext -layout lays it out: its rows
// with text, each row's words joined by single spaces, the embedding marks
// pdftotext puts around right-to-left text left out.
std::vector<std::string> pdftotextRows(const std::filesystem::path& file, int page = 1);

// Whether a file whose name holds `fileName` is mapped into this process
// (a library or module loaded), read from /proc/self/maps.
bool isMappedHere(const std::string& fileName);

// True when the program is on PATH; tests that need an optional tool skip without it.
bool haveTool(const std::string& name);

// The checked-in fixtures folder (tests/fixtures).
std::filesystem::path fixturesDir();

}  // namespace quillo::test
