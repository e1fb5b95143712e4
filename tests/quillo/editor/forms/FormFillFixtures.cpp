/*
 * Builds the PDF forms that the form-filling tests read, and looks for ink in the pictures
 * rendered from them. Two forms are assembled object by object from small string helpers and
 * returned as bytes; a third starts from a ready-made PDF and gets its signature field from the
 * engine. The locking helper and the ink check run outside programs and throw when one of them
 * fails, so a broken tool ends the test instead of passing for a result.
 */
#include "tests/quillo/editor/forms/FormFillFixtures.h"

#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Spawn.h"

#include <algorithm>
#include <fstream>
#include <cstdio>
#include <stdexcept>

namespace quillo::forms::test {

namespace {

// /Length counts the content alone; the line breaks that set it off from the stream keywords are
// not part of it. An empty `dictionary` is fine, as for page contents.
std::string stream(const std::string& dictionary, const std::string& content)
{
    return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// `page` is the object number of the page, not its index: 3 is the first page of both forms, 23
// the second page of the crafted one. It has to agree with the /Annots array that lists the
// widget.
std::string widget(const std::string& rect, const std::string& rest, int page = 3)
{
    return "<< /Type /Annot /Subtype /Widget /Rect [ " + rect + " ] /F 4 /P " + std::to_string(page) + " 0 R " + rest +
           " >>";
}

// The name beside /Off is the box's on-state, which /AS and /V must spell the same way. The boxes
// share drawings 31 and 32, so a form using this has to define both objects.
std::string onOff(const std::string& on) { return "/AP << /N << /" + on + " 31 0 R /Off 32 0 R >> >>"; }

const std::string kText = "/FT /Tx /DA (/Helv 0 Tf 0 g)";

}  // namespace

std::string craftedFormBytes(int nameMaxLength)
{
    // Zero or less leaves the entry out altogether, which is not the same as a limit of 0.
    const std::string limit = nameMaxLength > 0 ? " /MaxLen " + std::to_string(nameMaxLength) : std::string();
    const std::string labels = "BT /F1 11 Tf 30 706 Td (Full name) Tj ET\n"
                               "BT /F1 11 Tf 30 600 Td (Notes) Tj ET\n"
                               "BT /F1 11 Tf 30 532 Td (I agree) Tj ET\n";
    const std::string appearance = "/Type /XObject /Subtype /Form /BBox [ 0 0 12 12 ]";
    quillo::pdf::test::PdfBuilder b;
    // Objects 5 and 6 are separate fields that both say /T (name), whereas 9 to 11 have no /T and
    // inherit name, type and value from their parent 12; 16 and 17 do the same under 18. So
    // /Fields lists the parents and /Annots the widgets. /Ff is a sum of flags: 4098 is 4096 for
    // multi-line plus 2 for required.
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R 23 0 R ] /Count 2 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Resources << /Font << /F1 20 0 R >> >> "
                   "/Contents 21 0 R /Annots [ 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 13 0 R 14 0 R 15 0 R ] >>")
        .object(4, "<< /Fields [ 5 0 R 6 0 R 7 0 R 8 0 R 12 0 R 13 0 R 14 0 R 15 0 R 18 0 R 19 0 R ] "
                   "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 20 0 R >> >> >>")
        .object(5, widget("100 700 300 720", kText + " /T (name) /Ff 2" + limit + " /V (Ada) /AP << /N 30 0 R >>"))
        .object(6, widget("100 660 300 680", kText + " /T (name)"))
        .object(7, widget("100 560 400 640", kText + " /T (notes) /Ff 4098"))
        .object(8, widget("100 530 112 542", "/FT /Btn /T (agree) /V /Off /AS /Off " + onOff("Yes")))
        .object(9, widget("100 500 112 512", "/Parent 12 0 R /AS /Email " + onOff("Email")))
        .object(10, widget("160 500 172 512", "/Parent 12 0 R /AS /Off " + onOff("Phone")))
        .object(11, widget("220 500 232 512", "/Parent 12 0 R /AS /Off " + onOff("Post")))
        .object(12, "<< /FT /Btn /T (contact) /Ff 49152 /V /Email /Kids [ 9 0 R 10 0 R 11 0 R ] >>")
        .object(13, widget("100 470 200 486", kText + " /T (ref) /Ff 1 /V (R-1)"))
        .object(14, widget("300 470 360 486", "/FT /Btn /T (print) /Ff 65536"))
        .object(15, widget("100 440 200 456",
                           "/FT /Ch /Ff 131072 /T (colour) /Opt [ (Red) (Green) (Blue) ] /DA (/Helv 0 Tf 0 g)"))
        .object(16, widget("100 700 112 712", "/Parent 18 0 R /AS /Off " + onOff("Cat"), 23))
        .object(17, widget("160 700 172 712", "/Parent 18 0 R /AS /Dog " + onOff("Dog"), 23))
        .object(18, "<< /FT /Btn /T (pet) /V /Dog /Kids [ 16 0 R 17 0 R ] >>")
        .object(19, widget("100 600 300 650", "/FT /Sig /T (sign)", 23))
        .object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        .object(21, stream("", labels))
        .object(22, stream("", "BT /F1 11 Tf 30 706 Td (Pets) Tj ET\n"))
        .object(23, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Resources << /Font << /F1 20 0 R >> >> "
                    "/Contents 22 0 R /Annots [ 16 0 R 17 0 R 19 0 R ] >>")
        .object(30, stream("/Type /XObject /Subtype /Form /BBox [ 0 0 200 20 ]", "0 0 1 rg 0 0 200 20 re f"))
        .object(31, stream(appearance, "0 g 2 2 8 8 re f"))
        .object(32, stream(appearance, ""));
    return b.build("/Root 1 0 R /ID [ <00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF> ]");
}

std::string readOnlyFormBytes()
{
    // Flag 1 makes the text read-only and 65536 makes the button a push button, so the form has
    // fields but no question to answer.
    quillo::pdf::test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Annots [ 5 0 R 6 0 R ] >>")
        .object(4, "<< /Fields [ 5 0 R 6 0 R ] /DA (/Helv 0 Tf 0 g) >>")
        .object(5, widget("100 700 300 720", kText + " /T (ref) /Ff 1 /V (R-1)"))
        .object(6, widget("100 660 160 680", "/FT /Btn /T (print) /Ff 65536"));
    return b.build("/Root 1 0 R");
}

void writeLocked(const std::string& bytes, const std::filesystem::path& destination)
{
    const std::filesystem::path clear = destination.string() + ".clear";
    {
        // The inner block closes the stream, so the bytes have reached the file before qpdf opens
        // it.
        std::ofstream out(clear, std::ios::binary);
        out << bytes;
    }
    const auto result = quillo::test::runTool(
        {"qpdf", "--encrypt", "user", "owner", "256", "--", clear.string(), destination.string()});
    // Removed before the exit code is looked at, so a failed run leaves no unlocked copy beside
    // the destination.
    std::filesystem::remove(clear);
    if (result.exitCode != 0)
        throw std::runtime_error("qpdf --encrypt failed: " + result.output);
}

std::filesystem::path writeWriterForm(pdf::PDFEngine& engine, const std::filesystem::path& destination)
{
    pdf::FormFieldStyle signature(pdf::FormFieldStyle::Shape::signature, 1, false);
    signature.name = "signature";
    signature.label = "Signature";
    // Beside the "Signature" line of the page, where the form leaves room.
    const pdf::PlacedFormField field{0, {0.333, 0.37, 0.3, 0.05}, signature};
    const auto made = concurrency::syncWait(
        engine.addFormFields({field}, QUILLO_WRITER_FORM_PDF, std::nullopt, "writer-form"));
    std::filesystem::create_directories(destination.parent_path());
    // A rename moves the file without copying it, so both paths must lie on one file system; the
    // target folder has to exist first.
    std::filesystem::rename(made, destination);
    return destination;
}

bool hasInk(const std::filesystem::path& png, double x, double y, double width, double height)
{
    const auto size = quillo::test::runTool({"identify", "-format", "%w %h", png.string()});
    int w = 0;
    int h = 0;
    if (size.exitCode != 0 || std::sscanf(size.output.c_str(), "%d %d", &w, &h) != 2)
        throw std::runtime_error("identify failed: " + size.output);
    // Clear of a one-pixel border, without losing text set close to it.
    const int left = static_cast<int>(x * w);
    const int top = static_cast<int>(y * h);
    const int boxWidth = std::max(1, static_cast<int>(width * w));
    const int boxHeight = std::max(1, static_cast<int>(height * h));
    // A side of 12 pixels gives an inset of 3 and a crop of 6, a side of 8 gives 2 and 4. Below 4
    // pixels the inset is 0, so a tiny box is looked at whole.
    const int insetX = std::clamp(boxWidth / 4, 0, 3);
    const int insetY = std::clamp(boxHeight / 4, 0, 3);
    const std::string geometry = std::to_string(std::max(1, boxWidth - 2 * insetX)) + "x" +
                                 std::to_string(std::max(1, boxHeight - 2 * insetY)) + "+" +
                                 std::to_string(left + insetX) + "+" + std::to_string(top + insetY);
    const auto result = quillo::test::runTool({"convert", png.string(), "-crop", geometry, "+repage", "-colorspace",
                                               "Gray", "-format", "%[fx:minima]", "info:"});
    if (result.exitCode != 0)
        throw std::runtime_error("convert failed: " + result.output);
    // The minimum runs from 0 for black to 1 for white, so a single dark pixel in the crop is
    // enough.
    return std::stod(result.output) < 0.5;
}

}  // namespace quillo::forms::test
