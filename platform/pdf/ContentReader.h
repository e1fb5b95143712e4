#pragma once

#include "platform/pdf/ContentStream.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The scanner's own reader of decoded content-stream bytes. It reads the
// streams made only of tokens it reads exactly as qpdf's content parser does:
// numbers, names, literal and hexadecimal strings, arrays of these, booleans,
// null, dictionaries, comments and operators. A stream with anything else (an
// inline image, a token qpdf repairs or rejects, an integer beyond 64 bits,
// nesting past 100 levels) is not read at all: the caller hands it to qpdf,
// which then gives every operator as it always did.
namespace quillo::pdfcontent::reader {

// A run of operands with no operator is garbage; a stack keeps at most this
// many, dropping the oldest.
constexpr std::size_t kMaximumOperands = 4096;
// Arrays nested this deep inside an operand are kept as `other`.
constexpr int kMaximumArrayDepth = 32;

// One operator of a parsed stream: its callback (none for an operator the
// table passes over) and its operands, a range of the program's list.
struct Instruction {
    const OperatorCallback* callback;
    std::size_t first;
    std::size_t count;
};

// A stream parsed into its operators, to be run as often as it is drawn.
struct Program {
    std::vector<Operand> operands;
    std::vector<Instruction> instructions;
};

// Whether every token of the stream is one this reader reads.
bool readable(std::string_view data);

// Runs the stream's operators through the table as they are read, each
// spending one operator of the budget; reading stops where the budget is
// spent. False, with nothing run, for a stream that is not readable.
bool run(std::string_view data, const OperatorTable& table, ScanBudget& budget);

enum class Recording { complete, overflowed, unreadable };

// Parses the stream into `program` without running anything: at most
// `maxInstructions` operators, and at most `maxOperands` operands kept, past
// which it is given up (`overflowed`). Operands after the last operator run
// nothing and are not kept.
Recording record(std::string_view data, const OperatorTable& table, Program& program, std::size_t maxInstructions,
                 std::size_t maxOperands);

}  // namespace quillo::pdfcontent::reader
