// Puzzles from a player's own games: the positions of a game where the side
// to move has a single move that wins, found by scoring every legal move and
// confirmed by a deeper search, and written as PDN puzzles (the position as
// FEN, the winning move and the engine's line as the move text).
//
// A position is a puzzle when, by the scores of its moves (engine points from
// the mover's view, each counted up to LOSS_CLAMP either way):
//  - it has two legal moves at least (a forced move is no question);
//  - the best move scores PUZZLE_WIN (1.5 men) or more, a won position
//    included;
//  - the gain, the best score less the next best, is PUZZLE_MARGIN (0.7 men)
//    or more: no other move comes near it;
//  - the side does not stand won without the move: the next best move wins
//    no more than PUZZLE_WIN, the puzzle's own gain, so that finding the move
//    is what wins.
// Both the best and the next best move are then searched PUZZLE_DEEPER plies
// deeper, and the rules must hold again for those two scores.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine_search.h"
#include "host/game.h"
#include "host/pdn.h"

namespace tavrin::host {

inline constexpr int PUZZLE_WIN = 300;     // the best move wins 1.5 men at least
inline constexpr int PUZZLE_MARGIN = 140;  // and no other move is within 0.7 men of it
inline constexpr int PUZZLE_DEEPER = 4;    // plies deeper for the confirming searches
// The depth at which every move is scored unless another is asked for: a
// position then costs about what annotate's search of it does, and the
// puzzles found hold when searched four plies deeper still (docs/command-line.md).
inline constexpr int DEFAULT_PUZZLE_DEPTH = 14;
// The solution is the engine's line cut to at most this many plies, ending
// on the solver's move.
inline constexpr int PUZZLE_SOLUTION_PLIES = 9;

enum class PuzzleVerdict {
    puzzle,
    forced,        // fewer than two legal moves
    no_win,        // the best move does not win PUZZLE_WIN
    close_second,  // another move comes within PUZZLE_MARGIN of the best
    already_won,   // the next best move wins more than PUZZLE_WIN already
};

// The verdict on a position from the scores of its best and next best move,
// in engine points from the mover's view.
PuzzleVerdict judge_puzzle(int best, int second);
// The same from every move's score, in any order; fewer than two is forced.
PuzzleVerdict judge_puzzle(std::vector<int> scores);

// The solution as a puzzle shows it: the line cut to
// PUZZLE_SOLUTION_PLIES at most, then back to the solver's last capture or
// crowning within that when there is one (where the line wins what it wins),
// else to the solver's last move within it.
std::vector<Move> solution_of(const std::vector<Move>& line);

struct Puzzle {
    Position position;
    std::vector<Move> solution;  // the winning move first
    int score = 0;               // its value by the deeper search, the mover's view
    Move second_move{};          // the next best move by the first search
    int second = 0;              // its value by the deeper search
    int depth = 0, deeper = 0;   // what the two searches were told, for the record
};

// How the positions are searched: `scan` scores every move, `confirm` the best
// two again, deeper; the depths are for the record.
struct PuzzleSearches {
    PositionSearch scan, confirm;
    int depth = 0, deeper = 0;
};

enum class PuzzleSearchOutcome { found, none, stopped, failed };

// Looks for a puzzle in `position`. A raised `*stop` ends the search:
// `stopped`. `failed` with the reason when a search fails for another cause.
PuzzleSearchOutcome find_puzzle(const Position& position, const PuzzleSearches& searches, const int* stop,
                                Puzzle& puzzle, std::string& error);

// A puzzle of a game: where it stands in the main line.
struct GamePuzzle {
    size_t ply = 0;  // its position is game.positions[ply]
    Puzzle puzzle;
};

// Told after each position of a game: positions done and in all.
using PuzzleProgress = std::function<void(size_t done, size_t positions, const std::vector<GamePuzzle>& found)>;

// The puzzles of every position of the game's main line. The positions the
// game then went through along a puzzle's solution, as far as it followed
// it, are the same combination and are passed over. `found` holds what was
// found when it stops or fails; the outcome is `stopped` or `failed` then,
// `found` or `none` else.
PuzzleSearchOutcome find_game_puzzles(const Game& game, const PuzzleSearches& searches, const int* stop,
                                      const PuzzleProgress& progress, std::vector<GamePuzzle>& found,
                                      std::string& error);

// "17..." for Black's 17th move: the number a move at `ply` of the record's
// game has, and its side.
std::string move_number_text(const GameRecord& record, size_t ply);

// A puzzle as a record: the source's Event, Site, Date, Round, White and
// Black; Result "*", GameType 25, SetUp 1 and the FEN; a Source tag naming
// `source_name`, the game's number in it and the move ("games.pdn, game 3,
// Black's move 17"); `annotator` in the
// Annotator tag; the solution as the moves, numbered as in the game; and a
// comment with the scores, the next best move and the move played in the
// game.
GameRecord puzzle_record(const GamePuzzle& found, const GameRecord& source, int source_number,
                         std::string_view source_name, const std::string& annotator);

}  // namespace tavrin::host
