// The game as the host keeps it: the positions and moves so far, and the end
// of the game by the rules of Russian checkers and its tournaments. Engines
// keep no history, so repetition and the draw rules are decided here; the
// engine's search knows none of them.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "host/position_text.h"
#include "host/reason.h"

namespace tavrin::host {

enum class Outcome { ongoing, white_wins, black_wins, draw };

// The rule that ended a game, for the counts of a match.
enum class Ending {
    none,           // the game goes on
    no_move,        // the side to move has no legal move
    no_pieces,      // a side has no pieces left
    repetition,     // the same position for the third time
    kings_only,     // 15 moves by each side with kings only
    lone_king,      // three kings or more did not catch a lone king in 15 moves
    main_road,      // three pieces did not beat a lone king on the main road in 5 moves
    few_hunters,    // two pieces or a king alone did not beat a lone king in 5 moves
    small_ending,   // 4 or 5 pieces, both sides with kings, the balance unchanged for 30 moves
    larger_ending,  // 6 or 7 pieces, likewise for 60 moves
    move_cap,       // the cap on the number of moves
    other,          // a reason outside the board rules (end_game)
};
inline constexpr int ENDING_KINDS = static_cast<int>(Ending::other) + 1;

// Fifteen moves by each side with kings only, without a capture or a man's move.
inline constexpr int KINGS_ONLY_DRAW_PLIES = 30;
// The same position with the same side to move for the third time.
inline constexpr int REPETITION_DRAW_COUNT = 3;
// Tournament rules, counted from the move that made the balance of pieces
// (the men and kings of each side) what it is: three kings or more against a
// lone king draw when the stronger side has not taken it by its 15th move;
// with kings on both sides, an unchanged balance draws after 30 moves each in
// an ending of 4 or 5 pieces, after 60 in one of 6 or 7. Shorter hunts: three
// pieces, a king among them, against a lone king that stood on the main road
// (a1-h8) when the balance arose, and two pieces, a king among them, or a
// king alone against a lone king, draw when the stronger side has not won by
// its 5th move.
inline constexpr int LONE_KING_DRAW_MOVES = 15;
inline constexpr int LONE_KING_HUNTERS = 3;
inline constexpr int MAIN_ROAD_DRAW_MOVES = 5;
inline constexpr int MAIN_ROAD_HUNTERS = 3;
inline constexpr int FEW_HUNTERS_DRAW_MOVES = 5;
inline constexpr int FEW_HUNTERS = 2;
inline constexpr int SMALL_ENDING_DRAW_PLIES = 60;
inline constexpr int LARGER_ENDING_DRAW_PLIES = 120;
inline constexpr int DEFAULT_MOVE_CAP = 200;

struct Game {
    std::vector<Position> positions;  // positions[0] is the start; one more per move
    std::vector<Move> moves;
    std::vector<Move> undone;         // moves taken back, the next one to redo last
    int move_cap = DEFAULT_MOVE_CAP;  // moves by each side before a draw; 0 for none
    int kings_only_plies = 0;         // plies in a row by kings without a capture
    int balance_plies = 0;            // plies since the last capture or crowning, or the start
    Outcome outcome = Outcome::ongoing;
    Ending ending = Ending::none;
    std::string reason;  // why the game ended, in the rule's words; empty while it goes on
    // For Ending::other, the kind and the parts of that reason when end_game
    // was given them; a board rule's kind follows from `ending`.
    Reason other_reason;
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
int take_back_to_human(Game& game, const BySide<bool>& human);
// Plays again the moves that take_back_to_human took back, up to the next
// position with a human to move. Returns the number of moves played.
int redo_to_human(Game& game, const BySide<bool>& human);

// Ends the game for a reason outside the board rules (an illegal engine move,
// a player who quits).
void end_game(Game& game, Outcome outcome, std::string reason);
void end_game(Game& game, Outcome outcome, Reason reason);

// A few words naming the rule, for a count of games by the way they ended:
// "no legal move", "three kings against a lone king, 15 moves".
const char* ending_name(Ending ending);

// The kind of a board rule's end of a game, as the page's words name it
// (empty for none and for Ending::other). A new Ending needs its case here
// and its words under "why.KIND" in the page's tables.
Kind ending_kind(Ending ending);
// Why the game ended, with its kind: a board rule's, with the side that lost
// or the move cap among its params, or the one given to end_game.
Reason end_reason(const Game& game);

// "1-0", "0-1", "1/2-1/2" or "*".
const char* outcome_text(Outcome outcome);
// "White wins", "Black wins", "a draw" or "the game goes on".
const char* outcome_words(Outcome outcome);
// The outcome in which `side` loses.
Outcome loss_for(int side);

}  // namespace tavrin::host
