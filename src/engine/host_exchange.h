// Conversions between the host's board, move record and square numbers and
// the engine's own records.
#pragma once

#include "board/board.h"
#include "board/square_numbers.h"
#include "engine/tavrin.h"

namespace tavrin {

using HostBoard = int[8][8];

inline constexpr int HOST_RECORD_BYTES = 268;
inline constexpr int HOST_CAPTURE_ENTRIES = 12;  // captured squares and pieces
inline constexpr int HOST_LANDING_ENTRIES = 12;  // entry 0 is never written

// The one record buffer of the process: filled by move_to_host, copied out
// whole by getmove and by islegal.
extern HostMove host_move_buffer;

struct HostSquare {
    int x;
    int y;
};

// Host coordinates of a playable cell.
HostSquare cell_to_xy(int cell);
// Playable cell of a square number, or 0 for a number outside 1..32.
int square_to_cell(int square);
// Playable cell of host coordinates, or 0 for a square that is not playable.
int xy_to_cell(int x, int y);

// True when the host's board holds only valid values on its playable squares
// (0, 5, 6, 9, 10), at most 12 pieces of each colour, and `side` is 1 or 2.
// Every entry point refuses anything else before doing any work.
bool host_position_is_valid(const HostBoard board, int side);

Board board_from_host(const HostBoard board);
void board_to_host(const Board& board, HostBoard host);

// Fills host_move_buffer with the fields the move uses; other bytes keep what
// an earlier move wrote there.
void move_to_host(const Move& move);

}  // namespace tavrin
