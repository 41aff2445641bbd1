// tavrin moves: the legal moves of a position, described whole.
#include <algorithm>
#include <cstdio>
#include <string>

#include "board/legal_moves.h"
#include "board/square_numbers.h"
#include "cli/cli.h"
#include "host/notation.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

// "19 (f4), 26 (d2)": square numbers with their algebraic names.
std::string squares_text(const int16_t* cells, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const int square = cell_to_square(packed_cell(cells[k]));
        if (k > 0) text += ", ";
        text += std::to_string(square) + " (" + square_name(square) + ")";
    }
    return text;
}

int widest(const MoveList& list, int count, bool algebraic) {
    size_t width = 0;
    for (int i = 0; i < count; ++i) width = std::max(width, move_text(list[i], algebraic).size());
    return static_cast<int>(width);
}

int moves_main(const Arguments& arguments) {
    Position position;
    std::string error;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    MoveList list;
    const int count = generate_legal_moves(position.board, list, position.side);
    const bool captures = count > 0 && capture_count(list[0]) > 0;
    std::printf("%s to move: %d %s\n", side_name(position.side), count,
                captures ? (count == 1 ? "capture" : "captures") : (count == 1 ? "move" : "moves"));
    const int numeric_width = widest(list, count, false), algebraic_width = widest(list, count, true);
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        std::string line = move_text(move, false);
        line.resize(static_cast<size_t>(numeric_width + 2), ' ');
        line += move_text(move, true);
        if (capture_count(move) > 0) {
            line.resize(static_cast<size_t>(numeric_width + 2 + algebraic_width), ' ');
            line += "  takes " + squares_text(move.captured, capture_count(move));
        }
        if (packed_code(move.from) != packed_code(move.to)) line += "  crowned";
        std::printf("%3d. %s\n", i + 1, line.c_str());
    }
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

const CommandEntry moves_command = {.name = "moves",
                                    .summary = "list the legal moves of a position",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = moves_main};

}  // namespace tavrin::cli
