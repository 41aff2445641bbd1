// One game at a table: who plays each side, the clocks, the position shown,
// take-back and redo, resignation and draw offers, the hint and the analysis
// flag, a loaded record and the game's end. It runs no engine and keeps no
// lock: it says what the engine must search next and takes the answer, so
// that the board and the terminal play by the same rules. Times are seconds
// on any steady scale the caller passes in (a real clock, or a test's own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/engine_calls.h"
#include "host/game.h"
#include "host/game_clock.h"
#include "host/levels.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/reason.h"
#include "host/status_line.h"

namespace tavrin::host {

struct Players {
    BySide<bool> engine = {false, true};  // White a person, Black the engine
    BySide<int> level = {FULL_LEVEL, FULL_LEVEL};
    double seconds = 1.0;     // an engine move in a game without clocks
    double max_seconds = -1;  // its hard limit; below 0 for default_max_seconds(seconds)
};

// The most time an engine move may be given.
inline constexpr double MAX_MOVE_SECONDS = 1e6;

// Our host's rule, not the engine's: the engine takes a draw offered when its
// evaluation after a search is within a quarter of a man (50 points) of even.
inline constexpr int DRAW_ACCEPT_POINTS = 50;

// Why the table refused an operation, one name a reason; `none` when it did not.
enum class Refusal {
    none,
    game_over,        // the game shown has ended
    engine_to_move,   // the side to move is the engine's
    engine_thinking,  // the engine is making its move
    illegal_move,     // the move entered is none of the legal moves
    no_move_to_undo,
    no_move_to_redo,
    ply_outside_game,
    bad_time_control,
    bad_move_time,
    bad_level,
    engine_busy,          // a hint asked while the engine searches
    analysis_shows_best,  // a hint asked during an analysis
    no_legal_move,        // the side to move has none: nothing to search
    not_searching,        // stop asked with no search running
    no_engine_move_due,   // resume asked with no engine move held back
    nobody_to_resign,     // the engine plays both sides
    draw_needs_engine,    // a draw is offered to the engine, which plays no side
    draw_on_your_move,    // offered while the engine makes its move
    draw_being_weighed,   // offered again before the answer
    draw_decided,         // the position is decided: no draw to offer
    lost_on_time,         // undo, redo or a move away from a game lost on time
};

// What an operation of the table answers: done, or refused with the reason
// (its English words and its kind, with the details of this case).
struct TableAnswer {
    Refusal refusal = Refusal::none;
    Reason reason;
    bool done() const { return refusal == Refusal::none; }
};

enum class SearchKind { move, hint, analysis, draw };
// "move", "hint", "analysis", "draw".
const char* search_kind_name(SearchKind kind);

enum class SearchState { waiting, running, done, stopped, failed, yielded };
// "waiting", "running", "done", "stopped", "failed", "yielded".
const char* search_state_name(SearchState state);

// What the engine must search next.
struct SearchOrder {
    SearchKind kind = SearchKind::move;
    Position position;
    int level = FULL_LEVEL;  // a move's level; hints, analyses and draws are weighed at full strength
    double seconds = 0;      // the budget handed to the engine
    double max_seconds = 0;  // its hard limit; 0 for none
    bool yields = false;     // an analysis gives way to any other search
};

// The answer of the engine's search.
struct SearchOutcome {
    bool ok = false;
    EngineAnswer answer;   // when ok
    std::string error;     // when not
    bool yielded = false;  // stopped to let another search go first

    // A move looked up in the endgame database, not searched.
    bool database = false;
};

// The search the table waits for, or the last one.
struct TableSearch {
    SearchKind kind = SearchKind::move;
    Position position;
    SearchState state = SearchState::waiting;
    bool stop_asked = false;
    std::vector<std::string> lines;  // its status lines so far, in order
    uint64_t number = 0;             // counts the table's searches: a new search, a new number
};

class PlayTable {
public:
    PlayTable();

    // ---- the game and the view ----
    const Game& game() const { return game_; }
    int shown() const { return shown_; }
    const Position& shown_position() const { return game_.positions[static_cast<size_t>(shown_)]; }
    bool at_end() const { return shown_ == static_cast<int>(game_.moves.size()); }
    const Players& players() const { return players_; }
    const GameClock& clock() const { return clock_; }
    bool analysis() const { return analysis_; }
    const std::optional<TableSearch>& search() const { return search_; }
    bool searching() const { return search_ && search_->state <= SearchState::running; }
    // The engine's move of the position shown, once a hint found it.
    std::optional<Move> hint() const;
    // Per move played: what the engine's search for it told; none for a person's.
    const std::vector<std::optional<SearchReport>>& reports() const { return reports_; }
    const std::vector<std::optional<SearchReport>>& redo_reports() const { return redo_reports_; }
    // What a person should know now (a declined draw, a stopped analysis), or "".
    const Reason& notice() const { return notice_; }
    const std::optional<GameRecord>& loaded() const { return loaded_; }
    // A loaded game whose engine move waits for the person's word.
    bool engine_waits() const;
    // The legal moves may be entered at the position shown.
    bool person_may_move() const;
    // The side a person plays: the one to move when both do; 0 when the engine plays both.
    int person_side() const;
    // The game ended by a flag fall: no undo, redo or move can reopen it.
    bool lost_on_time() const { return lost_on_time_; }
    // Moves played or taken back: a game someone would miss.
    bool has_moves() const { return !game_.moves.empty() || !game_.undone.empty(); }

    // ---- what people do ----
    TableAnswer play(const MoveEntry& entry, double now);
    // A move already found: refused unless it is a legal move of the position shown.
    TableAnswer play(const Move& move, double now);
    TableAnswer undo(double now);
    TableAnswer redo(double now);
    TableAnswer show(int ply);
    TableAnswer start_from(const Position& start, const TimeControl& control, double now,
                           int move_cap = DEFAULT_MOVE_CAP);
    // A game read from PDN; `notice` says what to know of its reading.
    void load(GameRecord record, Reason notice = {});
    // A game saved earlier, back as it was: its record (kept as a loaded one
    // only when `as_loaded`), its players, whether its engine move waited,
    // and its clocks with `left` for each side, the side to move's running
    // from `now` (a time below 0: its control's). An end its moves do not
    // show (a resignation, a flag fall) comes from the record's result and
    // Termination tag.
    void restore(GameRecord record, const Players& players, bool held, bool as_loaded, const TimeControl& control,
                 const BySide<double>& left, double now);
    TableAnswer set_players(const Players& players);
    TableAnswer ask_hint(double now);
    void set_analysis(bool on);
    // "Move now", or the end of a hint or an analysis: true when the running
    // search is to be told to stop, false when it was dropped (it had found
    // nothing yet).
    TableAnswer stop_search(bool& tell_engine);
    TableAnswer resign(double now);
    TableAnswer offer_draw(double now);
    TableAnswer resume();
    // Ends the game when the side to move's time has run out at `now`; true
    // when it ended it. Any search for that side is then dropped.
    bool check_clock(double now);
    void clear_notice() { notice_ = {}; }

    // ---- the engine's side ----
    // The search the engine should start now, if any; the table then waits
    // for it (search() describes it) until search_done or search_dropped.
    std::optional<SearchOrder> next_search(double now);
    void search_started();
    void search_line(const std::string& line);
    void search_done(const SearchOutcome& outcome, double now);
    // The engine could not take the search (it has stopped): it failed.
    void search_not_started();
    // The search is no longer wanted (nobody watches the game): forgotten.
    void drop_search();

    // The game as a record: a loaded one with everything it held (what follows
    // a changed move dropped), else a new record with `engine_name` for the
    // engine's sides.
    GameRecord record(const std::string& engine_name) const;
    // The loaded game's first moves that are still played.
    size_t loaded_moves_kept() const;

private:
    TableAnswer may_play() const;
    TableAnswer game_over() const;
    TableAnswer time_lost(Kind kind, const std::string& what) const;
    void play_found(const Move& move, double now);
    void take_back_to(int ply);
    BySide<bool> persons() const { return {!players_.engine[WHITE], !players_.engine[BLACK]}; }
    void show_new_end();
    void add(const Move& move, std::optional<SearchReport> report, double now);
    void end_now(Outcome outcome, Reason reason, double now);
    void follow_clock(bool moved, double now);
    void finish_engine_move(const SearchOutcome& outcome, double now);
    void answer_draw_offer(const SearchOutcome& outcome, double now);
    void begin_search(SearchKind kind, const Position& position);
    SearchOrder order(SearchKind kind, const Position& position, double now) const;
    std::string player_name(int side, const std::string& engine_name) const;

    Game game_;
    std::vector<std::optional<SearchReport>> reports_;
    std::vector<std::optional<SearchReport>> redo_reports_;  // for the moves taken back, the next one last
    int shown_ = 0;
    Players players_;
    bool analysis_ = false;
    GameClock clock_;  // its control is off in a game without clocks
    std::optional<TableSearch> search_;
    bool ordered_ = false;  // the search was handed to the engine by next_search
    uint64_t searches_ = 0;
    struct Hint {
        Position position;
        Move move;
    };
    std::optional<Hint> hint_;
    std::optional<GameRecord> loaded_;
    bool edited_ = false;  // moves changed since it was loaded
    // A loaded game: the engine makes no move of its own until the person
    // plays, chooses the sides or lets it go on.
    bool held_ = false;
    // Who made the moves of each side: a side may pass from a person to the engine.
    BySide<bool> moved_by_person_ = {false, false};
    BySide<bool> moved_by_engine_ = {false, false};
    Reason notice_;
    // The game ended by a flag fall: its clock cannot be wound back.
    bool lost_on_time_ = false;
};

}  // namespace tavrin::host
