#pragma once

#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::pdf::test {

// "" when `qpdf --check` finds the file sound, else its report.
std::string qpdfCheck(const std::filesystem::path& file, const std::string& password = {});

// The form as `qpdf --json --json-key=acroform` shows it, one entry per widget.
struct AcroForm {
    struct Field {
        std::string fullName;
        std::string fieldType;        // "/Tx", "/Btn", ...
        std::string value;            // a text as UTF-8, a name with its "/"
        std::string alternativeName;  // its /TU, the question a reader is asked
        std::vector<std::string> choices;  // a menu's or list's answers, in order
        std::string appearanceState;  // "/Off", "/Yes", ... or ""
        std::string object;           // the widget, "n g R"
        int page = 0;                 // 1-based
    };
    bool hasForm = false;
    bool needAppearances = false;
    std::vector<Field> fields;

    // Of the first widget with that full name; "" when there is none.
    std::string value(const std::string& name) const;
    std::string appearanceState(const std::string& name) const;
    std::size_t count(const std::string& name) const;
};

AcroForm acroForm(const std::filesystem::path& file, const std::string& password = {});

// What pdfinfo reports after "Form:" ("none", "AcroForm", ...).
std::string pdfinfoForm(const std::filesystem::path& file, const std::string& password = {});

// Expects each side of the rectangle within `tolerance` of the wanted one.
void expectNear(const graphics::Rect& got, const graphics::Rect& want, double tolerance = 1e-9);

// The page's text as pdftotext reads it.
std::string pdfText(const std::filesystem::path& file, const std::string& password = {});

}  // namespace quillo::pdf::test
