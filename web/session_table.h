// The games the server holds, one per tab; a game nobody has watched or
// touched for a while is dropped. Its number is a soft bound: a new game is
// never refused. When the table is full, the game unwatched for longest
// that loses nothing by it (saved in the store, or holding nothing worth
// keeping) makes room; when there is none, the table grows past the bound,
// as far as the connections of the pages watching allow.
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
    // The endgame database, when there is one, is shared by every game.
    SessionTable(EngineService& engine, std::string engine_name, size_t capacity, Clock::duration idle,
                 ServerLog log = {}, GameStore* store = nullptr, host::egdb::Database* database = nullptr);

    // A new game, never refused.
    std::shared_ptr<Session> create();
    // The stored game `key` as a game of the table: the one open already, or
    // a new one read from its record; null with the reason when the store
    // has no such game or it cannot be read.
    std::shared_ptr<Session> reopen(const std::string& key, host::Reason& error);
    GameStore* store() const { return store_; }
    std::shared_ptr<Session> find(const std::string& id);
    // Drops the games without a page whose last use is older than the limit.
    void drop_idle();
    void close_all();
    size_t size();

private:
    // Lock held; `why` ends the log line.
    void drop(std::map<std::string, std::shared_ptr<Session>>::iterator at, const char* why);
    void make_room();  // lock held

    EngineService& engine_;
    const std::string engine_name_;
    const size_t capacity_;
    const Clock::duration idle_;
    const ServerLog log_;
    GameStore* const store_;
    host::egdb::Database* const database_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
};

// 32 hex digits from the system's random source: a page knows only its own.
std::string new_session_id();

}  // namespace tavrin::web
