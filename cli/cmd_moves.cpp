// tavrin moves: the legal moves of a position, described whole.
#include <cstdio>
#include <string>

#include "board/perft.h"
#include "cli/cli.h"
#include "engine/host_exchange.h"
#include "host/move_text.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

// "19 (e5), 26 (d2)": square numbers with their algebraic names.
std::string squares_text(const int16_t* cells, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const int square = cell_to_square(packed_cell(cells[k]));
        if (k > 0) text += ", ";
        text += std::to_string(square) + " (" + square_name(square) + ")";
    }
    return text;
}

int moves_main(const Arguments& arguments) {
    Position position;
    std::string error;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    MoveList list;
    const int count = generate_legal_moves(position.board, list, position.side);
    const bool captures = count > 0 && capture_count(list[0]) > 0;
    std::printf("%s to move: %d %s\n", position.side == WHITE ? "White" : "Black", count,
                captures ? (count == 1 ? "capture" : "captures") : (count == 1 ? "move" : "moves"));
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        std::printf("%3d. %s  %-14s", i + 1, numeric_move(move).c_str(), algebraic_move(move).c_str());
        if (capture_count(move) > 0) {
            std::printf("  takes %s  lands %s", squares_text(move.captured, capture_count(move)).c_str(),
                        squares_text(move.path, capture_count(move)).c_str());
        }
        if (packed_code(move.from) != packed_code(move.to)) std::printf("  crowned");
        std::printf("\n");
    }
    return 0;
}

constexpr OptionEntry OPTIONS[] = {FEN_OPTION};

}  // namespace

const CommandEntry moves_command = {
    "moves", "list the legal moves of a position", "", 0, 0, OPTIONS,
    "Each move in the host's numbers and in algebraic squares, with the pieces it\n"
    "takes and where it lands. A capture is compulsory: when the side to move can\n"
    "capture, only its captures are listed.\n\n"
    "examples:\n"
    "  tavrin moves\n"
    "  tavrin moves --fen B:WK5,10,25:B21",
    moves_main};

}  // namespace tavrin::cli
