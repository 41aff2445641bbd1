// One game in a browser tab: its table of play (host/play_table.h), which
// holds every rule of play, behind a lock; the engine's searches that the
// table orders; the pages that watch it; the analysis of the whole game; and
// the game as JSON for the page. Every request of the page becomes one call
// here, answered 4xx with the table's reason, changing nothing, when refused.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/egdb_probe.h"
#include "host/game_clock.h"
#include "host/play_table.h"
#include "host/game_analysis.h"
#include "host/move_scores.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "web/engine_service.h"
#include "web/game_json.h"
#include "web/game_store.h"
#include "web/server_log.h"

namespace tavrin::web {

struct Reply {
    int status = 200;
    host::Reason error;  // the reason of a 4xx
};

using host::Players;

// The times per move the board offers, as the error of set_players says.
inline constexpr double MIN_MOVE_SECONDS = 0.05;
inline constexpr double MAX_MOVE_SECONDS = 600;

// The depths that "Analyse game" takes, as the error of annotate says.
inline constexpr int MIN_ANNOTATE_DEPTH = 1;
inline constexpr int MAX_ANNOTATE_DEPTH = 30;

// Where the analysis of the whole game stands; "loaded": read from a PDN.
enum class AnnotationState { running, done, stopped, failed, loaded };

using Clock = std::chrono::steady_clock;

// A page's live connection to its game. Told of every change, on whichever
// thread made it and with the game's lock held: it only schedules the sending
// of the new state, and never calls back into the session from there.
class SessionWatcher {
public:
    virtual ~SessionWatcher() = default;
    virtual void state_changed() = 0;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    // With a store, the game is saved there after every change, under a key
    // of its own (a new one for each new game or game loaded). With a
    // database, the state gives the value of the position shown when the
    // database holds it, and the engine plays its moves there (while
    // database moves are on, as they are from the start).
    Session(std::string id, EngineService& engine, std::string engine_name, ServerLog log = {},
            GameStore* store = nullptr, host::egdb::Database* database = nullptr);
    const std::string& id() const { return id_; }
    // The key of the game in the store; not a secret, unlike the id.
    std::string key();
    // The short name of the game in the server's log.
    std::string tag() const { return id_.substr(0, 6); }

    Reply play(const host::MoveEntry& entry);
    Reply undo();
    Reply redo();
    Reply show(int ply);
    // A new game, or a set-up position, with clocks when `control` is on.
    Reply start_from(const host::Position& start, const host::TimeControl& control = {});
    // A game read from PDN; `notice` says what the page should know of its
    // reading (a game read only in part), shown until the next change.
    Reply load(host::GameRecord record, host::Reason notice = {});
    // The stored game `key` back with its settings, saved on under that key.
    Reply restore(host::GameRecord record, const std::string& key);
    Reply set_players(const Players& players);
    Reply hint();
    Reply set_analysis(bool on);
    Reply stop_search();  // "move now", or the end of a hint or an analysis
    // The person gives up the game, or offers the engine a draw, which it
    // weighs with a search.
    Reply resign();
    Reply offer_draw();
    // Ends the game when the side to move's time has run out. The clocks are
    // kept here; the page asks when its own display of them reaches zero.
    Reply check_clock();
    // The engine's move in a loaded game, which waits for the person's word.
    Reply resume();
    // Whether the engine plays the database's move where the database holds
    // the position, instead of searching: our host's rule, not the engine's.
    Reply set_database_moves(bool on);
    // "Analyse game": every move of the game judged by the engine at `depth`,
    // a position at a time in the background (resumed where it stopped when
    // asked again for the same game and depth); off stops it.
    Reply annotate(bool on, int depth);
    // "All moves": every legal move of the position shown scored by the
    // engine at `depth`, one move a step in the background, redone whenever
    // the position shown changes while on; off stops and forgets it.
    Reply score_all_moves(bool on, int depth);
    // Puzzles: the games of a PDN that start from a FEN with moves, played
    // here beside the game, which they leave as it is. The person plays the
    // side to move of each FEN; a move is checked by the host's rules, then
    // against the solution's, and the line's reply is played at once.
    Reply load_puzzles(const std::string& pdn);
    Reply puzzle_move(const host::MoveEntry& entry);
    Reply puzzle_hint();
    Reply go_to_puzzle(int index);  // from 0; it starts again
    Reply leave_puzzles();

    // The game as PDN; `annotated` adds its analysis as tavrin annotate
    // writes it, when there is one.
    std::string pdn(bool algebraic, bool annotated = false);
    Json state();
    uint64_t version();

    // The pages watching the game. Engine work is done only while a page
    // watches: when the last one goes, the running search is stopped. The
    // page's tab token, which its actions carry to show that they come from
    // a page that sees the game as it is; nothing, adding nothing, when
    // `limit` pages watch already or the game is closed.
    std::optional<std::string> watch(const std::shared_ptr<SessionWatcher>& watcher, int limit);
    void unwatch(const SessionWatcher* watcher);
    // Whether `tab` is the token of a page that watches the game now.
    bool watched_by(const std::string& tab);
    int watchers();
    // Dropped by the server: stops its search and tells its watchers.
    void close();
    bool closed();
    Clock::time_point last_used();
    // Moves played or taken back: a game someone would miss.
    bool has_moves();
    // Whether dropping the game loses nothing: it is saved (or queued to
    // be), or holds nothing worth saving.
    bool kept();

private:
    // The analysis of the whole game: the board's own, or one read from a PDN.
    struct Annotation {
        std::shared_ptr<const host::Game> game;    // the moves it judges
        std::optional<host::GameAnalysisRun> run;  // the board's own
        // Its last searches, which the next position's analysis asks again.
        std::shared_ptr<host::SearchMemory> searches = std::make_shared<host::SearchMemory>();
        int depth = 0;
        std::string annotator;
        std::vector<host::MoveNote> notes;  // one read from a PDN: its notes and comment
        std::string comment;
        uint64_t ticket = 0;        // of the position being analysed; 0 for none
        int times_yielded = 0;      // how often that position's step gave way to another game
        bool step_running = false;  // the engine works on it now, not another game
        AnnotationState state = AnnotationState::running;
        host::Reason error;
    };

    void changed();  // lock held
    void touch();    // lock held
    // After any change of the table (lock held): the engine's search it no
    // longer wants is cancelled, the watchers told, and the search it wants
    // now started.
    void follow_table();
    void note_end();  // lock held: logs the game's end once it has one
    void start_search(const host::SearchOrder& order);
    void cancel_search();
    Reply answer(const host::TableAnswer& answer);  // lock held: follows the table when done
    static Reply not_connected();
    Json known_figures() const;  // lock held
    using TicketCell = std::shared_ptr<uint64_t>;
    bool is_current(const TicketCell& ticket) const { return ticket_ != 0 && ticket_ == *ticket; }
    void on_start(const TicketCell& ticket);
    void on_line(const TicketCell& ticket, const std::string& line);
    void on_done(const TicketCell& ticket, const SearchResult& result, bool from_database);
    // The database's word on a position, looked up once for the position
    // shown (or the engine's to move) and kept until it changes.
    struct DatabaseView {
        host::Position position;
        bool held = false;  // the database holds it, with the value and moves in `found`
        host::egdb::ProbeResult found;
        std::string error;  // why a position it should hold could not be read
    };
    const DatabaseView& database_view(const host::Position& position);  // lock held
    Json database_json();                                               // lock held
    double now() const;
    Json clock_json() const;
    void queue_annotation_step();
    void on_annotation_start(const TicketCell& ticket);
    void on_annotation_step(const TicketCell& ticket, const SearchResult& result, host::PositionAnalysis found);
    void stop_annotation(AnnotationState state);
    void drop_stale_annotation();  // when the game's moves no longer begin with the ones judged
    void read_annotation(const host::GameRecord& record);
    Json annotation_json() const;
    // The scores of every legal move of one position, a move at a time.
    struct MoveScoring {
        host::Position position;
        int depth = 0;
        std::vector<Move> legal;  // in generation order; the next to score is legal[scores.moves.size()]
        host::MoveScores scores;
        uint64_t ticket = 0;  // of the move being scored; 0 for none
        int times_yielded = 0;
        bool failed = false;
        host::Reason error;
    };
    void follow_scoring();  // lock held: the scores redone for the position shown
    void queue_scoring_step();
    void on_scoring_step(const TicketCell& ticket, const SearchResult& result, host::MoveScore found);
    void stop_scoring();
    Json scoring_json() const;
    struct PuzzleLine {
        host::Game game;  // the position and the solution played out
        std::string title;
    };
    struct Puzzles {
        std::vector<PuzzleLine> lines;
        size_t index = 0;
        size_t played = 0;  // the line's moves played so far
        bool hint = false;
        bool wrong = false;  // the last move tried was not the solution's
    };
    Json puzzle_json() const;
    bool worth_saving() const;  // lock held
    void save_game();           // lock held: queues the game's record in the store when it changed
    void on_saved(const std::string& key, const std::string& error);
    void new_key();  // lock held: a new game, stored apart from the one before

    const std::string id_;
    EngineService& engine_;
    const std::string engine_name_;
    const ServerLog log_;

    std::mutex mutex_;
    uint64_t version_ = 1;
    bool closed_ = false;
    struct Watching {
        std::weak_ptr<SessionWatcher> page;
        std::string tab;
    };
    std::vector<Watching> watchers_;
    Clock::time_point last_used_ = Clock::now();

    const uint64_t seed_;  // the game's, from which each level move draws
    host::PlayTable table_;
    uint64_t ticket_ = 0;         // of the table's search with the engine; 0 for none
    uint64_t ticket_search_ = 0;  // the number of that search in the table
    bool end_noted_ = false;
    std::optional<Annotation> annotation_;
    int scoring_depth_ = 0;  // of "All moves"; 0 while off
    std::optional<MoveScoring> scoring_;
    std::optional<Puzzles> puzzles_;

    GameStore* const store_;
    host::egdb::Database* const database_;
    bool database_moves_;
    std::optional<DatabaseView> database_view_;
    std::string key_;
    std::string saved_text_;  // what was last handed to the store, without its time
    bool restored_ = false;   // from the store: saved back even without moves
    host::Reason save_error_;
};

}  // namespace tavrin::web
