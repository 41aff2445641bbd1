// The games the server holds, one per tab, bounded in number; a game nobody
// has watched or touched for a while is dropped. A game with moves that a page
// watched within that while is never dropped to make room: a new one is
// refused instead.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "web/session.h"

namespace tavrin::web {

class SessionTable {
public:
    SessionTable(EngineService& engine, std::string engine_name, size_t capacity, Clock::duration idle,
                 ServerLog log = {});

    // A new game. When the table is full, idle games are dropped first, then
    // the longest unwatched one without moves; null when every game is
    // watched or has moves.
    std::shared_ptr<Session> create();
    std::shared_ptr<Session> find(const std::string& id);
    // Drops the games without a page whose last use is older than the limit.
    void drop_idle();
    void close_all();
    size_t size();

private:
    // Lock held; `why` ends the log line.
    void drop(std::map<std::string, std::shared_ptr<Session>>::iterator at, const char* why);

    EngineService& engine_;
    const std::string engine_name_;
    const size_t capacity_;
    const Clock::duration idle_;
    const ServerLog log_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
};

// 32 hex digits from the system's random source: a page knows only its own.
std::string new_session_id();

}  // namespace tavrin::web
