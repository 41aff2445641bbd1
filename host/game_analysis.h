// The analysis of a game: the engine's view of every position, each move's
// loss against the engine's choice, the marks, and a summary of each side.
// The board analyses a game with GameAnalysisRun; `tavrin annotate` spreads the
// positions over worker processes with analyse_position and assesses the
// results with assess_game.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/egdb_index.h"
#include "host/engine_search.h"
#include "host/game.h"
#include "host/pdn.h"

namespace tavrin::host {

namespace egdb {
class Database;
}

// Engine points in one man.
inline constexpr int POINTS_PER_MAN = 200;

// Engine points as hundredths of a man, rounded half away from zero: the
// figure the annotated PDN writes, and the one every host shows.
int hundredths_of_points(int points);

// What the marks and the summary read, in engine points (a man 200), from the
// mover's view.
inline constexpr int DUBIOUS_LOSS = 60;       // a move that loses 0.3 men is ?!
inline constexpr int MISTAKE_LOSS = 140;      // 0.7 men: ?
inline constexpr int BLUNDER_LOSS = 300;      // 1.5 men: ??
inline constexpr int WON_EVAL = 300;          // above 1.5 men a side stands to win: a move to even or worse is ??
inline constexpr int FORCED_WIN_EVAL = 4950;  // a win the search saw through: a move that lets it go is ??
inline constexpr int LOSS_CLAMP = 1000;       // beyond 5 men a position is as good as won: a loss counts up to there
inline constexpr int BALANCE_EVAL = 100;      // beyond half a man one side stands better
// A critical moment's turn: a mover whom the engine's move kept at least a
// man up (WINNING_EVAL) left by the move played at most a quarter of a man up
// (DRAWN_EVAL: drawn), or a man down or worse (lost).
inline constexpr int WINNING_EVAL = POINTS_PER_MAN;
inline constexpr int DRAWN_EVAL = POINTS_PER_MAN / 4;

// A move that the search would mark is searched again, the move played and
// the engine's, this many plies deeper (or for CHECK_TIME_FACTOR times the
// time), and marked by those figures: a search this much deeper takes back
// most marks of a shallow one that it would not confirm.
inline constexpr int CHECK_PLIES = 4;
inline constexpr double CHECK_TIME_FACTOR = 4;

// What the engine found in one position of a game.
struct PositionAnalysis {
    bool done = false;
    int legal_moves = 0;  // 0: the side to move has lost; 1: its move is forced
    // The position's value for the side to move, in engine points: the
    // search's score, forced moves played through to the next choice. A
    // forced position before the game's last takes the next one's instead.
    std::optional<int> score;
    std::vector<Move> line;  // the engine's move and the line it expects
    // When the engine's move is not the one played: its value for the mover,
    // from a search of the position after it, as deep as the search of the
    // position after the move played.
    std::optional<int> alternative;
    // When the move played would be marked: the values for the mover of the
    // engine's move and of the move played from the deeper search, which
    // then judge the move; `line` then follows the engine's move deeper.
    std::optional<int> checked_alternative, checked_played;
};

struct MoveAssessment {
    bool forced = false;
    int eval_after = 0;        // the value of the position after the move, from White's view
    int loss = 0;              // what the move gave away against the engine's move, at least 0
    int nag = 0;               // NAG_DUBIOUS, NAG_MISTAKE, NAG_BLUNDER or 0
    std::vector<Move> better;  // on a marked move: the engine's move and its line
    bool checked = false;      // judged by the deeper search
    // The endgame database's value of the position after the move, for its
    // side to move, and in words with the tournament rules beside it; then
    // eval_after is the database's, not the engine's.
    std::optional<egdb::Value> database;
    std::string database_words;
    // Judged by the database: the move kept its result (no mark) or threw it
    // away (??, `better` the database's line).
    bool database_judged = false;
};

// What the endgame database says of a position of the game.
struct DatabaseValue {
    bool known = false;
    egdb::Value value = egdb::DRAW;  // for the side to move
    // When the move played from here is worse than another by the database:
    // the mover's result (-1 loss, 0 draw, 1 win) of the position's own value
    // or, from a position outside the database, of its best move into it.
    std::optional<int> better_result;
    std::vector<Move> line;  // the better move and the database's line after it
};

// A move that marks a turn of the game: a marked one, or one that took its
// side from winning to drawn or lost.
enum class Turn { none, drawn, lost };
struct CriticalMoment {
    int ply = 0;  // the move's place in the game, 0 the first
    int nag = 0;
    Turn turn = Turn::none;
    // The values for the mover of the engine's move and of the move played,
    // the figures that judged the move.
    int before = 0, after = 0;
};

struct SideSummary {
    int moves = 0;  // moves assessed, forced ones aside
    int total_loss = 0;
    int dubious = 0, mistakes = 0, blunders = 0;
    // The move after which the evaluation stayed against this side to the
    // end, -1 for none.
    int lost_balance_ply = -1;
    std::vector<CriticalMoment> critical;  // in the order of the game
};

struct GameAnalysis {
    std::vector<PositionAnalysis> positions;  // one for each position of the game
    std::vector<MoveAssessment> moves;        // every move, or those before the first not yet known
    SideSummary sides[2];                     // White's, Black's
    // One for each position when an endgame database was looked at, else empty.
    std::vector<DatabaseValue> database;
};

// The moves of the database's line drawn for a marked move.
inline constexpr int DATABASE_LINE_PLIES = 12;

// Looks up every position of the game that the database holds, and the moves
// that the database marks (assess_game judges by them). Positions it cannot
// read are left to the engine; `error` receives the first such reason.
void probe_game(const Game& game, egdb::Database& database, GameAnalysis& analysis, std::string& error);

// The mark of a move that is worth `played` to the mover where the engine's
// move is worth `best`.
int mark_of_move(int best, int played, bool forced);

// The value of `position` for its side to move: its forced moves played
// through, then a search; a side without a move has lost. `result.line` holds
// the forced moves, then the search's line.
bool position_value(const Position& position, const PositionSearch& search, SearchResult& result, std::string& error);

// Analyses position `index` of the game (0 the start): a search of it and,
// when the engine prefers another move than the one played, of the positions
// after that move and after the one played; when those would mark the move
// played, both again with `deeper` (when set). False with the reason when a
// search fails.
bool analyse_position(const Game& game, size_t index, const PositionSearch& search, const PositionSearch& deeper,
                      PositionAnalysis& analysis, std::string& error);
// Without the deeper check.
bool analyse_position(const Game& game, size_t index, const PositionSearch& search, PositionAnalysis& analysis,
                      std::string& error);

// The deeper search of the check for the search of `depth` plies or of
// `seconds` (depth 0): CHECK_PLIES deeper, to the engine's deepest, or
// CHECK_TIME_FACTOR times as long.
int check_depth(int depth, int plies = CHECK_PLIES);
double check_seconds(double seconds);

// A search that gives again what it found for the last positions it was
// asked about, kept in `memory` (which may outlive it): the analysis of a
// position searches the one after the move played, which the next position's
// analysis searches again. For searches that depend on the position alone.
struct SearchMemory {
    std::vector<std::pair<Position, SearchResult>> kept;  // the latest last
};
PositionSearch remembering_search(PositionSearch search,
                                  std::shared_ptr<SearchMemory> memory = std::make_shared<SearchMemory>());

// The assessment of the moves and the summaries from the positions analysed.
void assess_game(const Game& game, GameAnalysis& analysis);

// A game's analysis carried out a position at a time, so that its owner can
// fit it between other work on the engine, show how far it got and drop it at
// any point, as the board's "Analyse game" does.
class GameAnalysisRun {
public:
    // With a database, its positions are judged by it (probe_game).
    explicit GameAnalysisRun(Game game, egdb::Database* database = nullptr);

    const Game& game() const { return game_; }
    size_t positions() const { return game_.positions.size(); }
    // The positions analysed so far; the next one to analyse has this index.
    size_t done() const { return next_; }
    bool finished() const { return next_ == positions(); }

    // Analyses the next position, with the deeper check when `deeper` is
    // set; false with the reason when its search fails or is stopped, the
    // position then still to do.
    bool step(const PositionSearch& search, const PositionSearch& deeper, std::string& error);
    bool step(const PositionSearch& search, std::string& error) { return step(search, {}, error); }
    // Takes the next position's analysis, made elsewhere by analyse_position
    // (on another thread, say).
    void record(PositionAnalysis found);

    // What has been analysed, assessed.
    const GameAnalysis& analysis() const { return analysis_; }

private:
    Game game_;
    GameAnalysis analysis_;
    size_t next_ = 0;
};

// "17. 22-18" or "17... 9-14": the move of `ply` with its number.
std::string numbered_move(const Game& game, size_t ply, bool algebraic);
// A critical moment in words: "17. 22-18 ??", "17. 22-18 (winning to drawn)".
std::string critical_moment_text(const Game& game, const CriticalMoment& moment, bool algebraic);

// The summary of both sides in words.
std::string summary_text(const Game& game, const GameAnalysis& analysis, bool algebraic);
// A side's average loss a move in men ("0.12"), as the summary gives it; empty
// for a side with no move assessed.
std::string average_loss_text(const SideSummary& side);

// The analysis written into the record as the engine's notes, beside what
// the record's author wrote: after each move assessed its evaluation, its
// mark and, on a marked move, the engine's move and line; the summary before
// the first move; `annotator` names the engine and its depth or time in the
// Annotator tag, or in ENGINE_ANNOTATOR_TAG when a person's name is there.
void annotate_record(GameRecord& record, const GameAnalysis& analysis, const std::string& annotator, bool algebraic);

// A position's analysis as one line of text, for a worker process to hand
// back, and read back against the position.
std::string position_analysis_text(const Position& position, const PositionAnalysis& analysis);
bool read_position_analysis(std::string_view text, const Position& position, PositionAnalysis& analysis);

}  // namespace tavrin::host
