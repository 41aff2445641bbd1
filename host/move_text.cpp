/*
 * Writes a move in the engine's own number notation, through a fixed buffer that move_notation
 * fills, or in algebraic squares, where a quiet move returns early with its two ends.
 */
#include "host/move_text.h"

#include "engine/host_exchange.h"
#include "host/position_text.h"

namespace tavrin::host {

std::string numeric_move(const Move& move) {
    char text[NOTATION_SIZE];
    move_notation(move, text);
    return text;
}

std::string algebraic_move(const Move& move) {
    std::string text = square_name(cell_to_square(move_from_cell(move)));
    if (capture_count(move) == 0) return text + '-' + square_name(cell_to_square(move_to_cell(move)));
    for (int k = 0; k < capture_count(move); ++k) text += ':' + square_name(cell_to_square(move.path[k]));
    return text;
}

}  // namespace tavrin::host
