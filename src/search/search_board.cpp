/*
 * Builds the search's position from a plain board, and a plain board back from the piece sets, so
 * that carried values can be compared with fresh ones.
 */
#include "search/search_board.h"

namespace tavrin {

PieceShare piece_shares[PACKED_WORDS];

SearchBoard search_board(const Board& board) {
    for (const int cell : PLAYABLE)
        for (const int code : {WHITE_MAN, BLACK_MAN, WHITE_KING, BLACK_KING})
            piece_shares[pack(code, cell)] = {key_table[cell][code], PIECE_SETS[pack(code, cell)],
                                              PIECE_COUNTS[cell][code]};
    return {piece_sets(board), pieces_key(board), eval_counts(board)};
}

Board board_of(const PieceSets& sets) {
    Board board = empty_board();
    for (const int cell : PLAYABLE) {
        const uint32_t bit = cell_bit(cell);
        // A cell in neither colour set keeps what empty_board put there.
        if ((sets.white | sets.black) & bit)
            board[cell] = (sets.white & bit ? WHITE : BLACK) | (sets.kings & bit ? KING : MAN);
    }
    return board;
}

bool is_consistent(const SearchBoard& s) {
    const Board board = board_of(s.sets);
    const EvalCounts counts = eval_counts(board);
    // Only agreement is tested: sets, key and counts that all lack the same piece still pass.
    return s.key == pieces_key(board) && s.counts == counts;
}

}  // namespace tavrin
