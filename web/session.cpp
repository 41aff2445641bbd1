#include "web/session.h"

#include <algorithm>

#include "host/move_stop.h"
#include "host/notation.h"

namespace tavrin::web {
namespace {

// An analysis runs until it is stopped; the engine still ends it by itself at
// a decided score, a single legal move or its deepest iteration.
constexpr double ANALYSIS_SECONDS = 1e6;
// A search reports about fifty lines at most; a stranger engine is cut here.
constexpr size_t MAX_LINES = 100;

const char* side_title(int side) { return side == WHITE ? "White" : "Black"; }

// The engine's lines follow their moves into the redo list and back.
void shift_lines(std::vector<std::string>& from, std::vector<std::string>& to, int count) {
    for (int i = 0; i < count; ++i) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    }
}

const char* kind_name(SearchKind kind) {
    switch (kind) {
        case SearchKind::move: return "move";
        case SearchKind::hint: return "hint";
        case SearchKind::analysis: return "analysis";
    }
    return "";
}

}  // namespace

Session::Session(std::string id, EngineService& engine, std::string engine_name, ServerLog log)
    : id_(std::move(id)), engine_(engine), engine_name_(std::move(engine_name)), log_(std::move(log)) {
    host::Position start;
    std::string error;
    host::parse_fen(host::START_FEN, start, error);
    game_ = host::new_game(start);
    log_.note("game " + tag() + ": started");
}

void Session::changed() {
    ++version_;
    for (const auto& watcher : watchers_)
        if (const auto live = watcher.lock()) live->state_changed();
}

void Session::touch() { last_used_ = Clock::now(); }

void Session::note_end() {
    if (game_.outcome != host::Outcome::ongoing)
        log_.note("game " + tag() + ": ended " + host::outcome_text(game_.outcome) + ", " + game_.reason);
}

void Session::cancel_search() {
    if (!search_) return;
    if (search_->ticket != 0) engine_.cancel(search_->ticket);
    search_.reset();
}

void Session::start_search(SearchKind kind, const host::Position& position) {
    SearchRequest request;
    request.position = position;
    request.seconds = kind == SearchKind::analysis ? ANALYSIS_SECONDS : players_.seconds;
    request.max_seconds = kind == SearchKind::analysis ? 0 : host::default_max_seconds(players_.seconds);
    request.yields = kind == SearchKind::analysis;
    // The ticket is known only once queued: the callbacks read it from a
    // cell written under the session's lock, which they take first.
    const auto ticket = std::make_shared<uint64_t>(0);
    const std::weak_ptr<Session> self = weak_from_this();
    request.on_start = [self, ticket] {
        if (auto session = self.lock()) session->on_start(ticket);
    };
    request.on_line = [self, ticket](const std::string& line) {
        if (auto session = self.lock()) session->on_line(ticket, line);
    };
    request.on_done = [self, ticket](const SearchResult& result) {
        if (auto session = self.lock()) session->on_done(ticket, result);
    };
    *ticket = engine_.search(std::move(request));
    search_ = Search{kind, *ticket, false, false, "", position, {}};
    if (*ticket == 0) search_->end = "failed";
}

// Starts what the engine should now do for this game, if anything.
void Session::advance() {
    if (closed_ || watchers_.empty() || searching()) return;
    const host::Position& shown = game_.positions[shown_];
    if (analysis_) {
        MoveList list;
        const bool analysed_here = search_ && search_->kind == SearchKind::analysis &&
                                   search_->position.board == shown.board &&
                                   search_->position.side == shown.side;
        if (!analysed_here && host::legal_moves(shown, list) > 0) start_search(SearchKind::analysis, shown);
        return;
    }
    const bool at_end = shown_ == static_cast<int>(game_.moves.size());
    if (at_end && game_.outcome == host::Outcome::ongoing && players_.engine[shown.side])
        start_search(SearchKind::move, shown);
}

// Takes moves back down to `ply`, keeping them for redo.
void Session::take_back_to(int ply) {
    while (static_cast<int>(game_.moves.size()) > ply && host::undo_move(game_)) shift_lines(lines_, redo_lines_, 1);
    shown_ = std::min(shown_, static_cast<int>(game_.moves.size()));
    edited_ = true;
}

std::array<bool, 3> Session::humans() const {
    return {false, !players_.engine[WHITE], !players_.engine[BLACK]};
}

// After a change at the end of the game, the page shows the new end.
Reply Session::show_new_end() {
    shown_ = static_cast<int>(game_.moves.size());
    edited_ = true;
    notice_.clear();
    changed();
    advance();
    return {};
}

// Plays a move at the end of the game: the moves taken back are forgotten.
void Session::add(const Move& move, const std::string& line) {
    host::add_move(game_, move);
    lines_.push_back(line);
    redo_lines_.clear();
    edited_ = true;
    note_end();
}

bool Session::human_may_move() const {
    const host::Position& shown = game_.positions[shown_];
    const bool at_end = shown_ == static_cast<int>(game_.moves.size());
    if (at_end && game_.outcome != host::Outcome::ongoing) return false;
    if (searching() && search_->kind == SearchKind::move) return false;
    return analysis_ || !players_.engine[shown.side];
}

Reply Session::play(const host::MoveEntry& entry) {
    std::lock_guard lock(mutex_);
    touch();
    const host::Position& shown = game_.positions[shown_];
    if (shown_ == static_cast<int>(game_.moves.size()) && game_.outcome != host::Outcome::ongoing)
        return {409, "the game is over: " + game_.reason};
    if (searching() && search_->kind == SearchKind::move)
        return {409, "the engine is thinking: wait for its move or press Move now"};
    if (!analysis_ && players_.engine[shown.side])
        return {409, std::string(side_title(shown.side)) + " is played by the engine"};
    Move move;
    std::string error;
    if (!host::find_entered_move(entry, shown, move, error)) return {400, error};
    cancel_search();  // a hint or an analysis of the position left behind
    take_back_to(shown_);
    add(move, "");
    return show_new_end();
}

Reply Session::undo() {
    std::lock_guard lock(mutex_);
    touch();
    if (game_.moves.empty()) return {409, "there is no move to take back"};
    cancel_search();
    // Back to the last position where a person is to move, when one plays.
    const auto human = humans();
    const int taken = analysis_ ? 0 : host::take_back_to_human(game_, human.data());
    shift_lines(lines_, redo_lines_, taken);
    if (taken == 0) take_back_to(static_cast<int>(game_.moves.size()) - 1);
    return show_new_end();
}

Reply Session::redo() {
    std::lock_guard lock(mutex_);
    touch();
    if (game_.undone.empty()) return {409, "there is no move to replay"};
    cancel_search();
    const auto human = humans();
    const int played = analysis_ ? static_cast<int>(host::redo_move(game_)) : host::redo_to_human(game_, human.data());
    shift_lines(redo_lines_, lines_, played);
    return show_new_end();
}

Reply Session::show(int ply) {
    std::lock_guard lock(mutex_);
    touch();
    if (ply < 0 || ply > static_cast<int>(game_.moves.size()))
        return {400, "ply " + std::to_string(ply) + " is outside the game (0 to " +
                         std::to_string(game_.moves.size()) + ")"};
    if (ply == shown_) return {};
    shown_ = ply;
    if (searching() && search_->kind != SearchKind::move) cancel_search();
    changed();
    advance();
    return {};
}

Reply Session::start_from(const host::Position& start) {
    std::lock_guard lock(mutex_);
    touch();
    cancel_search();
    game_ = host::new_game(start);
    lines_.clear();
    redo_lines_.clear();
    shown_ = 0;
    hint_.reset();
    loaded_.reset();
    notice_.clear();
    log_.note("game " + tag() + ": new game from " + host::to_fen(start));
    changed();
    advance();
    return {};
}

Reply Session::load(const host::GameRecord& record) {
    std::lock_guard lock(mutex_);
    touch();
    cancel_search();
    game_ = record.game;
    lines_.assign(game_.moves.size(), "");
    redo_lines_.assign(game_.undone.size(), "");
    shown_ = static_cast<int>(game_.moves.size());
    hint_.reset();
    loaded_ = record;
    edited_ = false;
    notice_.clear();
    log_.note("game " + tag() + ": loaded " + record.white + " - " + record.black + ", " +
              std::to_string(game_.moves.size()) + " plies");
    changed();
    advance();
    return {};
}

Reply Session::set_players(const Players& players) {
    if (!(players.seconds >= MIN_MOVE_SECONDS && players.seconds <= MAX_MOVE_SECONDS))
        return {400, "time per move must be from 0.05 to 600 seconds"};
    std::lock_guard lock(mutex_);
    touch();
    players_ = players;
    if (searching() && search_->kind == SearchKind::move && !players_.engine[search_->position.side])
        cancel_search();
    changed();
    advance();
    return {};
}

Reply Session::hint() {
    std::lock_guard lock(mutex_);
    touch();
    if (searching())
        return {409, search_->kind == SearchKind::analysis ? "the analysis shows the engine's best move"
                                                             : "the engine is already thinking"};
    const host::Position& shown = game_.positions[shown_];
    MoveList list;
    if (host::legal_moves(shown, list) == 0) return {409, "the side to move has no legal move"};
    if (watchers_.empty()) return {409, "the page is not connected"};
    hint_.reset();
    start_search(SearchKind::hint, shown);
    changed();
    return {};
}

Reply Session::set_analysis(bool on) {
    std::lock_guard lock(mutex_);
    touch();
    if (on == analysis_) return {};
    analysis_ = on;
    cancel_search();
    notice_.clear();
    changed();
    advance();
    return {};
}

Reply Session::stop_search() {
    std::lock_guard lock(mutex_);
    touch();
    if (!searching()) return {409, "the engine is not thinking"};
    if (search_->kind == SearchKind::analysis) analysis_ = false;
    if (search_->kind != SearchKind::move && !search_->started) {
        cancel_search();  // nothing found yet, nothing to show
    } else {
        search_->stop_asked = true;
        engine_.move_now(search_->ticket);
    }
    changed();
    return {};
}

bool Session::is_current(const TicketCell& ticket) const {
    return search_ && search_->ticket != 0 && search_->ticket == *ticket;
}

void Session::on_start(const TicketCell& ticket) {
    std::lock_guard lock(mutex_);
    if (!is_current(ticket)) return;
    search_->started = true;
    changed();
}

void Session::on_line(const TicketCell& ticket, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!is_current(ticket) || search_->lines.size() >= MAX_LINES) return;
    search_->lines.push_back(line);
    if (log_.verbose) log_.note("game " + tag() + ": " + line);
    changed();
}

void Session::finish_engine_move(const SearchResult& result) {
    const int side = search_->position.side;
    if (!result.ok) {
        host::end_game(game_, host::loss_for(side), std::string(side_title(side)) + "'s engine: " + result.error);
        notice_ = game_.reason;
        note_end();
        return;
    }
    const bool followed = shown_ == static_cast<int>(game_.moves.size());
    add(result.answer.move, result.answer.status);
    if (followed) shown_ = static_cast<int>(game_.moves.size());
}

void Session::on_done(const TicketCell& ticket, const SearchResult& result) {
    std::lock_guard lock(mutex_);
    if (!is_current(ticket)) return;
    search_->ticket = 0;
    if (result.ok && (search_->lines.empty() || search_->lines.back() != result.answer.status) &&
        search_->lines.size() < MAX_LINES) {
        search_->lines.push_back(result.answer.status);
        if (log_.verbose) log_.note("game " + tag() + ": " + result.answer.status);
    }
    search_->end = !result.ok ? "failed" : result.yielded ? "yielded" : search_->stop_asked ? "stopped" : "done";
    switch (search_->kind) {
        case SearchKind::move: finish_engine_move(result); break;
        case SearchKind::hint:
            if (result.ok) hint_ = Hint{search_->position, result.answer.move};
            else notice_ = "no hint: " + result.error;
            break;
        case SearchKind::analysis:
            if (result.yielded) {
                analysis_ = false;
                notice_ = "The analysis stopped: another game needed the engine.";
            }
            break;
    }
    changed();
    advance();
}

std::string Session::pdn(bool algebraic) {
    std::lock_guard lock(mutex_);
    touch();
    host::GameRecord record = host::record_of(game_);
    if (loaded_) {
        record.event = loaded_->event;
        record.site = loaded_->site;
        record.date = loaded_->date;
        record.round = loaded_->round;
        record.white = loaded_->white;
        record.black = loaded_->black;
        if (!edited_) {
            record.result = loaded_->result;
            record.termination = loaded_->termination;
        }
    } else {
        record.white = players_.engine[WHITE] ? engine_name_ : "Human";
        record.black = players_.engine[BLACK] ? engine_name_ : "Human";
    }
    return host::write_pdn(record, algebraic);
}

Json Session::state() {
    std::lock_guard lock(mutex_);
    const host::Position& shown = game_.positions[shown_];
    Json moves = Json::array();
    for (size_t i = 0; i < game_.moves.size(); ++i) {
        Json move = move_json(game_.positions[i], game_.moves[i]);
        move["line"] = lines_[i].empty() ? Json(nullptr) : status_line_json(game_.positions[i], lines_[i]);
        moves.push_back(std::move(move));
    }
    Json search = nullptr;
    if (search_) {
        Json lines = Json::array();
        for (const std::string& text : search_->lines) {
            Json line = status_line_json(search_->position, text);
            if (!line.is_null()) lines.push_back(std::move(line));
        }
        search = {{"kind", kind_name(search_->kind)},
                  {"state", search_->ticket == 0 ? search_->end : search_->started ? "running" : "waiting"},
                  {"fen", host::to_fen(search_->position)},
                  {"side", search_->position.side == WHITE ? "white" : "black"},
                  {"lines", lines}};
    }
    const bool hint_here = hint_ && hint_->position.board == shown.board && hint_->position.side == shown.side;
    return {{"id", id_},
            {"version", version_},
            {"engine", engine_name_},
            {"position", position_json(shown)},
            {"start_side", game_.positions.front().side == WHITE ? "white" : "black"},
            {"ply", shown_},
            {"moves", moves},
            {"redo", game_.undone.size()},
            {"last", shown_ > 0 ? move_json(game_.positions[shown_ - 1], game_.moves[shown_ - 1]) : Json(nullptr)},
            {"legal", human_may_move() ? legal_moves_json(shown) : Json::array()},
            {"players", {{"white", players_.engine[WHITE] ? "engine" : "human"},
                         {"black", players_.engine[BLACK] ? "engine" : "human"},
                         {"seconds", players_.seconds}}},
            {"outcome", outcome_json(game_)},
            {"analysis", analysis_},
            {"search", search},
            {"hint", hint_here ? move_json(shown, hint_->move) : Json(nullptr)},
            {"notice", notice_}};
}

uint64_t Session::version() {
    std::lock_guard lock(mutex_);
    return version_;
}

bool Session::watch(const std::shared_ptr<SessionWatcher>& watcher, int limit) {
    std::lock_guard lock(mutex_);
    touch();
    std::erase_if(watchers_, [](const auto& known) { return known.expired(); });
    if (closed_ || static_cast<int>(watchers_.size()) >= limit) return false;
    watchers_.push_back(watcher);
    advance();
    return true;
}

void Session::unwatch(const SessionWatcher* watcher) {
    std::lock_guard lock(mutex_);
    touch();
    std::erase_if(watchers_, [watcher](const auto& known) {
        const auto live = known.lock();
        return !live || live.get() == watcher;
    });
    if (!watchers_.empty()) return;
    // The page is gone (or reloading, and will ask again): nobody waits for
    // this search any more.
    if (searching()) {
        cancel_search();
        changed();
    }
}

int Session::watchers() {
    std::lock_guard lock(mutex_);
    std::erase_if(watchers_, [](const auto& known) { return known.expired(); });
    return static_cast<int>(watchers_.size());
}

void Session::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cancel_search();
    changed();
}

bool Session::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

Clock::time_point Session::last_used() {
    std::lock_guard lock(mutex_);
    return last_used_;
}

}  // namespace tavrin::web
