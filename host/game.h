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
    std::vector<Move> undone;  // moves taken back, the next one to redo last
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
// Takes back the last move (false when there is none), keeping it for redo.
// A game that had ended goes on again from the earlier position.
bool undo_move(Game& game);
// Plays the move last taken back again (false when there is none). Playing
// any other move with add_move forgets the moves taken back.
bool redo_move(Game& game);
// Takes back moves until a human (`human[side]`, by WHITE and BLACK) is to
// move again: in a game against an engine, the engine's reply and the
// player's own move. Returns the number of moves taken back: 0, with the game
// unchanged, when no earlier position has a human to move.
int take_back_to_human(Game& game, const bool human[3]);
// Plays again the moves that take_back_to_human took back, up to the next
// position with a human to move. Returns the number of moves played.
int redo_to_human(Game& game, const bool human[3]);

// Ends the game for a reason outside the board rules (an illegal engine move,
// a player who quits).
void end_game(Game& game, Outcome outcome, std::string reason);

// "1-0", "0-1", "1/2-1/2" or "*".
const char* outcome_text(Outcome outcome);
// The outcome in which `side` loses.
Outcome loss_for(int side);

}  // namespace tavrin::host
