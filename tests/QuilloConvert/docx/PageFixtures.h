#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::test::docx {

// An extracted page made in code: characters laid out like a plain font,
// 0.5 of the size wide and 0.55 apart, a space leaving a gap of 0.5.
class PageMaker {
public:
    explicit PageMaker(std::int64_t index, convert::Size size = {595, 842})
    {
        m_page.index = index;
        m_page.size = size;
        m_page.source = convert::TextSource::embedded;
    }

    // Spaces become characters of their own, as some producers write them.
    PageMaker& withSpaceCharacters()
    {
        m_spaces = true;
        return *this;
    }
    // Every letter is followed by a space character, as the text layer of a
    // letter-spacing producer gives it: a document of poor production quality.
    PageMaker& withLetterSpacedText()
    {
        m_spaces = true;
        m_letterSpaced = true;
        return *this;
    }

    // Text whose characters stand on `bottom` from `x`; returns the x after it.
    double text(std::string_view text, double x, double bottom, double size = 10)
    {
        for (const char c : text) {
            if (c != ' ' || m_spaces)
                m_page.chars.push_back({std::string(1, c), {x, bottom, 0.5 * size, size}});
            x += c == ' ' ? 0.5 * size : 0.55 * size;
            if (m_letterSpaced && c != ' ') {
                m_page.chars.push_back({" ", {x, bottom, 0.2 * size, size}});
                x += 0.2 * size;
            }
        }
        return x;
    }
    PageMaker& line(std::string_view t, double x, double bottom, double size = 10)
    {
        text(t, x, bottom, size);
        return *this;
    }
    PageMaker& rule(convert::Rect rect)
    {
        m_page.rules.push_back({rect.standardized()});
        return *this;
    }
    PageMaker& panel(convert::Rect rect, std::string hex)
    {
        m_page.colourPanels.push_back({rect, std::move(hex)});
        return *this;
    }
    PageMaker& spot(convert::Point point, std::string hex)
    {
        m_page.colourSpots.push_back({point, std::move(hex)});
        return *this;
    }
    // A grid of rules from the column and row edges, with each cell's text
    // at its lower left (rows top first).
    PageMaker& ruledTable(std::vector<double> columns, std::vector<double> rows,
                          const std::vector<std::vector<std::string>>& cells)
    {
        for (const double y : rows)
            rule({columns.front(), y - 0.5, columns.back() - columns.front(), 1});
        for (const double x : columns)
            rule({x - 0.5, rows.back(), 1, rows.front() - rows.back()});
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                text(cells[r][c], columns[c] + 4, rows[r + 1] + 4);
        return *this;
    }

    convert::ExtractedPage& page() { return m_page; }
    operator const convert::ExtractedPage&() const { return m_page; }

private:
    convert::ExtractedPage m_page;
    bool m_spaces = false;
    bool m_letterSpaced = false;
};

// An environment variable as a test sets it, put back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace quillo::test::docx
