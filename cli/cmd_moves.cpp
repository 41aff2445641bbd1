// tavrin moves: the legal moves of a position, described whole.
#include <cstdio>
#include <string>

#include "cli/board_view.h"
#include "cli/cli.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

// A position that cannot be read is the one failure, reported through usage_error. A position
// without legal moves still goes to print_move_list and ends with status 0, so the status does not
// tell whether a move exists.
int moves_main(const Arguments& arguments) {
    Position position;
    std::string error;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    print_move_list(stdout, position);
    return 0;
}

constexpr OptionEntry OPTIONS[] = {FEN_OPTION};

}  // namespace

constexpr const char DETAILS[] =
    "Each move in the host's numbers and in algebraic squares, a capture through\n"
    "every square it lands on, with the pieces it takes. A capture is compulsory:\n"
    "when the side to move can capture, only its captures are listed.\n\n"
    "examples:\n"
    "  tavrin moves\n"
    "  tavrin moves --fen B:WK5,10,25:B21";

// Both operand limits are 0, so a FEN typed without its option is not taken as the position;
// FEN_OPTION is the single option offered.
const CommandEntry moves_command = {.name = "moves",
                                    .summary = "list the legal moves of a position",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = moves_main};

}  // namespace tavrin::cli
