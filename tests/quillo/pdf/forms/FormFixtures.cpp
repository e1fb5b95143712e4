/*
 * Builds small PDF files as text, object by object, and writes them to disk for tests. The
 * functions that make bytes return a whole file, and the write functions put such bytes at a path;
 * the encrypted variant writes a clear copy first and lets qpdf make the file from it. Tests look
 * objects up by the numbers used here, so these must stay as they are.
 */
#include "tests/quillo/pdf/forms/FormFixtures.h"

#include "tests/support/Tools.h"

#include <fstream>
#include <stdexcept>

namespace quillo::pdf::test {

namespace {

// /Length counts the content alone, without the line break added before endstream: 0 g 2 2 8 8 re
// f gives 16.
std::string stream(const std::string& dictionary, const std::string& content)
{
    return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

}  // namespace

std::string sampleFormBytes(int rotation, std::string_view colourOptions)
{
    // Each label starts at x = 30, level with its field at x = 100, such as Full name at 706
    // beside the field from 700 to 720. The other fields have no printed label.
    const std::string labels = "BT /F1 11 Tf 30 706 Td (Full name) Tj ET\n"
                               "BT /F1 11 Tf 30 662 Td (I agree) Tj ET\n"
                               "BT /F1 11 Tf 30 622 Td (Size) Tj ET\n";
    const std::string appearance = "/Type /XObject /Subtype /Form /BBox [ 0 0 12 12 ]";
    // /Rotate is left out for 0. /Annots lists widgets alone; the parent fields 11 and 16 have no
    // rectangle and are reached through /Parent and the form's /Fields.
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] "
        + (rotation ? "/Rotate " + std::to_string(rotation) + " " : std::string())
        + "/Resources << /Font << /F1 20 0 R >> >> /Contents 21 0 R "
          "/Annots [ 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 9 0 R 12 0 R 13 0 R 14 0 R 15 0 R ] >>";
    PdfBuilder b;
    // Fields 11 and 16 have several widgets, three buttons and two text boxes, while the others
    // are field and widget in one object. The buttons share the drawings 31 and 32 and differ in
    // the name of their on state. Objects 9, 14 and 15 have no appearance. The numbers 17 to 19
    // and 22 to 29 are free.
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, page)
        .object(4, "<< /Fields [ 5 0 R 6 0 R 11 0 R 9 0 R 16 0 R 14 0 R 15 0 R ] /DA (/Helv 0 Tf 0 g) "
                   "/DR << /Font << /Helv 20 0 R >> >> >>")
        .object(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [ 100 700 300 720 ] /F 4 /P 3 0 R "
                   "/DA (/Helv 0 Tf 0 g) /V (old) /AP << /N 30 0 R >> >>")
        .object(6, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /Rect [ 100 660 112 672 ] /F 4 /P 3 0 R "
                   "/V /Off /AS /Off /AP << /N << /Yes 31 0 R /Off 32 0 R >> >> >>")
        .object(7, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [ 100 620 112 632 ] /F 4 /P 3 0 R "
                   "/AS /Off /AP << /N << /S 31 0 R /Off 32 0 R >> >> >>")
        .object(8, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [ 130 620 142 632 ] /F 4 /P 3 0 R "
                   "/AS /Off /AP << /N << /M 31 0 R /Off 32 0 R >> >> >>")
        .object(9, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (colour) /Opt [ " + std::string(colourOptions)
                       + " ] /Rect [ 100 580 200 596 ] /F 4 /P 3 0 R /DA (/Helv 0 Tf 0 g) >>")
        .object(10, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [ 160 620 172 632 ] /F 4 /P 3 0 R "
                    "/AS /Off /AP << /N << /L 31 0 R /Off 32 0 R >> >> >>")
        .object(11, "<< /FT /Btn /T (size) /Ff 49152 /V /Off /Kids [ 7 0 R 8 0 R 10 0 R ] >>")
        .object(12, "<< /Type /Annot /Subtype /Widget /Parent 16 0 R /Rect [ 100 540 250 556 ] /F 4 /P 3 0 R "
                    "/AP << /N 30 0 R >> >>")
        .object(13, "<< /Type /Annot /Subtype /Widget /Parent 16 0 R /Rect [ 300 540 450 556 ] /F 4 /P 3 0 R "
                    "/AP << /N 30 0 R >> >>")
        .object(14, "<< /Type /Annot /Subtype /Widget /FT /Tx /T <FEFF06270644062706330645> /Rect [ 300 700 500 720 ] "
                    "/F 4 /P 3 0 R /DA (/Helv 0 Tf 0 g) >>")
        .object(15, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (subscribe) /Rect [ 100 400 112 412 ] /F 4 /P 3 0 R >>")
        .object(16, "<< /FT /Tx /T (city) /DA (/Helv 0 Tf 0 g) /Kids [ 12 0 R 13 0 R ] >>")
        .object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        .object(21, stream("", labels))
        .object(30, stream("/Type /XObject /Subtype /Form /BBox [ 0 0 200 20 ]", "0 0 1 rg 0 0 200 20 re f"))
        .object(31, stream(appearance, "0 g 2 2 8 8 re f"))
        .object(32, stream(appearance, ""));
    return b.build("/Root 1 0 R /ID [ <00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF> ]");
}

std::filesystem::path writeSampleForm(const std::filesystem::path& file, int rotation)
{
    writeFile(file, sampleFormBytes(rotation));
    return file;
}

std::string sharedAnnotationsBytes()
{
    // Both pages point at the same /Annots array, object 5, so a change made to it for one page
    // shows on the other. There is no /AcroForm.
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Annots 5 0 R >>")
        .object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Annots 5 0 R >>")
        .object(5, "[ 6 0 R ]")
        .object(6, "<< /Type /Annot /Subtype /Link /Rect [ 10 10 50 30 ] /Border [ 0 0 0 ] >>");
    return b.build("/Root 1 0 R");
}

std::filesystem::path writeEncryptedSampleForm(const std::filesystem::path& file)
{
    const std::filesystem::path clear = file.string() + ".clear.pdf";
    writeSampleForm(clear);
    const auto result = quillo::test::runTool(
        { "qpdf", "--encrypt", "user", "owner", "256", "--", clear.string(), file.string() });
    // The clear copy is removed after this check, so it stays on disk when qpdf fails.
    if (result.exitCode != 0)
        throw std::runtime_error("qpdf --encrypt failed: " + result.output);
    std::filesystem::remove(clear);
    return file;
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    // Binary mode keeps line breaks as they are; a changed byte count would shift the offsets that
    // a PDF's cross-reference table holds.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace quillo::pdf::test
