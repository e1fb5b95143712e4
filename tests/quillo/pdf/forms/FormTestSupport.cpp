/*
 * Runs qpdf, pdfinfo and pdftotext on a file and turns their output into values that tests can
 * compare. This gives the tests a judgement of written PDFs that does not depend on the library's
 * own reader. acroForm parses qpdf's JSON into a list of fields, which the lookup methods then
 * search by full name.
 */
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include "tests/support/Tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quillo::pdf::test {

namespace {

// qpdf writes strings as "u:<text>" (or "b:<hex>") and names with their "/".
std::string plain(const nlohmann::json& value)
{
    // Null, as passed for an absent key, and other non-strings become empty text. "u:Green" turns
    // into "Green", while a name such as "/Yes" keeps its slash, so expectations must include it.
    if (!value.is_string())
        return {};
    std::string text = value.get<std::string>();
    if (text.rfind("u:", 0) == 0)
        return text.substr(2);
    return text;
}

}  // namespace

std::string qpdfCheck(const std::filesystem::path& file, const std::string& password)
{
    std::vector<std::string> argv { "qpdf", "--check" };
    if (!password.empty())
        argv.push_back("--password=" + password);
    argv.push_back(file.string());
    const auto result = quillo::test::runTool(argv);
    // Success needs both the exit code and the sentence, and is reported as an empty string.
    // Comparing with "" therefore prints the tool's complaint when a test fails.
    if (result.exitCode == 0 && result.output.find("No syntax or stream encoding errors") != std::string::npos)
        return {};
    return result.output.empty() ? "qpdf --check failed" : result.output;
}

AcroForm acroForm(const std::filesystem::path& file, const std::string& password)
{
    std::vector<std::string> argv { "qpdf", "--json", "--json-key=acroform" };
    if (!password.empty())
        argv.push_back("--password=" + password);
    argv.push_back(file.string());
    const auto result = quillo::test::runTool(argv);
    // Throws, because an empty result would look like a file without a form.
    if (result.exitCode != 0)
        throw std::runtime_error("qpdf --json failed: " + result.output);
    const auto json = nlohmann::json::parse(result.output);
    const auto& form = json.at("acroform");
    AcroForm out;
    out.hasForm = form.value("hasacroform", false);
    out.needAppearances = form.value("needappearances", false);
    for (const auto& f : form.at("fields")) {
        AcroForm::Field field;
        field.fullName = plain(f.value("fullname", nlohmann::json()));
        field.fieldType = plain(f.value("fieldtype", nlohmann::json()));
        field.value = plain(f.value("value", nlohmann::json()));
        field.alternativeName = plain(f.value("alternativename", nlohmann::json()));
        // Fields without options may lack this list or hold something other than an array, and
        // then keep an empty one.
        if (f.contains("choices") && f["choices"].is_array())
            for (const auto& choice : f["choices"])
                field.choices.push_back(plain(choice));
        if (f.contains("annotation")) {
            field.appearanceState = plain(f["annotation"].value("appearancestate", nlohmann::json()));
            field.object = plain(f["annotation"].value("object", nlohmann::json()));
        }
        // Pages count from 1 here, so 0 means that no page was given.
        field.page = f.value("pageposfrom1", 0);
        out.fields.push_back(std::move(field));
    }
    return out;
}

// The first entry with the name wins. An unknown name and an empty value both give "", so use
// count to tell them apart.
std::string AcroForm::value(const std::string& name) const
{
    for (const Field& f : fields)
        if (f.fullName == name)
            return f.value;
    return {};
}

std::string AcroForm::appearanceState(const std::string& name) const
{
    for (const Field& f : fields)
        if (f.fullName == name)
            return f.appearanceState;
    return {};
}

std::size_t AcroForm::count(const std::string& name) const
{
    std::size_t n = 0;
    // The comparison adds 1 for each entry of that name, so a field listed several times is
    // counted as often.
    for (const Field& f : fields)
        n += f.fullName == name;
    return n;
}

std::string pdfinfoForm(const std::filesystem::path& file, const std::string& password)
{
    const std::string info = quillo::test::runTool({ "pdfinfo", "-upw", password, file.string() }).output;
    // The leading line break ties the match to the start of a line, so "Form:" inside a title is
    // not taken.
    const auto at = info.find("\nForm:");
    if (at == std::string::npos)
        return "(no Form line in: " + info + ")";
    // Six is the length of the searched text, line break included. The padding is skipped and the
    // rest of the line returned, such as "AcroForm" or "none".
    const auto begin = info.find_first_not_of(' ', at + 6);
    return info.substr(begin, info.find('\n', begin) - begin);
}

// Each part is checked without stopping, so one run shows every coordinate that is off.
void expectNear(const graphics::Rect& got, const graphics::Rect& want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.width, want.width, tolerance);
    EXPECT_NEAR(got.height, want.height, tolerance);
}

std::string pdfText(const std::filesystem::path& file, const std::string& password)
{
    // The layout option keeps text on one line together, so a phrase such as "Full name" can be
    // searched for whole.
    const auto result = quillo::test::runTool({ "pdftotext", "-layout", "-upw", password, file.string(), "-" });
    return result.output;
}

}  // namespace quillo::pdf::test
