// One game in a browser tab: the game with its moves taken back, the position shown,
// who plays each side, and the engine's searches for it. Every request of the
// page becomes one call here; each call checks its input with the host
// library's rules and answers 4xx with a reason, changing nothing, when it
// does not hold.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/game_clock.h"
#include "host/game_analysis.h"
#include "host/levels.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "web/engine_service.h"
#include "web/game_json.h"
#include "web/server_log.h"

namespace tavrin::web {

struct Reply {
    int status = 200;
    std::string error;  // the reason of a 4xx
};

struct Players {
    host::BySide<bool> engine = {false, true};  // White human, Black engine
    double seconds = 1.0;                       // per engine move
    // The strength of each side's engine (host/levels.h); a hint, the
    // analysis and a draw offer are always the full engine's.
    host::BySide<int> level = {host::FULL_LEVEL, host::FULL_LEVEL};
};

inline constexpr double MIN_MOVE_SECONDS = 0.05;  // as the error of set_players says
inline constexpr double MAX_MOVE_SECONDS = 600;
// The depths that "Analyse game" takes, as the error of annotate says.
inline constexpr int MIN_ANNOTATE_DEPTH = 1;
inline constexpr int MAX_ANNOTATE_DEPTH = 30;

enum class SearchKind { move, hint, analysis, draw };

// Our host's rule, not the engine's: the engine takes a draw offered when its
// evaluation after a search is within a quarter of a man (50 points) of even.
inline constexpr int DRAW_ACCEPT_POINTS = 50;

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
    Session(std::string id, EngineService& engine, std::string engine_name, ServerLog log = {});
    const std::string& id() const { return id_; }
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
    Reply load(host::GameRecord record, std::string notice = {});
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
    // "Analyse game": every move of the game judged by the engine at `depth`,
    // a position at a time in the background (resumed where it stopped when
    // asked again for the same game and depth); off stops it.
    Reply annotate(bool on, int depth);

    // The game as PDN; `annotated` adds its analysis as tavrin annotate
    // writes it, when there is one.
    std::string pdn(bool algebraic, bool annotated = false);
    Json state();
    uint64_t version();

    // The pages watching the game. Engine work is done only while a page
    // watches: when the last one goes, the running search is stopped. False,
    // adding nothing, when `limit` pages watch already or the game is closed.
    bool watch(const std::shared_ptr<SessionWatcher>& watcher, int limit);
    void unwatch(const SessionWatcher* watcher);
    int watchers();
    // Dropped by the server: stops its search and tells its watchers.
    void close();
    bool closed();
    Clock::time_point last_used();
    // Moves played or taken back: a game someone would miss.
    bool has_moves();

private:
    struct Search {
        SearchKind kind;
        uint64_t ticket = 0;  // of a search still with the engine; 0 once it has ended
        bool started = false;
        bool stop_asked = false;
        std::string end;  // "done", "stopped", "failed", "yielded" once ended
        host::Position position;
        std::vector<std::string> lines;
    };
    // The analysis of the whole game: the board's own, or one read from a PDN.
    struct Annotation {
        std::shared_ptr<const host::Game> game;    // the moves it judges
        std::optional<host::GameAnalysisRun> run;  // the board's own
        int depth = 0;
        std::string annotator;
        std::vector<host::MoveNote> notes;  // one read from a PDN: its notes and comment
        std::string comment;
        uint64_t ticket = 0;  // of the position being analysed; 0 for none
        std::string state;    // "running", "done", "stopped", "failed", or "loaded" from a PDN
        std::string error;
    };
    struct Hint {
        host::Position position;
        Move move;
    };

    void changed();   // lock held
    void touch();     // lock held
    void note_end();  // lock held: logs the game's end once it has one
    bool searching() const { return search_ && search_->ticket != 0; }
    bool engine_waits() const;  // lock held: held_, with the engine's move due
    void cancel_search();
    void start_search(SearchKind kind, const host::Position& position);
    void advance();
    void take_back_to(int ply);
    host::BySide<bool> humans() const;
    Reply show_new_end();
    void add(const Move& move, std::optional<host::SearchReport> line);
    Json known_figures() const;        // lock held
    size_t loaded_moves_kept() const;  // lock held: the loaded game's first moves still played
    bool human_may_move() const;
    using TicketCell = std::shared_ptr<uint64_t>;
    bool is_current(const TicketCell& ticket) const;
    void on_start(const TicketCell& ticket);
    void on_line(const TicketCell& ticket, const std::string& line);
    void on_done(const TicketCell& ticket, const SearchResult& result);
    void finish_engine_move(const SearchResult& result);
    std::string player_name(int side) const;
    void answer_draw_offer(const SearchResult& result);
    // The person's side: the one a person plays, the side to move when both.
    int person_side() const;
    double now() const;
    bool flag_fell();               // lock held: ends the game on time when it has run out
    void follow_clock(bool moved);  // lock held: the clock after a change of the game
    void end_now(host::Outcome outcome, const std::string& reason);  // lock held
    Json clock_json() const;
    void queue_annotation_step();
    void on_annotation_step(const TicketCell& ticket, const SearchResult& result, host::PositionAnalysis found);
    void stop_annotation(const char* state);
    void drop_stale_annotation();  // when the game's moves no longer begin with the ones judged
    void read_annotation(const host::GameRecord& record);
    Json annotation_json() const;

    const std::string id_;
    EngineService& engine_;
    const std::string engine_name_;
    const ServerLog log_;

    std::mutex mutex_;
    uint64_t version_ = 1;
    bool closed_ = false;
    std::vector<std::weak_ptr<SessionWatcher>> watchers_;
    Clock::time_point last_used_ = Clock::now();

    host::Game game_;
    // Per move: what the engine's search for it told, none for a person's.
    std::vector<std::optional<host::SearchReport>> lines_;
    std::vector<std::optional<host::SearchReport>> redo_lines_;  // the same for the moves taken back, the next one last
    int shown_ = 0;
    Players players_;
    bool analysis_ = false;
    host::GameClock clock_;         // its control is off in a game without clocks
    uint64_t seed_;                 // the levels' random draws, each move's from this and its ply
    std::optional<Search> search_;  // the running search, or the last one
    std::optional<Hint> hint_;
    std::optional<Annotation> annotation_;
    std::optional<host::GameRecord> loaded_;  // the tags of a loaded game
    bool edited_ = false;                     // moves changed since it was loaded
    // A loaded game: the engine makes no move of its own until the person
    // plays, chooses the sides or lets it go on.
    bool held_ = false;
    std::string notice_;
};

}  // namespace tavrin::web
