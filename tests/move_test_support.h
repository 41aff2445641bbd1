// Boards, random positions and a plain reference generator for the move
// generation tests.
#pragma once

#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "board/board.h"

namespace tavrin::test {

struct Piece {
    int code;
    int cell;
};

// An empty board with the pieces named, by cell.
inline Board board_with(std::initializer_list<Piece> pieces) {
    Board board = empty_board();
    for (const Piece& p : pieces) board[p.cell] = p.code;
    return board;
}

// A move as plain numbers: codes and cells, captured pieces and landings.
struct PlainMove {
    int from_code;
    int from;
    int to_code;
    int to;
    std::vector<std::pair<int, int>> captured;  // code, cell
    std::vector<int> path;
    bool operator==(const PlainMove&) const = default;
};

// Only the words a move uses.
inline PlainMove plain(const Move& m) {
    PlainMove p{packed_code(m.from), packed_cell(m.from), packed_code(m.to), packed_cell(m.to), {}, {}};
    for (int k = 0; k < capture_count(m); ++k) {
        p.captured.emplace_back(packed_code(m.captured[k]), packed_cell(m.captured[k]));
        p.path.push_back(m.path[k]);
    }
    return p;
}

inline std::vector<PlainMove> plain_list(const MoveList& list, int count) {
    std::vector<PlainMove> moves;
    for (int i = 0; i < count; ++i) moves.push_back(plain(list[i]));
    return moves;
}

// A board with random cell values on the playable cells: each cell empty
// with probability `empty_share`, else one of the four pieces. Men may stand
// on their own crowning row; such boards are outside play but valid input.
inline Board random_board(std::mt19937& rng, double empty_share) {
    static constexpr int CODES[] = {WHITE_MAN, BLACK_MAN, WHITE_KING, BLACK_KING};
    std::uniform_real_distribution<double> share(0.0, 1.0);
    Board board = empty_board();
    for (const int cell : PLAYABLE)
        if (share(rng) >= empty_share) board[cell] = CODES[rng() % 4];
    return board;
}

// Reference generators, written from the rules for clarity and nothing else:
// boards are copied at every step and lists grow without a limit.
std::vector<PlainMove> reference_captures(const Board& board, int side);
std::vector<PlainMove> reference_quiet_moves(const Board& board, int side);

}  // namespace tavrin::test
