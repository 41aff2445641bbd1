#include "board/legal_moves.h"
#include "engine/move_request.h"

namespace tavrin {

int check_move(const HostBoard host, int side, int from, int to, HostMove* move) {
    if (move == nullptr || !host_position_is_valid(host, side)) return 0;
    Board board = board_from_host(host);
    MoveList list;
    const int count = generate_legal_moves(board, list, side);
    if (count == 0) return 0;

    // The first move in generation order whose two squares match wins, so of
    // two captures with the same ends the one generated first is reported.
    int accepted = -1;
    for (int i = 0; i < count && accepted < 0; ++i)
        if (cell_to_square(move_from_cell(list[i])) == from && cell_to_square(move_to_cell(list[i])) == to)
            accepted = i;
    if (accepted >= 0) move_to_host(list[accepted]);
    // The record goes out on a refusal too, holding the last accepted move.
    *move = host_move_buffer;
    return accepted >= 0 ? 1 : 0;
}

}  // namespace tavrin
