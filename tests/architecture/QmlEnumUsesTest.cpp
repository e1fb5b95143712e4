// Every `Type.Member` a view names on one of our QML types exists. QML reads
// a misspelt enum member (`ToolFlowHost.Compres`) as undefined and says
// nothing: a comparison with it is false in every state, and the view shows
// the wrong screen without a warning. The check reads the types from the
// headers (QML_ELEMENT, QML_NAMED_ELEMENT, QML_FOREIGN, Q_ENUM) and the uses
// from the views, with comments and strings left out.

#include "tests/architecture/SourceTree.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::architecture {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with its comments and string literals blanked out, newlines kept,
// so that offsets still give the line.
std::string codeOnly(std::string_view text)
{
    // One pass from left to right decides what each character belongs to, so the // inside a
    // string opens no comment and a quote inside a comment opens no string. Characters are
    // overwritten and none removed: the result has the length of the input.
    std::string code(text);
    for (std::size_t i = 0; i < code.size();) {
        if (code.compare(i, 2, "//") == 0) {
            // Stops on the newline, which the next round steps over as plain code.
            while (i < code.size() && code[i] != '\n')
                code[i++] = ' ';
        } else if (code.compare(i, 2, "/*") == 0) {
            const std::size_t end = code.find("*/", i + 2);
            // A block comment without an end runs to the end of the text.
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; i < stop; ++i)
                if (code[i] != '\n')
                    code[i] = ' ';
        } else if (code[i] == '"' || code[i] == '`' ||
                   (code[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1]))))) {
            // A ' after a digit is C++'s digit separator, no quote.
            const char quote = code[i];
            code[i++] = ' ';
            while (i < code.size() && code[i] != quote) {
                // A backslash is blanked together with the character after it, so the inner quote
                // of "a\"b" does not end the literal.
                if (code[i] == '\\' && i + 1 < code.size())
                    code[i++] = ' ';
                // The newline stays even inside a literal or after a backslash; a template literal
                // over three lines still counts as three.
                if (code[i] != '\n')
                    code[i] = ' ';
                ++i;
            }
            // False when the literal was never closed and the text ran out.
            if (i < code.size())
                code[i++] = ' ';
        } else {
            ++i;
        }
    }
    return code;
}

// The body of the class whose opening brace is at `open`, braces matched.
std::string_view body(std::string_view code, std::size_t open)
{
    // The first round reads the brace at `open` and raises depth to 1, so the brace that brings it
    // back to 0 is its partner. Braces are counted blindly, which is why the text must have been
    // through codeOnly first. The result is a view into `code` and must not outlive it.
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == '{')
            ++depth;
        else if (code[i] == '}' && --depth == 0)
            return code.substr(open + 1, i - open - 1);
    }
    // With no matching brace, the rest of the text counts as the body.
    return code.substr(open + 1);
}

// Gives "Actions" for "quillo::library::Actions", the form under which m_classes keeps its keys. A
// name without a colon comes back whole.
std::string lastName(const std::string& qualified)
{
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

struct QtClass {
    // Each Q_ENUM with its members; an enum without Q_ENUM is not seen by QML.
    std::map<std::string, std::set<std::string>> enums;
    // Q_PROPERTY and Q_INVOKABLE names, which `Type.name` may read too.
    std::set<std::string> members;
};

class QmlEnumUses {
public:
    // Works in three steps whose order matters: all headers, then the link from QML names to
    // classes, then the views. A QML_FOREIGN may be read before the header of the class it names,
    // and a view before the header of a type it uses, because the directory walk promises no
    // order.
    static QmlEnumUses scan(const fs::path& root)
    {
        QmlEnumUses uses;
        std::vector<fs::path> views;
        for (const auto& entry : fs::recursive_directory_iterator(root / "quillo")) {
            if (!entry.is_regular_file())
                continue;
            if (entry.path().extension() == ".h")
                uses.readHeader(readFile(entry.path()));
            else if (entry.path().extension() == ".qml")
                views.push_back(entry.path());
        }
        // A registered name whose class was not found in the headers, such as a foreign class from
        // a library, gets no entry in m_types, and readView then passes over its uses.
        for (const auto& [qmlName, className] : uses.m_registered)
            if (const auto found = uses.m_classes.find(className); found != uses.m_classes.end())
                uses.m_types[qmlName] = found->second;
        // Sorted so that the report lists the views in the same order on each run.
        std::sort(views.begin(), views.end());
        for (const fs::path& view : views)
            uses.readView(fs::relative(view, root).generic_string(), readFile(view));
        return uses;
    }

    // Counts QML names, not classes. The tests use it to tell a scan that found its types from one
    // that found nothing to check.
    int typesWithEnums() const
    {
        int count = 0;
        for (const auto& [name, type] : m_types)
            count += type.enums.empty() ? 0 : 1;
        return count;
    }
    int checkedUses() const { return m_checked; }
    std::string describeUnknown() const { return m_unknown.str(); }

private:
    void readHeader(const std::string& text)
    {
        const std::string code = codeOnly(text);
        // The match ends on the opening brace, which readHeader relies on to find the body. A
        // forward declaration has no brace and does not match.
        static const std::regex classHead(R"(\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^{;]*)?\{)");
        static const std::regex enumDeclaration(R"(\benum\s+(?:class\s+|struct\s+)?(\w+)\s*(?::\s*[\w:]+\s*)?\{([^}]*)\})");
        static const std::regex qEnum(R"(\bQ_ENUM\s*\(\s*(\w+)\s*\))");
        // The name is the word right before READ or MEMBER: Q_PROPERTY(Screen screen READ screen
        // CONSTANT) gives "screen".
        static const std::regex property(R"(\bQ_PROPERTY\s*\(\s*[\w:<>*&\s]+?\b(\w+)\s+(?:READ|MEMBER)\b)");
        static const std::regex invokable(R"(\bQ_INVOKABLE\s+[^;(]*?\b(\w+)\s*\()");
        static const std::regex named(R"(\bQML_NAMED_ELEMENT\s*\(\s*(\w+)\s*\))");
        static const std::regex foreign(R"(\bQML_FOREIGN\s*\(\s*([\w:]+)\s*\))");
        for (auto head = std::sregex_iterator(code.begin(), code.end(), classHead); head != std::sregex_iterator();
             ++head) {
            const std::string name = (*head)[1];
            const std::string inside(body(code, static_cast<std::size_t>(head->position() + head->length() - 1)));
            // Also drops what classHead matches by accident: in "enum class Screen {" it sees a
            // class named Screen, whose body holds neither macro.
            if (inside.find("Q_OBJECT") == std::string::npos && inside.find("Q_GADGET") == std::string::npos)
                continue;
            QtClass& described = m_classes[name];
            // Collected before the enums are read, because Q_ENUM stands after the enum it names.
            std::set<std::string> exposed;
            for (auto e = std::sregex_iterator(inside.begin(), inside.end(), qEnum); e != std::sregex_iterator(); ++e)
                exposed.insert((*e)[1]);
            for (auto e = std::sregex_iterator(inside.begin(), inside.end(), enumDeclaration);
                 e != std::sregex_iterator(); ++e) {
                if (!exposed.contains((*e)[1]))
                    continue;
                std::set<std::string>& members = described.enums[(*e)[1]];
                // The list is split at commas and the first word of each piece is the member: "
                // Compress = 2" gives Compress. The blank piece after a trailing comma has no word
                // and adds nothing.
                std::stringstream list((*e)[2]);
                for (std::string member; std::getline(list, member, ',');) {
                    static const std::regex first(R"(^\s*(\w+))");
                    std::smatch word;
                    if (std::regex_search(member, word, first))
                        members.insert(word[1]);
                }
            }
            for (const std::regex* pattern : {&property, &invokable})
                for (auto m = std::sregex_iterator(inside.begin(), inside.end(), *pattern);
                     m != std::sregex_iterator(); ++m)
                    described.members.insert((*m)[1]);

            std::smatch match;
            const bool element = inside.find("QML_ELEMENT") != std::string::npos;
            const bool isNamed = std::regex_search(inside, match, named);
            // Copied out here because the search for QML_FOREIGN below reuses `match`. A name
            // given by QML_NAMED_ELEMENT goes before the class's own.
            const std::string qmlName = isNamed ? std::string(match[1]) : name;
            // Asked first, since a struct with QML_FOREIGN only carries the registration:
            // ActionsForeign enters FolderActions -> Actions, and the enums come from Actions.
            if (std::regex_search(inside, match, foreign))
                m_registered[qmlName] = lastName(match[1]);
            else if (element || isNamed)
                m_registered[qmlName] = name;
        }
    }

    void readView(const std::string& file, const std::string& text)
    {
        const std::string code = codeOnly(text);
        // The first group keeps a match from starting inside a longer word or after a dot, so
        // host.Compres is no use of a type. Type and member must both start with a capital, which
        // leaves reads such as Host.screen out. The last group is the member behind a named enum,
        // as in Host.Screen.OwnFlow.
        static const std::regex use(R"((^|[^\w.])([A-Z]\w*)\s*\.\s*([A-Z]\w*)(?:\s*\.\s*([A-Za-z_]\w*))?)");
        for (auto m = std::sregex_iterator(code.begin(), code.end(), use); m != std::sregex_iterator(); ++m) {
            const auto type = m_types.find((*m)[2]);
            // Qt's own types, such as Text, end here and are not counted as checked.
            if (type == m_types.end())
                continue;
            ++m_checked;
            const std::string member = (*m)[3];
            const std::string then = (*m)[4];
            // Counted up to the type's name and not to the start of the match, which may be the
            // newline before it and would give the line above.
            const auto line = 1 + std::count(code.begin(), code.begin() + m->position(2), '\n');
            const auto enumNamed = type->second.enums.find(member);
            bool known = type->second.members.contains(member);
            // When the second name is an enum, the third must be a member of that very enum, and
            // Host.Screen alone is accepted. Otherwise the second name may be a property, an
            // invokable or a member of any exposed enum, and whatever follows it is not checked.
            if (enumNamed != type->second.enums.end())
                known = then.empty() || enumNamed->second.contains(then);
            else
                for (const auto& [enumName, members] : type->second.enums)
                    known = known || members.contains(member);
            if (!known)
                m_unknown << file << ':' << line << ": " << (*m)[2] << '.' << member << (then.empty() ? "" : ".")
                          << then << " names no member of " << (*m)[2] << "'s enums\n";
        }
    }

    std::map<std::string, QtClass> m_classes;        // by class name
    // Filled while the headers are read and resolved into m_types by scan once they are all in.
    std::map<std::string, std::string> m_registered;  // QML name -> class name
    std::map<std::string, QtClass> m_types;           // QML name -> its class
    int m_checked = 0;
    // One line for each unknown use, empty when there is none.
    std::ostringstream m_unknown;
};

TEST(QmlEnumUsesTest, EveryMemberTheViewsNameOnOurTypesExists)
{
    ASSERT_FALSE(sourceDir().empty());
    const QmlEnumUses uses = QmlEnumUses::scan(sourceDir());
    // An empty report would also come from a scan that saw nothing, so both counts must pass
    // before it means anything.
    ASSERT_GT(uses.typesWithEnums(), 20) << "the scan of " << sourceDir() << " found almost no enums";
    ASSERT_GT(uses.checkedUses(), 100);
    EXPECT_EQ(uses.describeUnknown(), "");
}

// The check itself, on a tree of its own: a type registered in its module, one
// registered through QML_FOREIGN under a name of its own, and each way a view
// names a member, right and wrong.
TEST(QmlEnumUsesTest, NamesEachMemberThatIsNoEnumMemberOfItsType)
{
    test::TestHome home;
    const fs::path root = home.path();
    // Screen covers a member with a value and one followed by a comment; Hidden has no Q_ENUM, so
    // Secret must count as unknown.
    write(root / "quillo/flows/Host.h",
          "class Host final : public QObject {\n    Q_OBJECT\n    QML_ELEMENT\n"
          "    Q_PROPERTY(Screen screen READ screen CONSTANT)\npublic:\n"
          "    enum class Screen { Placeholder, Compress = 2, OwnFlow /* this area's */ };\n    Q_ENUM(Screen)\n"
          "    enum Hidden { Secret };\n    Q_INVOKABLE void Close();\n};\n");
    write(root / "quillo/library/Actions.h",
          "namespace quillo::library {\nclass Actions : public QObject {\n    Q_OBJECT\npublic:\n"
          "    enum Phase : int { Idle, Unlocking };\n    Q_ENUM(Phase)\n};\n}\n");
    write(root / "quillo/library/ActionsForeign.h",
          "struct ActionsForeign {\n    Q_GADGET\n    QML_FOREIGN(quillo::library::Actions)\n"
          "    QML_NAMED_ELEMENT(FolderActions)\n};\n");
    struct Case {
        const char* name;
        const char* expression;
        bool known;
    };
    // `known` means that nothing is reported, which also holds for names the check passes over,
    // such as Actions.Unlockin and Text.AlignVCenter.
    const Case cases[] = {
        {"a member", "Host.Compress", true},
        {"a member misspelt", "Host.Compres", false},
        {"a member through its enum", "Host.Screen.OwnFlow", true},
        {"a member misspelt through its enum", "Host.Screen.Ownflow", false},
        {"a member of an enum QML does not see", "Host.Secret", false},
        {"a verb", "Host.Close", true},
        {"a foreign type's member, by its QML name", "FolderActions.Unlocking", true},
        {"a foreign type's member misspelt", "FolderActions.Unlockin", false},
        {"the foreign class's own name, not registered", "Actions.Unlockin", true},
        {"a type that is not ours", "Text.AlignVCenter", true},
        {"a misspelt member in a string", "\"Host.Compres\"", true},
        {"a property chain of a lower-case id", "host.Compres", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(root / "quillo/flows/HostView.qml",
              std::string("import QtQuick\nItem {\n    // Host.Compres in a comment\n    property var shown: ") +
                  c.expression + "\n}\n");
        const QmlEnumUses uses = QmlEnumUses::scan(root);
        // Host and FolderActions. Actions has an enum too, but is not registered under its own
        // name.
        EXPECT_EQ(uses.typesWithEnums(), 2);
        if (c.known) {
            EXPECT_EQ(uses.describeUnknown(), "");
        } else {
            const std::string expected = std::string("quillo/flows/HostView.qml:4: ") + c.expression;
            // rfind from position 0 matches at the very start or not at all, so the report must
            // begin with the file, line and expression; the rest of the wording is left open.
            EXPECT_EQ(uses.describeUnknown().rfind(expected, 0), 0u) << uses.describeUnknown();
        }
    }
}

}  // namespace
}  // namespace quillo::architecture
