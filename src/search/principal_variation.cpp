/*
 * Follows the stored table moves from the root to spell out the expected line of play. Each step
 * matches the stored move against the legal moves, makes it on a copy of the board and probes
 * again for the other side.
 */
#include "search/principal_variation.h"

#include <cstring>

#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/square_numbers.h"
#include "hash/transposition_table.h"

namespace tavrin {
namespace {

// The stored move of the position, (-1, -1) when the table has none.
void probe_table_move(const Board& board, int side, int& from, int& to) {
    int score = 0, alpha = -WIN_SCORE, beta = WIN_SCORE;
    from = -1;
    to = -1;
    tt_probe(board, PROBE_MOVE_ONLY, score, alpha, beta, from, to, side);
}

}  // namespace

void build_pv(const Board& root, char text[PV_TEXT_SIZE], int side) {
    Board board = root;
    int from, to;
    probe_table_move(board, side, from, to);
    text[0] = '\0';
    int index = 0;
    // The step limit ends the walk when stored moves lead back to an earlier position.
    for (int steps = 0; from != -1 && to != -1 && steps < PV_MAX_MOVES; ++steps) {
        MoveList list;
        const int count = generate_legal_moves(board, list, side);
        if (count == 0) break;
        // The last match wins; with none, the index of the step before stays.
        for (int i = 0; i < count; ++i)
            if (move_from_cell(list[i]) == from && move_to_cell(list[i]) == to) index = i;
        // A kept index can lie past a shorter list, such as 7 with only 5 moves.
        if (index >= count) break;

        char notation[NOTATION_SIZE];
        move_notation(list[index], notation);
        make_move(board, list[index]);
        side = opponent(side);
        probe_table_move(board, side, from, to);
        const size_t used = std::strlen(text);
        text[used] = ' ';
        // The fixed-size copy brings the notation's NUL along, which the next strlen needs.
        std::memcpy(text + used + 1, notation, NOTATION_SIZE);
    }
}

}  // namespace tavrin
