// The game as the host keeps it: the positions and moves so far, and the end
// of the game by the rules of Russian checkers. Engines keep no history, so
// repetition and the draw rules are decided here.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "host/position_text.h"

namespace tavrin::host {

enum class Outcome { ongoing, white_wins, black_wins, draw };

// Fifteen moves by each side with kings only, without a capture or a man's move.
inline constexpr int KINGS_ONLY_DRAW_PLIES = 30;
// The same position with the same side to move for the third time.
inline constexpr int REPETITION_DRAW_COUNT = 3;
inline constexpr int DEFAULT_MOVE_CAP = 200;

struct Game {
    std::vector<Position> positions;  // positions[0] is the start; one more per move
    std::vector<Move> moves;
    int move_cap = DEFAULT_MOVE_CAP;  // moves by each side before a draw; 0 for none
    int kings_only_plies = 0;         // plies in a row by kings without a capture
    Outcome outcome = Outcome::ongoing;
    std::string reason;  // why the game ended, empty while it goes on
};

// Every legal move of the side to move: its captures when it has one, else its
// quiet moves, in the engine's generation order. Returns the count.
int legal_moves(const Position& position, MoveList& list);
// Pieces of one colour (WHITE or BLACK) on the board.
int count_pieces(const Board& board, int colour);
// The position after `move`, which must be legal in `position`.
Position play_move(const Position& position, const Move& move);

// A game from `start`, already decided when the side to move has no move.
Game new_game(const Position& start, int move_cap = DEFAULT_MOVE_CAP);
const Position& current_position(const Game& game);
// Plays a legal move and decides from the new position whether the game has
// ended.
void add_move(Game& game, const Move& move);
// Ends the game for a reason outside the board rules (an illegal engine move,
// a player who quits).
void end_game(Game& game, Outcome outcome, std::string reason);

// "1-0", "0-1", "1/2-1/2" or "*".
const char* outcome_text(Outcome outcome);
// The outcome in which `side` loses.
Outcome loss_for(int side);

}  // namespace tavrin::host
