/*
 * Checks that the project's own content stream reader hands operators and operands to callbacks as
 * qpdf's parser does. Each stream runs through runDecoded once per parser, with a table whose
 * callbacks write every call down as text, and the two lists of events must match along with the
 * operator budget left over. Streams that reader::readable accepts are also recorded into a
 * program and replayed, which must give the same events. The cases range from hand-picked tokens
 * over budget, operand and nesting limits to random streams.
 */
#include "platform/pdf/ContentReader.h"
#include "platform/pdf/ContentStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace quillo::pdfcontent {
namespace {

using namespace std::string_literals;

// Every operator the streams below use, each written down with its operands
// (in stream order) as the callbacks receive them.
const std::vector<std::string> kOperators{
    "Tj", "TJ", "Tf", "re", "q", "Q", "BT", "ET", "cm", "Do", "BDC", "EMC", "BI", "EI", "R",
    "obj", "endobj", "stream", "endstream", "trailer", "12a", "1.2.3", "+", "-", ".", "-.", "+-1",
    "\x80\xff", "a#20", "T*", "'", "\"", "d0", "sh", "--5", "5-", ".e3", "1e5",
};

// Writes an operand as text, so that two parsers' results compare as strings. The prefix keeps
// kinds apart: an integer 4 gives "i4/4" and a real 4 gives "r4", so a parser that mixes them up
// is caught.
std::string describe(const Operand& o)
{
    char number[64];
    // 17 significant digits tell any two different doubles apart, so even a rounding difference in
    // the last bit shows.
    std::snprintf(number, sizeof number, "%.17g", o.number);
    switch (o.kind) {
    case Operand::Kind::integer:
        return "i" + std::to_string(o.integer) + "/" + number;
    case Operand::Kind::real:
        return "r" + std::string(number);
    case Operand::Kind::name:
        return "/" + o.text;
    case Operand::Kind::string: {
        std::string hex = "<";
        // Unsigned, because a byte such as 0x80 in a signed char would be widened to a negative
        // int and print as ffffff80 instead of 80.
        for (unsigned char c : o.text) {
            std::snprintf(number, sizeof number, "%02x", c);
            hex += number;
        }
        return hex + ">";
    }
    // Arrays recurse, so nested items are compared too: [1 (a)] becomes "[i1/1 <61> ]".
    case Operand::Kind::array: {
        std::string out = "[";
        for (const Operand& item : o.items)
            out += describe(item) + " ";
        return out + "]";
    }
    case Operand::Kind::other:
        break;
    }
    return "?";
}

// The result of one run: the callbacks' events in order, and what is left of the operator budget.
struct Recorded {
    std::vector<std::string> events;
    std::uint64_t operatorsLeft = 0;
};

// The callbacks hold a reference to `events`, so that vector must outlive the table and each use
// of it. Operators outside kOperators get no callback and leave no event.
OperatorTable recordingTable(std::vector<std::string>& events)
{
    OperatorTable table;
    for (const std::string& op : kOperators) {
        table.set(op, [&events, op](Operands& operands) {
            std::vector<std::string> popped;
            // Operands come off the end first, so each is put at the front to restore stream
            // order: "1 2 re" is recorded as "re: i1/1 i2/2".
            while (auto o = operands.popOperand())
                popped.insert(popped.begin(), describe(*o));
            std::string event = op + ":";
            for (const auto& p : popped)
                event += " " + p;
            events.push_back(event);
        });
    }
    return table;
}

Recorded runWith(const std::string& data, StreamParser parser, std::uint64_t operators)
{
    Recorded out;
    const OperatorTable table = recordingTable(out.events);
    ScanBudget budget;
    budget.operatorsLeft = operators;
    runDecoded(data, table, budget, parser);
    out.operatorsLeft = budget.operatorsLeft;
    return out;
}

// The stream parsed once into a program, then run as a form's scan runs it.
Recorded runRecorded(const std::string& data, std::uint64_t operators)
{
    Recorded out;
    const OperatorTable table = recordingTable(out.events);
    reader::Program program;
    EXPECT_EQ(reader::record(data, table, program, operators, 1u << 20), reader::Recording::complete);
    out.operatorsLeft = operators;
    for (const auto& instruction : program.instructions) {
        // An instruction without a callback is counted as well, since operators missing from the
        // table also use up budget.
        --out.operatorsLeft;
        if (instruction.callback) {
            // All instructions share one operand array; each owns the `count` entries that start
            // at `first`.
            Operands operands(program.operands.data() + instruction.first, instruction.count);
            (*instruction.callback)(operands);
        }
    }
    return out;
}

// Takes qpdf's run as the reference. The own parser must match it even for streams that readable()
// turns down; only the replay is limited to readable ones, as runRecorded expects a complete
// recording.
void expectSameAsQPDF(const std::string& data, std::uint64_t operators = 2'000'000)
{
    SCOPED_TRACE(testing::Message() << "stream [" << data.substr(0, 200) << "] with " << operators << " operators");
    const Recorded qpdf = runWith(data, StreamParser::qpdf, operators);
    const Recorded own = runWith(data, StreamParser::own, operators);
    // Compared with EXPECT_TRUE and a shortened printout, because the event lists of long streams
    // would flood the log.
    EXPECT_TRUE(own.events == qpdf.events) << testing::PrintToString(own.events).substr(0, 2000) << "\nqpdf: "
                                           << testing::PrintToString(qpdf.events).substr(0, 2000);
    EXPECT_EQ(own.operatorsLeft, qpdf.operatorsLeft);
    if (reader::readable(data)) {
        const Recorded recorded = runRecorded(data, operators);
        EXPECT_TRUE(recorded.events == qpdf.events) << testing::PrintToString(recorded.events).substr(0, 2000);
    }
}

TEST(ContentReaderTest, ReadsEachKindOfTokenAsQPDFDoes)
{
    struct Case {
        std::string data;
        bool readable;
    };
    // `readable` is what reader::readable must answer; the events are compared either way. An
    // octal escape takes at most three digits, so \1012 is the byte 101 followed by the character
    // 2. In the white space case the literal is split after \0, or the 5 would join the escape,
    // and the s suffix keeps the text beyond that null byte.
    const std::vector<Case> cases{
        // numbers: signs, a trailing or leading point, and words that only look numeric
        {"1 -2 +3 4. .5 -.5 +.5 0.000 -0 007 re", true},
        {"9223372036854775807 -9223372036854775808 re", true},
        {"1.2.3 12a + - . -. +-1 --5 5- .e3 1e5 q", true},
        {"0.1000000000000000055511151231257827 1" + std::string(330, '0') + ".5 re", true},
        {"99999999999999999999 re", false},  // past 64 bits: qpdf gives the stream up there
        // names and their escapes
        {"/F1 /A#20B /#41#42 / /a.b-c_d Tf", true},
        {"/a#2 Tf", false},
        {"/a#zz Tf", false},
        {"/a#00 Tf", false},
        {"/a# Tf", false},
        // literal strings: nesting, escapes, octal codes, line ends
        {"(abc) (a(b)c) (a\\)b) (\\101\\1012\\7\\08) Tj", true},
        {"(\\n\\r\\t\\b\\f\\\\\\q\\() Tj", true},
        {"(cr\rlf\ncrlf\r\nend) (cont\\\nued) (cont\\\r\nued) (cont\\\rued) Tj", true},
        {"(\\777\\400) Tj", true},
        {"(unterminated Tj", false},
        {"(ends with a backslash\\", false},
        // hexadecimal strings
        {"<48656c6C6f> <4 8\n6> <abc> <> Tj", true},
        {"<zz> Tj", false},
        {"<48", false},
        // arrays, dictionaries, booleans and null
        {"[1 (a) /N [2 [3]] <41> true null] TJ", true},
        {"[(x) -250 (y)] TJ [] TJ", true},
        {"/P << /MCID 0 /A [1 2] /D << /E (f) >> /T true >> BDC EMC", true},
        {"true false null Tj", true},
        {"[1 Tj] TJ", false},
        {"[1 2", false},
        {"] q", false},
        {"<< /A >> BDC", false},
        {"<< 1 2 >> BDC", false},
        {"<< /A 1", false},
        {">> q", false},
        {"> q", false},
        {") q", false},
        {"{ q } Q", false},
        // inline images are qpdf's
        {"BI /W 1 /H 1 /BPC 8 /CS /G ID \xff EI Q", false},
        // white space and comments
        {"1\t2\f3\v4\0" "5\r\n6 re % a comment ( [ <\r q%another\nQ"s, true},
        {"%only a comment", true},
        {"", true},
        // operators that are not in the table clear the operands as well
        {"1 2 unknown 3 re", true},
        {"1 2 3 4 5 6 cm\n/Im1 Do obj endobj stream endstream trailer R", true},
        {"\x80\xff q a#20 Q d0 sh T* ' \"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(reader::readable(c.data), c.readable);
        expectSameAsQPDF(c.data);
    }
}

TEST(ContentReaderTest, StopsWhereTheOperatorBudgetRunsOut)
{
    // Eight operators: cm, q, Tf, BT, Tj, TJ, ET and Q. A budget of 7 is thus one short, while 100
    // reaches the end with some left over.
    const std::string data = "1 0 0 1 0 0 cm q /F1 12 Tf BT (a) Tj [(b) 5 (c)] TJ ET Q";
    for (std::uint64_t operators : {0u, 1u, 3u, 5u, 7u, 100u})
        expectSameAsQPDF(data, operators);
}

TEST(ContentReaderTest, KeepsTheLastOperandsOfAnOverlongRun)
{
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data += std::to_string(i) + " ";
    data += "re ";
    for (int i = 0; i < 5000; ++i)
        data += "/N" + std::to_string(i) + " ";
    // A short run after the two overlong ones shows whether operands linger from an earlier
    // operator.
    data += "q 1 2 Q";
    expectSameAsQPDF(data);
}

TEST(ContentReaderTest, DeeplyNestedArraysReadAsQPDFReadsThem)
{
    // Neighbouring depths expose a limit that is off by one between the parsers. The q after the
    // array shows whether both carry on alike behind it.
    for (int depth : {31, 32, 33, 99, 100, 101, 600}) {
        const std::string data = std::string(static_cast<std::size_t>(depth), '[') + "1"
            + std::string(static_cast<std::size_t>(depth), ']') + " TJ q";
        expectSameAsQPDF(data);
    }
}

// Streams made of random pieces, tokens and broken tokens alike, with every
// kind of separator; wherever the own reader takes a stream it must give
// exactly qpdf's operators.
TEST(ContentReaderTest, RandomStreamsGiveTheSameOperators)
{
    const std::vector<std::string> pieces{
        "1", "-2", "+3", "4.", ".5", "-.5", "+.5", "12.75", "1.2.3", "12a", "+", "-", ".", "-.", "--5", "1e5",
        "99999999999999999999", "0", "/F1", "/A#20B", "/#41", "/", "/a#2", "/a#00", "(abc)", "(a(b)c)", "(a\\)b)",
        "(\\101\\1012)", "(\\n\\r\\q\\\\)", "(line\r\nend)", "(cr\rend)", "(cont\\\nued)", "(cont\\\r\nued)", "(\\7",
        "(", ")", "<48656c6c6f>", "<4 8 6>", "<abc>", "<zz>", "<", ">", "<<", ">>", "[", "]", "{", "}",
        "[1 (a) /N [2]]", "[(x) -250 (y)]", "<< /A 1 /B [2] >>", "<< /A >>", "true", "false", "null", "%c\n",
        "Tj", "TJ", "Tf", "re", "q", "Q", "BT", "ET", "cm", "Do", "BDC", "EMC", "ID", "BI", "EI", "R", "obj",
        "endobj", "stream", "endstream", "trailer", "\x80\xff", "T*", "'", "\"", "\\", "#", "unknown",
    };
    // The space is listed three times to be drawn more often. The empty separator fuses neighbours
    // into new tokens, such as "1" and "Tj" into "1Tj".
    const std::vector<std::string> separators{" ", " ", " ", "\n", "\r", "\r\n", "\t", "\f", "\v", "\0"s, "", "%x\n"};
    // A fixed seed, so that a failing stream comes up again on the next run.
    std::mt19937 random(20241216);
    int readable = 0;
    constexpr int kStreams = 4000;
    for (int n = 0; n < kStreams; ++n) {
        std::string data;
        const int count = std::uniform_int_distribution<int>(1, 24)(random);
        for (int i = 0; i < count; ++i) {
            data += pieces[random() % pieces.size()];
            data += separators[random() % separators.size()];
        }
        if (reader::readable(data))
            ++readable;
        expectSameAsQPDF(data);
        // Ends at the first stream that differs, rather than reporting up to 4000 of them.
        if (HasFailure())
            return;
    }
    // Enough of both kinds for the comparison to mean something.
    EXPECT_GT(readable, kStreams / 10);
    // Of 4000 streams, more than 400 and fewer than 3600 must be readable.
    EXPECT_LT(readable, kStreams * 9 / 10);
}

}  // namespace
}  // namespace quillo::pdfcontent
