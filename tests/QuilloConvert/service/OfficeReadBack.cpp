/*
 * Runs a Python program over an Office file, takes the JSON it prints, and searches it for a
 * source table. workbookSheets() and slideContents() do the reading; their results go unchanged to
 * bestSheet() and bestSlideTable(). Sheets and slide tables both carry "rows" and "rtl", so one
 * search serves both: best() goes through the items, bestMatch() lays the wanted table over an
 * item's grid at each position, and a comparison function judges each pair of cells. The outcome
 * is a Held with the best count and the misses at that place.
 */
#include "tests/QuilloConvert/service/OfficeReadBack.h"

#include "QuilloConvert/service/Conversions.h"
#include "tests/support/Tools.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace quillo::test::service {

namespace {

namespace fs = std::filesystem;
using quillo::convert::service::cellValue;
using quillo::convert::service::withoutDirectionMarks;

// Every sheet as rows of cells, a merged range's value in each of its cells;
// a cell as "n:<value>" for a number, "s:<text>" for text, "" for none.
constexpr const char* kWorkbookGrids = R"(import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    grid = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None: continue
            grid[(c.row, c.column)] = ('n:%r' % float(c.value)) if c.data_type == 'n' else 's:' + str(c.value)
    for r in ws.merged_cells.ranges:
        v = grid.get((r.min_row, r.min_col), '')
        for y in range(r.min_row, r.max_row + 1):
            for x in range(r.min_col, r.max_col + 1):
                grid[(y, x)] = v
    rows = max([k[0] for k in grid] or [0]); cols = max([k[1] for k in grid] or [0])
    out.append({'name': ws.title, 'rtl': bool(ws.sheet_view.rightToLeft),
                'rows': [[grid.get((y, x), '') for x in range(1, cols + 1)] for y in range(1, rows + 1)]})
print(json.dumps(out))
)";

// Every a:tbl of every slide as rows of cell texts, a spanning cell's text
// in each grid place it covers; and how many slides there are.
constexpr const char* kSlideTables = R"(import json, re, sys, zipfile, html
from xml.dom import minidom
def ancestors(node):
    while node.parentNode is not None:
        node = node.parentNode
        yield node
z = zipfile.ZipFile(sys.argv[1])
names = sorted((n for n in z.namelist() if re.fullmatch(r'ppt/slides/slide\d+\.xml', n)),
               key=lambda n: int(re.search(r'(\d+)\.xml$', n).group(1)))
tables = []
texts = []
for n in names:
    doc = minidom.parseString(z.read(n))
    texts.append([t.firstChild.data for t in doc.getElementsByTagName('a:t')
                  if t.firstChild and not any(a.nodeName == 'a:tbl' for a in ancestors(t))])
    for tbl in doc.getElementsByTagName('a:tbl'):
        grid = []
        rtl = any(p.getAttribute('rtl') == '1' for p in tbl.getElementsByTagName('a:tblPr'))
        for tr in tbl.getElementsByTagName('a:tr'):
            row = []
            for tc in tr.getElementsByTagName('a:tc'):
                text = '\n'.join(''.join(t.firstChild.data if t.firstChild else '' for t in p.getElementsByTagName('a:t'))
                                 for p in tc.getElementsByTagName('a:p')).strip()
                row.append({'text': text, 'span': int(tc.getAttribute('gridSpan') or 1),
                            'rows': int(tc.getAttribute('rowSpan') or 1),
                            'covered': tc.getAttribute('hMerge') == '1' or tc.getAttribute('vMerge') == '1'})
            grid.append(row)
        # Spans unfolded: each covered place takes its origin's text.
        out = [[None] * len(r) for r in grid]
        for y, r in enumerate(grid):
            for x, c in enumerate(r):
                if c['covered']: continue
                for dy in range(c['rows']):
                    for dx in range(c['span']):
                        if y + dy < len(out) and x + dx < len(out[y + dy]): out[y + dy][x + dx] = c['text']
        tables.append({'slide': n, 'rtl': rtl, 'rows': [[v or '' for v in r] for r in out]})
print(json.dumps({'slides': len(names), 'tables': tables, 'texts': texts}))
)";

// The file's path reaches the program as sys.argv[1]. The program's whole output has to be one
// JSON value, as parse throws on anything else; a non-zero exit throws before that, with the
// output in the message.
nlohmann::json readBack(const char* program, const fs::path& file)
{
    const auto run = test::runTool({"/usr/bin/python3", "-c", program, file.string()});
    if (run.exitCode != 0)
        throw std::runtime_error("reading " + file.string() + " failed: " + run.output);
    return nlohmann::json::parse(run.output);
}

// Runs of white space as one space, none at either end.
std::string squeezed(std::string_view text)
{
    // `>>` skips white space of any length, line breaks too, so "  Net \n price " becomes "Net
    // price" and text of blanks alone becomes "".
    std::string out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// Where `want` stands in `grid`, row for row and column for column, as a
// count of the cells that match; each cell compared by `same`.
template <typename Same>
std::size_t bestMatch(const Grid& want, const Grid& grid, const Same& same, std::string& shown)
{
    // Each grid cell is tried as the table's top left corner, so a table below a title row is
    // still found: with the title in row 0, the full count comes at top 1, left 0. An empty grid
    // gives 0 and leaves `shown` as it was.
    std::size_t best = 0;
    // Lets the first position record its misses even when nothing matches there; without it a
    // table with no match at all would have nothing to show.
    bool first = true;
    for (std::size_t top = 0; top < grid.size(); ++top)
        for (std::size_t left = 0; left < (grid[top].empty() ? 1 : grid[top].size()); ++left) {
            std::size_t matched = 0;
            std::string misses;
            for (std::size_t r = 0; r < want.size(); ++r)
                for (std::size_t c = 0; c < want[r].size(); ++c) {
                    // Rows may differ in length, so the column is checked against its own row, and
                    // only after that row is known to exist. A wanted table reaching past the grid
                    // is compared with "(none)" there.
                    const bool inside = top + r < grid.size() && left + c < grid[top + r].size();
                    const std::string got = inside ? grid[top + r][left + c] : "(none)";
                    if (same(want[r][c], got))
                        ++matched;
                    else
                        misses += "  [" + std::to_string(r) + "," + std::to_string(c) + "] " + want[r][c] + " -> " + got + "\n";
                }
            // Strictly more, so among equal positions the topmost, then leftmost, one supplies the
            // misses.
            if (matched > best || first) {
                best = matched;
                shown = misses;
                first = false;
            }
        }
    return best;
}

// A sheet's cell against the source's text: a number where the source
// shows one (its value), the same text otherwise.
bool sameSheetCell(const std::string& source, const std::string& stored)
{
    // A source number has to be stored as a number: with a value of 12, "n:12.0" matches and
    // "s:12" does not. The comparison is by value, since the reader prints floats and the source's
    // own spelling is lost.
    if (const auto typed = cellValue(source)) {
        if (!stored.starts_with("n:"))
            return false;
        return std::abs(std::stod(stored.substr(2)) - typed->value) < 1e-9;
    }
    return stored.starts_with("s:") && squeezed(stored.substr(2)) == squeezed(source);
}

// Numbers get no special treatment here: "12" and "12.0" differ. Only the stored side goes through
// withoutDirectionMarks, so the source is taken as it stands apart from white space.
bool sameSlideCell(const std::string& source, const std::string& stored)
{
    return squeezed(withoutDirectionMarks(stored)) == squeezed(source);
}

// Counts row by row, as rows may differ in length. This equals the comparisons bestMatch() makes
// at one position, which is why Held::whole() can compare the two; an empty table counts 0.
std::size_t cellCount(const Grid& grid)
{
    std::size_t n = 0;
    for (const auto& row : grid)
        n += row.size();
    return n;
}

}  // namespace

// openpyxl is loaded with its defaults, so a formula comes back as its text ("s:=...") and not as
// its result. Rows start at A1 and are padded to the sheet's widest row; a sheet without cells has
// no rows.
nlohmann::json workbookSheets(const fs::path& xlsx)
{
    return readBack(kWorkbookGrids, xlsx);
}

// Slides are sorted by their number, so slide10 follows slide9 and not slide1. The result is an
// object, and its "tables" list is what bestSlideTable() searches.
nlohmann::json slideContents(const fs::path& pptx)
{
    return readBack(kSlideTables, pptx);
}

namespace {

// The item of `items` (sheets or slide tables) whose rows hold `want` best,
// `skip` ones left out, each cell compared by `same`.
template <typename Same, typename Skip>
Held best(const Grid& want, const nlohmann::json& items, const Same& same, const Skip& skip, const std::string& none,
          const char* name)
{
    // Filled before the search, so a file with no item to look at reports 0 of the source's cells
    // and the text of `none`.
    Held held;
    held.cells = cellCount(want);
    held.misses = none;
    bool first = true;
    for (const auto& item : items) {
        if (skip(item))
            continue;
        // Fresh for each item, because bestMatch() does not touch it for an empty grid and an
        // earlier item's misses would remain.
        std::string shown;
        const std::size_t matched = bestMatch(want, item["rows"].get<Grid>(), same, shown);
        // The first item looked at replaces `none` even with no match; later ones need a higher
        // count, so a tie stays with the earlier item. Count, misses and direction are set
        // together and describe the same item.
        if (matched > held.matched || first) {
            first = false;
            held.matched = matched;
            held.misses = "in " + item[name].get<std::string>() + ":\n" + shown;
            held.rightToLeft = item["rtl"].get<bool>();
        }
    }
    return held;
}

}  // namespace

// The sheet named "Text" is passed over even if it holds the same cells, so a table found there
// alone does not count.
Held bestSheet(const Grid& want, const nlohmann::json& sheets)
{
    return best(want, sheets, sameSheetCell, [](const nlohmann::json& sheet) { return sheet["name"] == "Text"; },
                "no sheet of a table\n", "name");
}

// "slide" holds the entry's path in the archive, so misses are headed like "in
// ppt/slides/slide1.xml:".
Held bestSlideTable(const Grid& want, const nlohmann::json& slides)
{
    return best(want, slides["tables"], sameSlideCell, [](const nlohmann::json&) { return false; }, "no a:tbl\n",
                "slide");
}

bool arabicTable(const Grid& table)
{
    // Looks at the first byte alone. UTF-8 lead bytes D8 to DB cover U+0600 to U+06FF, and the
    // mask FC folds these four into D8: alef, D8 A7, passes, while Hebrew alef, D7 90, gives D4
    // and does not. A leading blank or digit also gives false.
    return !table.empty() && !table[0].empty() && !table[0][0].empty() &&
           (static_cast<unsigned char>(table[0][0][0]) & 0xFC) == 0xD8;
}

}  // namespace quillo::test::service
