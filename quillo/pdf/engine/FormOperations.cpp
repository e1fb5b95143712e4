// Reading, filling, flattening and adding form fields.

#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/forms/PDFFormField.h"

#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/TextHelpers.h"
#include "quillo/pdf/forms/FormAppearances.h"
#include "quillo/pdf/forms/FormFlattening.h"
#include "quillo/pdf/forms/PDFFormFieldWriter.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/pdf/forms/PlatformResaver.h"
#include "quillo/pdf/objects/PDFFormWriter.h"

#include <cerrno>
#include <limits>
#include <map>
#include <set>
#include <system_error>

namespace quillo::pdf {

namespace {

// Files in the workspace's usual shape (cross-reference streams, encryption)
// go through the re-saver; an encrypted one is only ever changed under its
// own protection.
UpdateOptions updateOptions(const std::optional<std::string>& password)
{
    return {&PlatformResaver::shared(), password};
}

using foundation::files::isOutOfSpace;

// A form operation that met a full disk (or quota) in any of its writes
// fails with the engine's write failure, whose texts tell the user that the
// device is out of room and not that the document is at fault; any other
// failure passes as it is.
[[noreturn]] void rethrowForTheUser(std::exception_ptr failure, const std::filesystem::path& file)
{
    bool outOfSpace = false;
    try {
        std::rethrow_exception(failure);
    } catch (const foundation::files::FileError& error) {
        outOfSpace = isOutOfSpace(error.code());
    } catch (const std::system_error& error) {
        outOfSpace = isOutOfSpace(error.code());
    } catch (...) {
    }
    if (outOfSpace)
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    std::rethrow_exception(failure);
}

// Whether some text or button answer names one of the form's fields, or
// there are none: answers that reach no field would be reported as saved
// while the file shows none of them.
bool answersReachAField(const FormFilling& filling)
{
    if (filling.text.empty() && filling.buttons.empty())
        return true;
    for (const PDFFormField& field : filling.fields) {
        if (filling.text.count(field.name))
            return true;
        for (const auto& button : filling.buttons)
            if (button.fieldName == field.name)
                return true;
    }
    return false;
}

}  // namespace

// Every reader shows a field's value only when its widget carries an
// appearance that draws it: one is drawn for each text and choice widget.
void PDFEngine::drawFormAppearances(const std::filesystem::path& file, const std::optional<std::string>& password,
                                    const std::string& outputName) const
{
    FormAppearances::draw(file, temporaryURL(outputName + " appearances", "pdf"), updateOptions(password));
}

// --- values ---

std::vector<FormFlattenRenderer::Answer> FormFilling::answers(std::int64_t pageIndex) const
{
    std::map<std::string, std::optional<std::string>> states;
    for (const auto& update : buttons)
        states.emplace(update.fieldName, update.state);  // the first for a name stays

    std::vector<FormFlattenRenderer::Answer> out;
    for (const PDFFormField& field : fields) {
        if (field.pageIndex != pageIndex)
            continue;
        const auto state = states.find(field.name);
        switch (field.kind) {
        case PDFFormField::Kind::checkbox:
        case PDFFormField::Kind::radio:
            if (state != states.end() && state->second && *state->second == field.onState)
                out.push_back({field, *state->second, std::nullopt});
            break;
        case PDFFormField::Kind::signature:
            if (const auto image = signatures.find(field.id); image != signatures.end())
                out.push_back({field, std::string(), image->second});
            break;
        case PDFFormField::Kind::button:
            break;
        case PDFFormField::Kind::text:
        case PDFFormField::Kind::multilineText:
        case PDFFormField::Kind::dropdown:
        case PDFFormField::Kind::list: {
            const auto answer = text.find(field.name);
            const std::string& value = answer != text.end() ? answer->second : field.value;
            if (nilIfBlank(value))
                out.push_back({field, value, std::nullopt});
            break;
        }
        }
    }
    return out;
}

FormWidgetSpec::Kind widgetKind(const FormFieldStyle& style)
{
    using Shape = FormFieldStyle::Shape;
    switch (style.shape) {
    case Shape::text:
        return FormWidgetSpec::Text {false, style.maxLength, false};
    case Shape::multiline:
        return FormWidgetSpec::Text {true, style.maxLength, false};
    case Shape::checkbox:
        return FormWidgetSpec::Checkbox {style.defaultValue == "Yes"};
    case Shape::radio: {
        std::string exportValue = style.exportValue.empty() ? "Option" : style.exportValue;
        const bool selected = style.defaultValue == exportValue;
        return FormWidgetSpec::Radio {std::move(exportValue), selected};
    }
    case Shape::dropdown:
        return FormWidgetSpec::Choice {style.options, false, false};
    case Shape::date:
        return FormWidgetSpec::Text {false, style.maxLength.value_or(10), false};
    case Shape::signature:
        return FormWidgetSpec::Signature {};
    }
    return FormWidgetSpec::Text {};
}

FormWidgetSpec PlacedFormField::widgetSpec(const graphics::Rect& pageRect) const
{
    FormWidgetSpec spec;
    spec.name = style.name;
    spec.label = style.label;
    spec.pageIndex = pageIndex;
    spec.rect = pageRect;
    spec.kind = widgetKind(style);
    spec.value = style.defaultValue;
    spec.required = style.required;
    spec.readOnly = false;
    spec.fontSize = style.fontSize;
    spec.alignment = style.isRTL ? 2 : 0;
    spec.drawsBox = style.drawsBox;
    return spec;
}

// --- reading ---

std::vector<PDFFormField> PDFEngine::formFields(const std::filesystem::path& file,
                                                const std::optional<std::string>& password)
{
    return PDFFormReader::fields(*openDocument(file, password));
}

bool PDFEngine::hasFormFields(const std::filesystem::path& file, const std::optional<std::string>& password)
{
    try {
        return PDFFormReader::hasFields(*openDocument(file, password));
    } catch (const PDFEngineFailure&) {
        return false;
    }
}

// --- filling and flattening ---

Task<std::filesystem::path> PDFEngine::fillForm(std::filesystem::path file, FormFilling filling,
                                                std::optional<std::string> password, bool flatten,
                                                std::string outputName)
{
    co_await concurrency::on(m_executor);
    std::exception_ptr failure;
    try {
        if (flatten || !filling.signatures.empty()) {
            // Nothing of the form is left once it is flat, so the answers are
            // not written into its fields first: they are drawn from `filling`
            // straight into the pages.
            if (!answersReachAField(filling))
                throw PDFFormWriter::Failure::unsupportedLayout();
            co_return co_await flattenForm(file, std::move(filling), password, outputName);
        }
        const auto work = temporaryURL(outputName + "-filling", "pdf");
        files::removeIfPresent(work);
        files::copy(file, work);
        // The answers go into the copy's objects directly. An encrypted copy is
        // re-saved in the clear in a private folder, changed there and protected
        // again, never appended to in the clear: that is what the password is for.
        PDFFormFiller::apply(filling.text, filling.buttons, work, updateOptions(password));

        const auto final = temporaryURL(outputName, "pdf");
        files::removeIfPresent(final);
        drawFormAppearances(work, password, outputName);
        files::move(work, final);
        stampMetadata(final, std::nullopt, password);
        co_return final;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowForTheUser(failure, file);
}

Task<std::filesystem::path> PDFEngine::flattenForm(std::filesystem::path file, FormFilling filling,
                                                   std::optional<std::string> password, std::string outputName)
{
    co_await concurrency::on(m_executor);
    std::set<std::int64_t> fieldPages;
    for (const PDFFormField& field : filling.fields)
        fieldPages.insert(field.pageIndex);
    std::map<int, std::vector<FormFlattenRenderer::Answer>> answers;
    for (const std::int64_t page : fieldPages)
        if (page >= 0 && page <= std::numeric_limits<int>::max())
            if (auto onPage = filling.answers(page); !onPage.empty())
                answers.emplace(static_cast<int>(page), std::move(onPage));
    // The answers are drawn over the pages' own content and the fields go;
    // everything else in the file stays as it is.
    // A working copy, synced by none of the steps here: the one that keeps
    // it (the library's import) flushes it to disk once, whole.
    const auto flat = temporaryURL(outputName, "pdf");
    files::copy(file, flat, foundation::files::Durability::deferred);
    try {
        UpdateOptions options = updateOptions(password);
        options.synced = false;
        FormFlattening::flatten(flat, answers, temporaryURL(outputName + " answers", "pdf"), options);
    } catch (...) {
        files::removeIfPresent(flat);
        throw;
    }
    stampMetadata(flat, std::nullopt, password, false);
    co_return flat;
}

// --- new fields ---

Task<std::filesystem::path> PDFEngine::addFormFields(std::vector<PlacedFormField> fields, std::filesystem::path file,
                                                     std::optional<std::string> password, std::string outputName)
{
    co_await concurrency::on(m_executor);
    if (fields.empty())
        throw PDFEngineFailure::noInputProvided();
    const auto document = openDocument(file, password);
    std::vector<FormWidgetSpec> specs;
    for (const PlacedFormField& field : fields) {
        if (field.pageIndex < 0 || field.pageIndex > std::numeric_limits<int>::max())
            continue;
        const auto page = document->page(static_cast<int>(field.pageIndex));
        if (!page)
            continue;
        specs.push_back(field.widgetSpec(PDFGeometry::pageRect(field.frame, *page)));
    }
    if (specs.empty())
        throw PDFEngineFailure::noInputProvided();

    const auto output = temporaryURL(outputName, "pdf");
    std::exception_ptr failure;
    try {
        files::removeIfPresent(output);
        write(*document, output, {}, password);
        // The copy keeps the source's protection and is changed under it.
        PDFFormWriter::write(specs, output, updateOptions(password));
        drawFormAppearances(output, password, outputName);
        co_return output;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowForTheUser(failure, file);
}

}  // namespace quillo::pdf

std::size_t std::hash<quillo::pdf::PlacedFormField>::operator()(const quillo::pdf::PlacedFormField& field) const noexcept
{
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::int64_t> {}(field.pageIndex));
    const auto& f = field.frame;
    const quillo::graphics::Rect standard = quillo::graphics::Rect {f.x, f.y, f.width, f.height}.standardized();
    for (double v : {standard.x, standard.y, standard.width, standard.height})
        mix(std::hash<double> {}(v == 0 ? 0.0 : v));
    mix(std::hash<quillo::pdf::FormFieldStyle> {}(field.style));
    return seed;
}
