// The folders of the tree keep the shape the architecture gives them: the
// areas (quillo/<area>, platform/<area>, QuilloConvert, ...) reach each other
// without a cycle, and third-party headers are included only under
// platform/, behind a layer named after what the code above it needs. An area
// reaches another by a C++ include, by a QML import of a module the other
// area builds, or by a resource path into such a module (qrc:/qt/qml/...), in
// C++ or QML: one graph for both.

#include "tests/architecture/SourceTree.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillo::architecture {
namespace {

// The trees of the program's own sources; tests/, bench/ and scripts/ sit on
// top of them and are not part of the graph.
constexpr std::string_view kTrees[] = {"quillo", "platform", "QuilloConvert", "QuilloWidgetsExtension", "extensions"};

// Third-party headers, as the tree includes them: a folder ends in '/', any
// other entry is one header. The C and C++ libraries, POSIX and Qt are not
// among them (Qt is held to its tiers elsewhere).
constexpr std::string_view kThirdParty[] = {
    "qpdf/", "nlohmann/", "poppler.h", "poppler/", "glib.h", "glib/", "gio/", "gobject/",
    "cairo.h", "cairo-pdf.h", "cairo-ft.h", "cairo/", "pango/", "fontconfig/", "ft2build.h", "freetype/",
    "hb.h", "harfbuzz/", "curl/", "httplib.h", "sqlite3.h", "zbar.h", "zbar/", "ZXing/", "opencv2/",
    "tesseract/", "leptonica/", "allheaders.h", "openssl/", "jpeglib.h", "turbojpeg.h", "png.h", "zlib.h",
    "unicode/", "avahi-client/", "avahi-common/", "cups/", "security/", "cld2/", "xlsxwriter.h", "xlsxwriter/",
    "omp.h",
};

bool isThirdParty(std::string_view header)
{
    return std::ranges::any_of(kThirdParty, [&](std::string_view entry) {
        return entry.ends_with('/') ? header.starts_with(entry) : header == entry;
    });
}

bool isOwnHeader(std::string_view header)
{
    return std::ranges::any_of(kTrees, [&](std::string_view tree) {
        return header.starts_with(tree) && header.size() > tree.size() && header[tree.size()] == '/';
    });
}

// The header named by an #include line, or nothing for any other line.
std::optional<std::string> includedHeader(std::string_view line)
{
    auto skipBlanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
    };
    skipBlanks();
    if (!line.starts_with('#'))
        return std::nullopt;
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with("include"))
        return std::nullopt;
    line.remove_prefix(7);
    skipBlanks();
    if (line.empty() || (line.front() != '<' && line.front() != '"'))
        return std::nullopt;
    const char close = line.front() == '<' ? '>' : '"';
    const auto end = line.find(close, 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(1, end - 1));
}

// The module a QML import line names ("import Quillo.Flows", with or
// without a version or a qualifier), or nothing for any other line.
std::optional<std::string> importedModule(std::string_view line)
{
    if (line.find("import") == std::string_view::npos)
        return std::nullopt;
    static const std::regex import(R"(^\s*import\s+([A-Za-z_][\w.]*)(\s|;|$))");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(line.begin(), line.end(), match, import))
        return std::nullopt;
    return match[1].str();
}

// The resource paths into QML modules a line names: "qrc:/qt/qml/Quillo/Forms/View.qml"
// or ":/qt/qml/Quillo/Forms/View.qml" as a string, each without its prefix.
std::vector<std::string> resourcePaths(std::string_view line)
{
    if (line.find(":/qt/qml/") == std::string_view::npos)
        return {};
    static const std::regex path(R"((qrc:|":)/qt/qml/([\w./-]+))");
    std::vector<std::string> found;
    for (std::regex_iterator<std::string_view::const_iterator> it(line.begin(), line.end(), path), end; it != end;
         ++it)
        found.push_back((*it)[2].str());
    return found;
}

// One step from an area to another: a file's include, import or resource path.
struct Include {
    std::string file;  // relative to the source folder
    int line = 0;
    std::string header;  // the header, module or resource path
    std::string_view verb = "includes";
};

// The include graph between the areas of a source tree.
class FolderGraph {
public:
    // quillo/<area> and platform/<area> are areas; every other tree is one.
    static std::string areaOf(std::string_view file)
    {
        const auto first = file.find('/');
        const std::string_view tree = file.substr(0, first);
        if (tree != "quillo" && tree != "platform")
            return std::string(tree);
        const auto second = file.find('/', first + 1);
        if (second == std::string_view::npos)
            return std::string(tree);
        return std::string(file.substr(0, second));
    }

    static FolderGraph scan(const std::filesystem::path& root)
    {
        FolderGraph graph;
        graph.findModules(root);
        for (std::string_view tree : kTrees) {
            const auto top = root / tree;
            if (!std::filesystem::is_directory(top))
                continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
                const auto extension = entry.path().extension().string();
                const bool qml = extension == ".qml";
                if (!entry.is_regular_file()
                    || (extension != ".h" && extension != ".hpp" && extension != ".cpp" && extension != ".cc"
                        && extension != ".c" && !qml))
                    continue;
                ++graph.m_scanned;
                const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
                graph.m_areas.insert(areaOf(file));
                std::ifstream in(entry.path());
                int number = 0;
                for (std::string text; std::getline(in, text);) {
                    ++number;
                    for (auto& path : resourcePaths(text))
                        if (const auto module = graph.moduleOfResource(path))
                            graph.addStep(Include{file, number, "qrc:/qt/qml/" + path, "loads"}, *module);
                    if (qml) {
                        if (auto uri = importedModule(text); uri && graph.m_modules.contains(*uri))
                            graph.addStep(Include{file, number, *uri, "imports"}, graph.m_modules.at(*uri));
                        continue;
                    }
                    auto header = includedHeader(text);
                    if (!header)
                        continue;
                    Include found{file, number, std::move(*header)};
                    if (isOwnHeader(found.header)) {
                        const auto to = areaOf(found.header);
                        graph.addStep(std::move(found), to);
                    } else if (isThirdParty(found.header) && areaOf(file).rfind("platform/", 0) != 0) {
                        graph.m_thirdParty.push_back(std::move(found));
                    }
                }
            }
        }
        std::ranges::sort(graph.m_thirdParty, [](const Include& a, const Include& b) {
            return std::tie(a.file, a.line) < std::tie(b.file, b.line);
        });
        for (auto& [edge, includes] : graph.m_edges)
            std::ranges::sort(includes, [](const Include& a, const Include& b) {
                return std::tie(a.file, a.line) < std::tie(b.file, b.line);
            });
        return graph;
    }

    int scannedFiles() const { return m_scanned; }
    int areaCount() const { return static_cast<int>(m_areas.size()); }

    // Every knot of areas that reach each other (a strongly connected
    // component), as one shortest cycle through its first area with the
    // includes of each step; empty when the graph has no cycle.
    std::string describeCycles() const
    {
        std::ostringstream out;
        for (const auto& knot : knots()) {
            const auto cycle = shortestCycle(*knot.begin(), knot);
            out << "cycle:";
            for (std::size_t i = 0; i < cycle.size(); ++i)
                out << (i ? " -> " : " ") << cycle[i];
            out << " -> " << cycle.front() << '\n';
            if (knot.size() > cycle.size()) {
                out << "  (one of the cycles among";
                for (const auto& area : knot)
                    out << ' ' << area;
                out << ")\n";
            }
            for (std::size_t i = 0; i < cycle.size(); ++i) {
                const auto& from = cycle[i];
                const auto& to = cycle[(i + 1) % cycle.size()];
                const auto& includes = m_edges.at({from, to});
                out << "  " << from << " -> " << to << ":\n";
                constexpr std::size_t kShown = 5;
                for (std::size_t k = 0; k < std::min(kShown, includes.size()); ++k)
                    out << "    " << includes[k].file << ':' << includes[k].line << ' ' << includes[k].verb << ' '
                        << includes[k].header << '\n';
                if (includes.size() > kShown)
                    out << "    ... and " << includes.size() - kShown << " more\n";
            }
        }
        return out.str();
    }

    std::string describeThirdPartyOutsidePlatform() const
    {
        std::ostringstream out;
        for (const auto& found : m_thirdParty)
            out << found.file << ':' << found.line << " includes " << found.header << '\n';
        return out.str();
    }

private:
    // The QML modules the trees build, by URI, each with the area of the
    // folder whose CMakeLists.txt adds it.
    void findModules(const std::filesystem::path& root)
    {
        static const std::regex added(R"(qml_module\(\s*[\w-]+\s+URI\s+([\w.]+))");
        for (std::string_view tree : kTrees) {
            const auto top = root / tree;
            if (!std::filesystem::is_directory(top))
                continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
                if (!entry.is_regular_file() || entry.path().filename() != "CMakeLists.txt")
                    continue;
                std::ifstream in(entry.path());
                const std::string text{std::istreambuf_iterator<char>(in), {}};
                const auto area
                    = areaOf(std::filesystem::relative(entry.path(), root).generic_string());
                for (std::sregex_iterator it(text.begin(), text.end(), added), end; it != end; ++it)
                    m_modules[(*it)[1].str()] = area;
            }
        }
    }

    // The area of the module a resource path lies in: the module with the
    // longest URI whose folder holds the path ("Quillo/Forms/View.qml" lies
    // in Quillo.Forms before Quillo).
    std::optional<std::string> moduleOfResource(std::string_view path) const
    {
        std::optional<std::string> area;
        std::size_t longest = 0;
        for (const auto& [uri, moduleArea] : m_modules) {
            std::string folder = uri;
            std::ranges::replace(folder, '.', '/');
            if (path.starts_with(folder + '/') && folder.size() > longest) {
                longest = folder.size();
                area = moduleArea;
            }
        }
        return area;
    }

    void addStep(Include step, const std::string& to)
    {
        const auto from = areaOf(step.file);
        m_areas.insert(to);
        if (from != to)
            m_edges[{from, to}].push_back(std::move(step));
    }

    std::set<std::string> successors(const std::string& area) const
    {
        std::set<std::string> next;
        for (auto it = m_edges.lower_bound({area, ""}); it != m_edges.end() && it->first.first == area; ++it)
            next.insert(it->first.second);
        return next;
    }

    // Tarjan's strongly connected components of more than one area, in name order.
    std::vector<std::set<std::string>> knots() const
    {
        std::map<std::string, int> index, low;
        std::vector<std::string> stack;
        std::set<std::string> onStack;
        std::vector<std::set<std::string>> found;
        int counter = 0;
        auto visit = [&](auto&& self, const std::string& area) -> void {
            index[area] = low[area] = counter++;
            stack.push_back(area);
            onStack.insert(area);
            for (const auto& next : successors(area)) {
                if (!index.contains(next)) {
                    self(self, next);
                    low[area] = std::min(low[area], low[next]);
                } else if (onStack.contains(next)) {
                    low[area] = std::min(low[area], index[next]);
                }
            }
            if (low[area] != index[area])
                return;
            std::set<std::string> component;
            std::string top;
            do {
                top = stack.back();
                stack.pop_back();
                onStack.erase(top);
                component.insert(top);
            } while (top != area);
            if (component.size() > 1)
                found.push_back(std::move(component));
        };
        for (const auto& area : m_areas)
            if (!index.contains(area))
                visit(visit, area);
        std::ranges::sort(found);
        return found;
    }

    // Breadth first inside the knot, neighbours in name order.
    std::vector<std::string> shortestCycle(const std::string& start, const std::set<std::string>& knot) const
    {
        std::map<std::string, std::string> parent;
        std::deque<std::string> queue{start};
        while (!queue.empty()) {
            const auto area = queue.front();
            queue.pop_front();
            for (const auto& next : successors(area)) {
                if (!knot.contains(next))
                    continue;
                if (next == start) {
                    std::vector<std::string> cycle{area};
                    while (cycle.back() != start)
                        cycle.push_back(parent.at(cycle.back()));
                    std::ranges::reverse(cycle);
                    return cycle;
                }
                if (!parent.contains(next)) {
                    parent[next] = area;
                    queue.push_back(next);
                }
            }
        }
        return {start};  // not reached: every area of a knot lies on a cycle through any other
    }

    int m_scanned = 0;
    std::map<std::string, std::string> m_modules;
    std::set<std::string> m_areas;
    std::map<std::pair<std::string, std::string>, std::vector<Include>> m_edges;
    std::vector<Include> m_thirdParty;
};

TEST(FolderGraphTest, AreasIncludeEachOtherWithoutACycle)
{
    ASSERT_FALSE(sourceDir().empty());
    const FolderGraph graph = FolderGraph::scan(sourceDir());
    ASSERT_GT(graph.scannedFiles(), 500) << "the scan of " << sourceDir() << " found almost no sources";
    ASSERT_GT(graph.areaCount(), 20);
    EXPECT_EQ(graph.describeCycles(), "");
}

TEST(FolderGraphTest, ThirdPartyHeadersOnlyUnderPlatform)
{
    ASSERT_FALSE(sourceDir().empty());
    const FolderGraph graph = FolderGraph::scan(sourceDir());
    ASSERT_GT(graph.scannedFiles(), 500);
    EXPECT_EQ(graph.describeThirdPartyOutsidePlatform(), "");
}

// The check itself, on a small tree of its own: a cycle of three areas made
// by one include each, one area outside it, and the headers each kind of
// folder may include.
TEST(FolderGraphTest, FindsACycleAndNamesTheIncludesThatMakeIt)
{
    test::TestHome home;
    const auto root = home.path();
    write(root / "quillo/pdf/engine/Engine.h", "#pragma once\n#include \"quillo/translate/Block.h\"\n");
    write(root / "quillo/translate/Block.h", "#pragma once\n#include \"quillo/flows/Picker.h\"\n#include <vector>\n");
    write(root / "quillo/flows/Picker.h",
          "#pragma once\n  #  include \"quillo/pdf/engine/Engine.h\"\n#include <QObject>\n");
    write(root / "quillo/app/main.cpp", "#include \"quillo/flows/Picker.h\"\n#include \"platform/pdf/Doc.h\"\n");
    write(root / "platform/pdf/Doc.h", "#pragma once\n#include <qpdf/QPDF.hh>\n#include \"Local.h\"\n");
    write(root / "tests/quillo/app/AppTest.cpp", "#include \"quillo/app/main.cpp\"\n#include <qpdf/QPDF.hh>\n");

    const FolderGraph graph = FolderGraph::scan(root);
    EXPECT_EQ(graph.scannedFiles(), 5) << "tests are not part of the graph";
    EXPECT_EQ(graph.areaCount(), 5);
    EXPECT_EQ(graph.describeCycles(),
              "cycle: quillo/flows -> quillo/pdf -> quillo/translate -> quillo/flows\n"
              "  quillo/flows -> quillo/pdf:\n"
              "    quillo/flows/Picker.h:2 includes quillo/pdf/engine/Engine.h\n"
              "  quillo/pdf -> quillo/translate:\n"
              "    quillo/pdf/engine/Engine.h:2 includes quillo/translate/Block.h\n"
              "  quillo/translate -> quillo/flows:\n"
              "    quillo/translate/Block.h:2 includes quillo/flows/Picker.h\n");
    EXPECT_EQ(graph.describeThirdPartyOutsidePlatform(), "");
}

// QML reaches areas too: a view imports a module another area builds, or
// loads a view of it by its resource path. Here the C++ has no cycle, and the
// QML makes one: the editor's view imports the flows, whose host loads a view
// of the editor's forms module by its path.
TEST(FolderGraphTest, FindsACycleMadeByQmlImportsAndResourcePaths)
{
    test::TestHome home;
    const auto root = home.path();
    write(root / "quillo/flows/CMakeLists.txt",
          "quillo_add_qml_module(quillo_flows URI Quillo.Flows\n  QML_FILES HostView.qml)\n");
    write(root / "quillo/flows/Host.h", "#pragma once\n#include <QObject>\n");
    write(root / "quillo/flows/HostView.qml",
          "import QtQuick\nimport Quillo.Design\nLoader {\n"
          "    source: \"qrc:/qt/qml/Quillo/Forms/FormView.qml\"\n}\n");
    write(root / "quillo/design/CMakeLists.txt", "quillo_add_qml_module(quillo_design URI Quillo.Design)\n");
    write(root / "quillo/editor/CMakeLists.txt", "quillo_add_qml_module(quillo_editor_views URI Quillo.Editor)\n");
    write(root / "quillo/editor/forms/CMakeLists.txt",
          "quillo_add_qml_module(quillo_form_views\n    URI Quillo.Forms QML_FILES FormView.qml)\n");
    write(root / "quillo/editor/forms/Form.h", "#pragma once\n#include \"quillo/flows/Host.h\"\n");
    write(root / "quillo/editor/forms/FormView.qml",
          "import QtQuick\nimport Quillo.Flows 1.0 as Flows\nimport Quillo.Unknown\nItem {}\n");
    write(root / "quillo/app/CMakeLists.txt", "quillo_add_qml_module(quillo_app URI Quillo)\n");
    write(root / "quillo/app/Main.cpp",
          "#include \"quillo/editor/forms/Form.h\"\n"
          "const char* kView = \"qrc:/qt/qml/Quillo/Main.qml\";\n"
          "const char* kPicture = \":/qt/qml/Quillo/Design/picture.png\";\n");
    write(root / "tests/quillo/flows/HostTest.qml", "import Quillo\nimport Quillo.Forms\n");

    const FolderGraph graph = FolderGraph::scan(root);
    EXPECT_EQ(graph.scannedFiles(), 5);
    EXPECT_EQ(graph.areaCount(), 4);
    EXPECT_EQ(graph.describeCycles(),
              "cycle: quillo/editor -> quillo/flows -> quillo/editor\n"
              "  quillo/editor -> quillo/flows:\n"
              "    quillo/editor/forms/Form.h:2 includes quillo/flows/Host.h\n"
              "    quillo/editor/forms/FormView.qml:2 imports Quillo.Flows\n"
              "  quillo/flows -> quillo/editor:\n"
              "    quillo/flows/HostView.qml:4 loads qrc:/qt/qml/Quillo/Forms/FormView.qml\n");

    // The host given its view by the area above instead: no cycle is left.
    write(root / "quillo/flows/HostView.qml",
          "import QtQuick\nimport Quillo.Design\nLoader {\n    property QtObject host\n    source: host.view\n}\n");
    EXPECT_EQ(FolderGraph::scan(root).describeCycles(), "");
}

TEST(FolderGraphTest, NamesEveryThirdPartyHeaderOutsidePlatform)
{
    test::TestHome home;
    const auto root = home.path();
    write(root / "quillo/share/Server.cpp",
          "#include <nlohmann/json.hpp>\n#include <string>\n#include <sys/socket.h>\n#include <QString>\n");
    write(root / "quillo/storage/Counter.cpp", "#include <qpdf/QPDF.hh>\n#include \"sqlite3.h\"\n");
    write(root / "QuilloConvert/docx/Zip.cpp", "#include <zlib.h>\n");
    write(root / "platform/foundation/Json.h", "#include <nlohmann/json.hpp>\n#include <sqlite3.h>\n");

    const FolderGraph graph = FolderGraph::scan(root);
    EXPECT_EQ(graph.describeCycles(), "");
    EXPECT_EQ(graph.describeThirdPartyOutsidePlatform(),
              "QuilloConvert/docx/Zip.cpp:1 includes zlib.h\n"
              "quillo/share/Server.cpp:1 includes nlohmann/json.hpp\n"
              "quillo/storage/Counter.cpp:1 includes qpdf/QPDF.hh\n"
              "quillo/storage/Counter.cpp:2 includes sqlite3.h\n");
}

TEST(FolderGraphTest, AreaOfAFile)
{
    struct Case {
        const char* file;
        const char* area;
    };
    const Case cases[] = {
        {"quillo/pdf/engine/PDFEngine.h", "quillo/pdf"},
        {"quillo/kit/FlowFiles.h", "quillo/kit"},
        {"platform/foundation/Json.h", "platform/foundation"},
        {"QuilloConvert/docx/Zip.h", "QuilloConvert"},
        {"QuilloWidgetsExtension/WidgetBoard.h", "QuilloWidgetsExtension"},
        {"extensions/HandOff.h", "extensions"},
        {"quillo/Version.h", "quillo"},  // a file beside the areas, such as the generated version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FolderGraph::areaOf(c.file), c.area);
    }
}

}  // namespace
}  // namespace quillo::architecture
