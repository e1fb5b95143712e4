#include "platform/pdf/ContentReader.h"

#include "platform/foundation/Hex.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace quillo::pdfcontent::reader {

namespace {

// Deeper arrays and dictionaries are left to qpdf, which has rules of its own
// for them.
constexpr int kMaximumNesting = 100;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}

bool isDelimiter(char c)
{
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return isSpace(c);
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class TokenKind { integer, real, word };

// [+-] digits, or [+-] digits . digits* or [+-] . digits+; anything else
// made of regular characters is a word.
TokenKind classify(std::string_view t)
{
    std::size_t i = 0;
    if (t[0] == '+' || t[0] == '-')
        i = 1;
    std::size_t before = 0;
    while (i < t.size() && isDigit(t[i]))
        ++i, ++before;
    if (i == t.size())
        return before > 0 ? TokenKind::integer : TokenKind::word;
    if (t[i] != '.')
        return TokenKind::word;
    ++i;
    std::size_t after = 0;
    while (i < t.size() && isDigit(t[i]))
        ++i, ++after;
    if (i != t.size())
        return TokenKind::word;
    return before + after > 0 ? TokenKind::real : TokenKind::word;
}

void clear(Operand& o)
{
    o.kind = Operand::Kind::other;
    o.number = 0;
    o.integer = 0;
    o.text.clear();
    o.items.clear();
}

// Reads one stream's objects. Operands are built only where a destination is
// given, so a stream can be checked without building anything.
class Lexer {
public:
    explicit Lexer(std::string_view data) : m_p(data.data()), m_end(data.data() + data.size()) { }

    enum class Step { operand, op, end, unreadable };

    // The next object of the stream: an operand (into `out` when given) or
    // an operator, whose name is then in `op`.
    Step next(Operand* out, std::string_view& op)
    {
        skipIgnorable();
        if (m_p == m_end)
            return Step::end;
        std::string_view word;
        switch (object(out, 0, &word)) {
        case Result::value:
            return Step::operand;
        case Result::word:
            // An inline image's data follows its ID: only qpdf reads those.
            if (word == "ID")
                return Step::unreadable;
            op = word;
            return Step::op;
        case Result::unreadable:
            break;
        }
        return Step::unreadable;
    }

private:
    enum class Result { value, word, unreadable };

    void skipIgnorable()
    {
        while (m_p < m_end) {
            if (isSpace(*m_p)) {
                ++m_p;
            } else if (*m_p == '%') {
                while (m_p < m_end && *m_p != '\r' && *m_p != '\n')
                    ++m_p;
            } else {
                break;
            }
        }
    }

    // One object from a character that is not ignorable. A word (a run of
    // regular characters other than a number, true, false or null) is
    // answered as such only where `word` is given: inside an array or a
    // dictionary it is not read.
    Result object(Operand* out, int depth, std::string_view* word)
    {
        switch (*m_p) {
        case '(':
            ++m_p;
            if (out)
                out->kind = Operand::Kind::string;
            return literalString(out ? &out->text : nullptr) ? Result::value : Result::unreadable;
        case '<':
            if (m_p + 1 < m_end && m_p[1] == '<') {
                m_p += 2;
                return dictionary(depth) ? Result::value : Result::unreadable;
            }
            ++m_p;
            if (out)
                out->kind = Operand::Kind::string;
            return hexString(out ? &out->text : nullptr) ? Result::value : Result::unreadable;
        case '/':
            ++m_p;
            if (out)
                out->kind = Operand::Kind::name;
            return name(out ? &out->text : nullptr) ? Result::value : Result::unreadable;
        case '[':
            ++m_p;
            return array(out, depth) ? Result::value : Result::unreadable;
        default:
            break;
        }
        if (isDelimiter(*m_p))
            return Result::unreadable;  // ) > ] { } where no object starts
        const char* start = m_p;
        while (m_p < m_end && !isDelimiter(*m_p))
            ++m_p;
        const std::string_view token(start, static_cast<std::size_t>(m_p - start));
        switch (classify(token)) {
        case TokenKind::integer:
            return integer(token, out) ? Result::value : Result::unreadable;
        case TokenKind::real:
            if (out) {
                out->kind = Operand::Kind::real;
                out->number = real(token);
            }
            return Result::value;
        case TokenKind::word:
            break;
        }
        if (token == "true" || token == "false" || token == "null")
            return Result::value;  // kept as `other`
        if (!word)
            return Result::unreadable;
        *word = token;
        return Result::word;
    }

    // An integer that fits 64 bits; qpdf gives up the stream at a longer one.
    static bool integer(std::string_view token, Operand* out)
    {
        if (token[0] == '+')
            token.remove_prefix(1);
        long long value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc() || end != token.data() + token.size())
            return false;
        if (out) {
            out->kind = Operand::Kind::integer;
            out->integer = value;
            out->number = static_cast<double>(value);
        }
        return true;
    }

    // As the C library reads it, which is how qpdf gives a real's value.
    static double real(std::string_view token)
    {
        char small[64];
        if (token.size() < sizeof small) {
            token.copy(small, token.size());
            small[token.size()] = '\0';
            return std::strtod(small, nullptr);
        }
        return std::strtod(std::string(token).c_str(), nullptr);
    }

    // After the opening parenthesis, up to its closing one.
    bool literalString(std::string* out)
    {
        int depth = 1;
        auto put = [out](char c) {
            if (out)
                out->push_back(c);
        };
        while (m_p < m_end) {
            const char c = *m_p++;
            switch (c) {
            case '\\': {
                if (m_p == m_end)
                    return false;
                const char e = *m_p++;
                switch (e) {
                case 'n':
                    put('\n');
                    break;
                case 'r':
                    put('\r');
                    break;
                case 't':
                    put('\t');
                    break;
                case 'b':
                    put('\b');
                    break;
                case 'f':
                    put('\f');
                    break;
                case '\n':
                    break;  // a line continued
                case '\r':
                    if (m_p < m_end && *m_p == '\n')
                        ++m_p;
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        for (int digits = 1; digits < 3 && m_p < m_end && *m_p >= '0' && *m_p <= '7'; ++digits)
                            code = 8 * code + (*m_p++ - '0');
                        put(static_cast<char>(code % 256));
                    } else {
                        put(e);  // a backslash before anything else is dropped
                    }
                    break;
                }
                break;
            }
            case '(':
                ++depth;
                put(c);
                break;
            case ')':
                if (--depth == 0)
                    return true;
                put(c);
                break;
            case '\r':
                // A line end in a string reads as one line feed.
                put('\n');
                if (m_p < m_end && *m_p == '\n')
                    ++m_p;
                break;
            default:
                put(c);
                break;
            }
        }
        return false;
    }

    // After the opening angle bracket, up to the closing one; an odd last
    // digit stands for its high half.
    bool hexString(std::string* out)
    {
        int high = -1;
        while (m_p < m_end) {
            const char c = *m_p++;
            if (const int v = foundation::hexDigitValue(c); v >= 0) {
                if (high < 0) {
                    high = v;
                } else {
                    if (out)
                        out->push_back(static_cast<char>(high << 4 | v));
                    high = -1;
                }
            } else if (c == '>') {
                if (high >= 0 && out)
                    out->push_back(static_cast<char>(high << 4));
                return true;
            } else if (!isSpace(c)) {
                return false;
            }
        }
        return false;
    }

    // After the slash: #xx stands for the byte xx, which may not be 0.
    bool name(std::string* out)
    {
        while (m_p < m_end && !isDelimiter(*m_p)) {
            const char c = *m_p++;
            if (c != '#') {
                if (out)
                    out->push_back(c);
                continue;
            }
            if (m_end - m_p < 2)
                return false;
            const int high = foundation::hexDigitValue(m_p[0]), low = foundation::hexDigitValue(m_p[1]);
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            m_p += 2;
            if (out)
                out->push_back(static_cast<char>(high << 4 | low));
        }
        return true;
    }

    // After the opening bracket. The array is an operand's list only above
    // the depth limit; deeper it is checked and kept as `other`.
    bool array(Operand* out, int depth)
    {
        if (depth >= kMaximumNesting)
            return false;
        Operand* list = out && depth < kMaximumArrayDepth ? out : nullptr;
        if (list)
            list->kind = Operand::Kind::array;
        for (;;) {
            skipIgnorable();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            Operand* item = nullptr;
            if (list) {
                list->items.emplace_back();
                item = &list->items.back();
            }
            if (object(item, depth + 1, nullptr) != Result::value)
                return false;
        }
    }

    // After the opening <<: name keys, each with a value. Kept as `other`.
    bool dictionary(int depth)
    {
        if (depth >= kMaximumNesting)
            return false;
        for (;;) {
            skipIgnorable();
            if (m_p == m_end)
                return false;
            if (*m_p == '>') {
                if (m_p + 1 < m_end && m_p[1] == '>') {
                    m_p += 2;
                    return true;
                }
                return false;
            }
            if (*m_p != '/')
                return false;
            ++m_p;
            if (!name(nullptr))
                return false;
            skipIgnorable();
            if (m_p == m_end || *m_p == '>')
                return false;  // a key without a value
            if (object(nullptr, depth + 1, nullptr) != Result::value)
                return false;
        }
    }

    const char* m_p;
    const char* m_end;
};

}  // namespace

bool readable(std::string_view data)
{
    Lexer lexer(data);
    std::string_view op;
    for (;;) {
        switch (lexer.next(nullptr, op)) {
        case Lexer::Step::operand:
        case Lexer::Step::op:
            continue;
        case Lexer::Step::end:
            return true;
        case Lexer::Step::unreadable:
            return false;
        }
    }
}

bool run(std::string_view data, const OperatorTable& table, ScanBudget& budget)
{
    if (!readable(data))
        return false;
    Lexer lexer(data);
    // Slots keep their storage from one operator to the next.
    std::vector<Operand> stack;
    std::size_t count = 0;
    std::string_view op;
    while (budget.operatorsLeft > 0) {
        if (count == stack.size())
            stack.emplace_back();
        Operand& slot = stack[count];
        clear(slot);
        const auto step = lexer.next(&slot, op);
        if (step == Lexer::Step::operand) {
            if (count < kMaximumOperands)
                ++count;
            else
                stack.erase(stack.begin());
            continue;
        }
        if (step != Lexer::Step::op)
            break;
        --budget.operatorsLeft;
        if (const OperatorCallback* callback = table.find(op)) {
            Operands operands(stack.data(), count);
            (*callback)(operands);
        }
        count = 0;
    }
    return true;
}

Recording record(std::string_view data, const OperatorTable& table, Program& program, std::size_t maxInstructions,
                 std::size_t maxOperands)
{
    Lexer lexer(data);
    auto& operands = program.operands;
    std::size_t pending = 0;  // where the operands of the next operator start
    std::string_view op;
    Operand value;
    for (;;) {
        clear(value);
        const auto step = lexer.next(&value, op);
        if (step == Lexer::Step::unreadable)
            return Recording::unreadable;
        if (step == Lexer::Step::end)
            break;
        if (step == Lexer::Step::op) {
            if (program.instructions.size() >= maxInstructions)
                break;
            program.instructions.push_back({table.find(op), pending, operands.size() - pending});
            pending = operands.size();
            continue;
        }
        if (operands.size() - pending >= kMaximumOperands)
            operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(pending));
        if (operands.size() >= maxOperands)
            return Recording::overflowed;
        operands.push_back(std::move(value));
    }
    // Operands after the last operator run nothing.
    operands.resize(pending);
    return Recording::complete;
}

}  // namespace quillo::pdfcontent::reader
