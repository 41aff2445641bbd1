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

#include "host/move_entry.h"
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
    bool engine[3] = {false, false, true};  // by side: White human, Black engine
    double seconds = 1.0;                   // per engine move
};

inline constexpr double MIN_MOVE_SECONDS = 0.05;  // as the error of set_players says
inline constexpr double MAX_MOVE_SECONDS = 600;

enum class SearchKind { move, hint, analysis };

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
    Reply start_from(const host::Position& start);  // a new game, or a set-up position
    Reply load(const host::GameRecord& record);
    Reply set_players(const Players& players);
    Reply hint();
    Reply set_analysis(bool on);
    Reply stop_search();  // "move now", or the end of a hint or an analysis

    std::string pdn(bool algebraic);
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
    struct Hint {
        host::Position position;
        Move move;
    };

    void changed();  // lock held
    void touch();    // lock held
    void note_end();  // lock held: logs the game's end once it has one
    bool searching() const { return search_ && search_->ticket != 0; }
    void cancel_search();
    void start_search(SearchKind kind, const host::Position& position);
    void advance();
    void take_back_to(int ply);
    std::array<bool, 3> humans() const;  // by side, as the host's take-back wants it
    Reply show_new_end();
    void add(const Move& move, const std::string& line);
    bool human_may_move() const;
    using TicketCell = std::shared_ptr<uint64_t>;
    bool is_current(const TicketCell& ticket) const;
    void on_start(const TicketCell& ticket);
    void on_line(const TicketCell& ticket, const std::string& line);
    void on_done(const TicketCell& ticket, const SearchResult& result);
    void finish_engine_move(const SearchResult& result);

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
    std::vector<std::string> lines_;       // per move: the engine's last line for it, "" for a person's
    std::vector<std::string> redo_lines_;  // the same for the moves taken back, the next one last
    int shown_ = 0;
    Players players_;
    bool analysis_ = false;
    std::optional<Search> search_;  // the running search, or the last one
    std::optional<Hint> hint_;
    std::optional<host::GameRecord> loaded_;  // the tags of a loaded game
    bool edited_ = false;                     // moves changed since it was loaded
    std::string notice_;
};

}  // namespace tavrin::web
