/*
 * Keeps the open games in a map from random id to shared session, with one mutex around every
 * access to the map. Creating or reopening a game first sweeps out idle ones, then frees a place
 * if the table is full, then inserts the new session. Callers get shared pointers, so a session
 * dropped from the map is closed at once but lives on until its last holder lets go.
 */
#include "web/session_table.h"

#include <algorithm>
#include <iterator>
#include <random>

namespace tavrin::web {

std::string new_session_id() {
    static std::mutex mutex;
    static std::random_device source;
    std::lock_guard lock(mutex);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string id;
    // Each 32-bit word gives eight digits, lowest four bits first: 0x1234abcd becomes "dcba4321".
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = source();
        for (int k = 0; k < 8; ++k, bits >>= 4) id += DIGITS[bits & 15];
    }
    return id;
}

SessionTable::SessionTable(EngineService& engine, std::string engine_name, size_t capacity, Clock::duration idle,
                           ServerLog log, GameStore* store, host::egdb::Database* database)
    : engine_(engine),
      engine_name_(std::move(engine_name)),
      capacity_(capacity),
      idle_(idle),
      log_(std::move(log)),
      store_(store),
      database_(database) {}

void SessionTable::drop(std::map<std::string, std::shared_ptr<Session>>::iterator at, const char* why) {
    // The log line and the close both go through the iterator, so the erase that invalidates it
    // comes last.
    log_.note("game " + at->second->tag() + ": dropped, " + why);
    at->second->close();
    sessions_.erase(at);
}

void SessionTable::make_room() {
    if (sessions_.size() < capacity_) return;
    auto oldest = sessions_.end();
    // Removes one game at most, so a table already past its capacity does not shrink back here. On
    // equal times the first in id order goes.
    for (auto at = sessions_.begin(); at != sessions_.end(); ++at)
        if (at->second->watchers() == 0 && at->second->kept() &&
            (oldest == sessions_.end() || at->second->last_used() < oldest->second->last_used()))
            oldest = at;
    if (oldest != sessions_.end()) drop(oldest, "to make room for a new one");
}

std::shared_ptr<Session> SessionTable::create() {
    // Must come before the lock: drop_idle takes the same mutex, which is not recursive.
    drop_idle();
    std::lock_guard lock(mutex_);
    make_room();
    auto session = std::make_shared<Session>(new_session_id(), engine_, engine_name_, log_, store_, database_);
    sessions_.emplace(session->id(), session);
    return session;
}

std::shared_ptr<Session> SessionTable::reopen(const std::string& key, host::Reason& error) {
    drop_idle();
    std::lock_guard lock(mutex_);
    // The map is ordered by session id, not store key, hence the scan. The lock stays held until
    // the insertion, so two calls for one key cannot both add a session.
    for (const auto& [id, session] : sessions_)
        if (session->key() == key && !session->closed()) return session;
    std::string text;
    if (store_ == nullptr || !store_->find(key, text)) {
        error = {"no_stored_game"_kind, "no such game in the games file"};
        return nullptr;
    }
    host::PdnGameText game;
    game.number = 1;
    game.line = 1;
    game.text = std::move(text);
    host::PdnGame read = host::read_pdn_game_text(game, host::DEFAULT_MOVE_CAP);
    if (!read.readable) {
        error = {
            "stored_game_unreadable"_kind, "the stored game cannot be read: " + read.error, {{"detail", read.error}}};
        return nullptr;
    }
    // Done only once the record has been read, so a failed reopen pushes no other game out.
    make_room();
    auto session = std::make_shared<Session>(new_session_id(), engine_, engine_name_, log_, store_, database_);
    session->restore(std::move(read.record), key);
    sessions_.emplace(session->id(), session);
    return session;
}

std::shared_ptr<Session> SessionTable::find(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto at = sessions_.find(id);
    return at == sessions_.end() ? nullptr : at->second;
}

void SessionTable::drop_idle() {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    for (auto at = sessions_.begin(); at != sessions_.end();) {
        // Taken first because drop erases the current entry; the other iterators of a map stay
        // valid.
        const auto next = std::next(at);
        if (at->second->watchers() == 0 && now - at->second->last_used() > idle_) drop(at, "unwatched for too long");
        at = next;
    }
}

void SessionTable::close_all() {
    std::lock_guard lock(mutex_);
    // Closed sessions stay in the map, so find still returns them, while reopen passes over them.
    for (auto& [id, session] : sessions_) session->close();
}

size_t SessionTable::size() {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace tavrin::web
