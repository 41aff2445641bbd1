// tavrin board: a position drawn, with its FEN.
#include <cstdio>

#include "cli/board_view.h"
#include "cli/cli.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

constexpr OptionEntry OPTIONS[] = {
    FEN_OPTION,
    {"--black", nullptr, "draw the board from Black's side"},
};

// Reads the position first and draws only when that succeeds, so a bad FEN yields a usage error
// and no partial output.
int board_main(const Arguments& arguments) {
    Position position;
    std::string error;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    // --black only turns the drawing; the position and the FEN printed below it stay the same.
    print_board(stdout, position, 0, 0, arguments.flag("--black"));
    // The FEN is written afresh from the parsed position, not echoed from the command line, so it
    // shows what was understood and also appears when no --fen was given.
    std::printf("  FEN: %s\n", to_fen(position).c_str());
    return 0;
}

}  // namespace

constexpr const char DETAILS[] =
    "examples:\n"
    "  tavrin board\n"
    "  tavrin board --fen W:W21,22,K29:B1,2,K5 --black";

const CommandEntry board_command = {.name = "board",
                                    .summary = "draw a position",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = board_main};

}  // namespace tavrin::cli
