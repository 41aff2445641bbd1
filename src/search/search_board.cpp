#include "search/search_board.h"

namespace tavrin {

PieceShare piece_shares[PACKED_WORDS];

SearchBoard search_board(const Board& board) {
    for (const int cell : PLAYABLE)
        for (const int code : {WHITE_MAN, BLACK_MAN, WHITE_KING, BLACK_KING})
            piece_shares[pack(code, cell)] = {key_table[cell][code], PIECE_SETS[pack(code, cell)],
                                              PIECE_COUNTS[cell][code]};
    return {board, piece_sets(board), pieces_key(board), eval_counts(board)};
}

}  // namespace tavrin
