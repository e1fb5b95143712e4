/*
 * Writes PDF files from parts held in call order, noting each object's offset as its bytes are
 * added and making the cross-reference table from those notes. Repeated and unused object numbers
 * are allowed, so tests can replace objects or leave gaps. Beside it stand two helpers around the
 * qpdf program: one compares the offsets it reports with the file's bytes, the other saves a file
 * anew and keeps a record of the requests.
 */
#include "tests/quillo/pdf/objects/PdfBuilder.h"

#include "platform/foundation/Files.h"
#include "tests/support/Tools.h"

#include <map>
#include <sstream>

namespace quillo::pdf::test {

PdfBuilder& PdfBuilder::object(std::int64_t number, std::string body, std::int64_t generation)
{
    m_parts.push_back({ number, generation, std::move(body) });
    return *this;
}

PdfBuilder& PdfBuilder::raw(std::string bytes)
{
    // Number 0 marks raw bytes in `build`, so these get neither an "obj" frame nor an entry in the
    // table.
    m_parts.push_back({ 0, 0, std::move(bytes) });
    return *this;
}

std::string PdfBuilder::build(const std::string& trailer) const
{
    // The four bytes above 127 are the customary sign that the file is binary.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<std::int64_t, std::pair<std::size_t, std::int64_t>> offsets;
    for (const Part& part : m_parts) {
        if (part.number == 0) {
            out += part.text;
            continue;
        }
        // Noted before the header is added, so the offset points at "n g obj". For a number given
        // twice the later object wins, though both stay in the file.
        offsets[part.number] = { out.size(), part.generation };
        out += std::to_string(part.number) + " " + std::to_string(part.generation) + " obj\n" + part.text + "\nendobj\n";
    }
    // One more than the highest number: objects 1, 2 and 9 give 10, and 3 to 8 become free
    // entries. With no objects just entry 0 is left.
    const std::int64_t size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (std::int64_t n = 1; n < size; ++n) {
        // An entry must be exactly 20 bytes, as readers find it by multiplying; the blank before
        // the line end makes up the count.
        char entry[32];
        const auto it = offsets.find(n);
        if (it == offsets.end())
            std::snprintf(entry, sizeof entry, "%010d %05d f \n", 0, 0);
        else
            std::snprintf(entry, sizeof entry, "%010zu %05lld n \n", it->second.first, static_cast<long long>(it->second.second));
        out += entry;
    }
    const std::string sizeEntry = trailer.find("/Size") == std::string::npos ? "/Size " + std::to_string(size) + " " : "";
    out += "trailer\n<< " + sizeEntry + trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

PdfBuilder PdfBuilder::basic()
{
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>");
    return b;
}

std::string checkXrefOffsets(const std::filesystem::path& file, const std::string& password)
{
    std::vector<std::string> argv { "qpdf", "--show-xref" };
    if (!password.empty())
        argv.push_back("--password=" + password);
    argv.push_back(file.string());
    const auto result = quillo::test::runTool(argv);
    if (result.exitCode != 0)
        return "qpdf --show-xref failed: " + result.output;
    const std::string bytes = foundation::files::readFile(file);
    std::string problems;
    std::istringstream lines(result.output);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        // "12/0: uncompressed; offset = 1234"
        long long number = 0, generation = 0, offset = 0;
        // Objects inside object streams have no offset of their own and do not match the pattern.
        if (std::sscanf(line.c_str(), "%lld/%lld: uncompressed; offset = %lld", &number, &generation, &offset) != 3)
            continue;
        const std::string header = std::to_string(number) + " " + std::to_string(generation) + " obj";
        if (bytes.compare(static_cast<std::size_t>(offset), header.size(), header) != 0)
            problems += "offset " + std::to_string(offset) + " is not \"" + header + "\"\n";
        ++checked;
    }
    // Without this, a listing that could not be parsed would look like a file without problems.
    if (checked == 0)
        problems += "no uncompressed objects listed: " + result.output;
    return problems;
}

bool QpdfToolResaver::resave(const ResaveRequest& request)
{
    // Recorded before qpdf runs, so failed attempts are listed too.
    requests.push_back(request);
    std::vector<std::string> argv { "qpdf", "--object-streams=disable" };
    if (request.password)
        argv.push_back("--password=" + *request.password);
    // With `protectionOf` the output takes over that file's encryption, and the one password opens
    // both files; otherwise the output is unprotected.
    if (request.protectionOf) {
        argv.push_back("--copy-encryption=" + request.protectionOf->string());
        if (request.password)
            argv.push_back("--encryption-file-password=" + *request.password);
    } else {
        argv.push_back("--decrypt");
    }
    argv.push_back(request.input.string());
    argv.push_back(request.output.string());
    const auto result = quillo::test::runTool(argv);
    return result.exitCode == 0 || result.exitCode == 3;  // 3: written, with warnings
}

}  // namespace quillo::pdf::test
