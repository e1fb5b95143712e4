#pragma once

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

// True when the program is on PATH; tests that need an optional tool skip without it.
bool haveTool(const std::string& name);

// The checked-in fixtures folder (tests/fixtures).
std::filesystem::path fixturesDir();

}  // namespace quillo::test
