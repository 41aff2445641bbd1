#include "web/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "host/engine_calls.h"
#include "host/engine_search.h"
#include "host/move_stop.h"
#include "host/notation.h"
#include "host/status_line.h"

namespace tavrin::web {
namespace {

// An analysis runs until it is stopped; the engine still ends it by itself at
// a decided score, a single legal move or its deepest iteration.
constexpr double ANALYSIS_SECONDS = 1e6;
// A search reports about fifty lines at most; a stranger engine is cut here.
constexpr size_t MAX_LINES = 100;
// A draw offer is weighed past forced moves: a single legal move is played
// at once and reports no evaluation.
constexpr int MAX_FORCED_MOVES = 8;

// An engine library takes no depth: it is given this time a position.
constexpr double LIBRARY_ANNOTATE_SECONDS = 1.0;

// The search of the game's analysis: the built-in engine to the depth asked,
// as tavrin annotate searches, or an engine library for a time.
host::PositionSearch annotation_search(const host::EngineLibrary& engine, int depth, int* stop) {
    if (engine.handle == nullptr) return host::builtin_search(depth, 0, stop);
    return host::library_search(engine, LIBRARY_ANNOTATE_SECONDS, stop);
}

// Whether `game` is `start` with perhaps more moves after it.
bool begins_with(const host::Game& game, const host::Game& start) {
    const host::Position& first = game.positions.front();
    const host::Position& other = start.positions.front();
    if (first.board != other.board || first.side != other.side || game.moves.size() < start.moves.size()) return false;
    for (size_t i = 0; i < start.moves.size(); ++i)
        if (!host::same_move(game.moves[i], start.moves[i])) return false;
    return true;
}

Json line_json(const host::Position& from, const std::vector<Move>& line) {
    Json moves = Json::array();
    host::Position at = from;
    for (const Move& move : line) {
        moves.push_back(move_json(at, move));
        at = host::play_move(at, move);
    }
    return moves;
}

bool is_mark(int nag) { return nag == host::NAG_DUBIOUS || nag == host::NAG_MISTAKE || nag == host::NAG_BLUNDER; }

// The engine's lines follow their moves into the redo list and back.
template <typename Line>
void shift_lines(std::vector<Line>& from, std::vector<Line>& to, int count) {
    for (int i = 0; i < count; ++i) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    }
}

// What a loaded record says of its game, for the page to show.
Json record_json(const host::GameRecord& record) {
    std::string comment;
    for (const std::string& paragraph : record.comments) comment += (comment.empty() ? "" : "\n") + paragraph;
    return {{"white", host::tag_text(record, "White")},
            {"black", host::tag_text(record, "Black")},
            {"event", host::tag_text(record, "Event")},
            {"site", host::tag_text(record, "Site")},
            {"date", host::tag_text(record, "Date")},
            {"round", host::tag_text(record, "Round")},
            {"result", host::outcome_text(host::record_outcome(record))},
            {"comment", comment}};
}

const char* kind_name(SearchKind kind) {
    switch (kind) {
        case SearchKind::move: return "move";
        case SearchKind::hint: return "hint";
        case SearchKind::analysis: return "analysis";
        case SearchKind::draw: return "draw";
    }
    return "";
}

}  // namespace

Session::Session(std::string id, EngineService& engine, std::string engine_name, ServerLog log)
    : id_(std::move(id)),
      engine_(engine),
      engine_name_(std::move(engine_name)),
      log_(std::move(log)),
      seed_(std::random_device{}()) {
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
    if (clock_.control.on() && (kind == SearchKind::move || kind == SearchKind::draw)) {
        // The engine thinks on its own clock: for a draw offer, while the person's runs.
        const int engine_side = kind == SearchKind::move ? position.side : 3 - person_side();
        const host::MoveTime time = host::move_time(clock_, engine_side, now());
        request.seconds = time.seconds;
        request.max_seconds = time.max_seconds;
    }
    request.yields = kind == SearchKind::analysis;
    // A level below the full engine chooses on the engine's thread, within
    // the move's time, and answers as the engine's search would.
    std::shared_ptr<host::EngineAnswer> level_answer;
    if (kind == SearchKind::move && players_.level[position.side] < host::FULL_LEVEL) {
        level_answer = std::make_shared<host::EngineAnswer>();
        host::LevelRequest level;
        level.level = players_.level[position.side];
        level.seconds = request.seconds;
        level.seed = host::move_seed(seed_, 1, game_.moves.size());
        request.task = [position, level, level_answer](int* stop, std::string& error) {
            host::LevelRequest asked = level;
            asked.stop = stop;
            host::LevelMove chosen;
            const auto started = Clock::now();
            if (!host::choose_level_move(position, asked, chosen)) {
                error = "no legal move";
                return false;
            }
            char move[NOTATION_SIZE];
            move_notation(chosen.move, move);
            char line[TAVRIN_STATUS_MAX + 1];
            std::snprintf(line, sizeof line, "[done] [depth %d] [move %s] [time %.2f] [eval %d] [nodes 0] [PV %s]",
                          chosen.plies, move, std::chrono::duration<double>(Clock::now() - started).count(),
                          chosen.value, move);
            level_answer->move = chosen.move;
            level_answer->result_code = 3;
            level_answer->status = line;
            return true;
        };
    }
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
    request.on_done = [self, ticket, level_answer](const SearchResult& result) {
        auto session = self.lock();
        if (!session) return;
        if (!level_answer || !result.ok) return session->on_done(ticket, result);
        SearchResult chosen = result;
        chosen.answer = *level_answer;
        session->on_done(ticket, chosen);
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
                                   search_->position.board == shown.board && search_->position.side == shown.side;
        if (!analysed_here && host::legal_moves(shown, list) > 0) start_search(SearchKind::analysis, shown);
        return;
    }
    const bool at_end = shown_ == static_cast<int>(game_.moves.size());
    if (at_end && game_.outcome == host::Outcome::ongoing && players_.engine[shown.side] && !held_)
        start_search(SearchKind::move, shown);
}

bool Session::engine_waits() const {
    const host::Position& shown = game_.positions[shown_];
    return held_ && !analysis_ && shown_ == static_cast<int>(game_.moves.size()) &&
           game_.outcome == host::Outcome::ongoing && players_.engine[shown.side];
}

// Takes moves back down to `ply`, keeping them for redo.
void Session::take_back_to(int ply) {
    while (static_cast<int>(game_.moves.size()) > ply && host::undo_move(game_)) shift_lines(lines_, redo_lines_, 1);
    shown_ = std::min(shown_, static_cast<int>(game_.moves.size()));
    edited_ = true;
}

host::BySide<bool> Session::humans() const { return {!players_.engine[WHITE], !players_.engine[BLACK]}; }

// After a change at the end of the game, the page shows the new end.
Reply Session::show_new_end() {
    shown_ = static_cast<int>(game_.moves.size());
    edited_ = true;
    notice_.clear();
    drop_stale_annotation();
    changed();
    advance();
    return {};
}

// Plays a move at the end of the game: the moves taken back are forgotten.
void Session::add(const Move& move, std::optional<host::SearchReport> line) {
    host::add_move(game_, move);
    follow_clock(true);
    lines_.push_back(std::move(line));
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
    flag_fell();
    const host::Position& shown = game_.positions[shown_];
    if (shown_ == static_cast<int>(game_.moves.size()) && game_.outcome != host::Outcome::ongoing)
        return {409, "the game is over: " + game_.reason};
    if (searching() && search_->kind == SearchKind::move)
        return {409, "the engine is thinking: wait for its move or press Move now"};
    if (!analysis_ && players_.engine[shown.side])
        return {409, std::string(host::side_name(shown.side)) + " is played by the engine"};
    Move move;
    std::string error;
    if (!host::find_entered_move(entry, shown, move, error)) return {400, error};
    cancel_search();  // a hint or an analysis of the position left behind
    held_ = false;
    take_back_to(shown_);
    add(move, std::nullopt);
    return show_new_end();
}

Reply Session::undo() {
    std::lock_guard lock(mutex_);
    touch();
    flag_fell();
    if (game_.moves.empty()) return {409, "there is no move to take back"};
    cancel_search();
    // Back to the last position where a person is to move, when one plays.
    const auto human = humans();
    const int taken = analysis_ ? 0 : host::take_back_to_human(game_, human);
    shift_lines(lines_, redo_lines_, taken);
    if (taken == 0) take_back_to(static_cast<int>(game_.moves.size()) - 1);
    follow_clock(false);
    return show_new_end();
}

Reply Session::redo() {
    std::lock_guard lock(mutex_);
    touch();
    flag_fell();
    if (game_.undone.empty()) return {409, "there is no move to replay"};
    cancel_search();
    const auto human = humans();
    const int played = analysis_ ? static_cast<int>(host::redo_move(game_)) : host::redo_to_human(game_, human);
    shift_lines(redo_lines_, lines_, played);
    follow_clock(false);
    return show_new_end();
}

Reply Session::show(int ply) {
    std::lock_guard lock(mutex_);
    touch();
    if (ply < 0 || ply > static_cast<int>(game_.moves.size()))
        return {400, "ply " + std::to_string(ply) + " is outside the game (0 to " + std::to_string(game_.moves.size()) +
                         ")"};
    if (ply == shown_) return {};
    shown_ = ply;
    if (searching() && search_->kind != SearchKind::move) cancel_search();
    changed();
    advance();
    return {};
}

Reply Session::start_from(const host::Position& start, const host::TimeControl& control) {
    const std::string error = host::time_control_error(control);
    if (!error.empty()) return {400, error};
    std::lock_guard lock(mutex_);
    touch();
    cancel_search();
    game_ = host::new_game(start);
    clock_ = control.on() ? host::start_clock(control, start.side, now()) : host::GameClock{};
    follow_clock(false);
    lines_.clear();
    redo_lines_.clear();
    shown_ = 0;
    hint_.reset();
    loaded_.reset();
    held_ = false;
    drop_stale_annotation();
    notice_.clear();
    log_.note("game " + tag() + ": new game from " + host::to_fen(start));
    changed();
    advance();
    return {};
}

Reply Session::load(host::GameRecord record, std::string notice) {
    std::lock_guard lock(mutex_);
    touch();
    cancel_search();
    game_ = record.game;
    clock_ = {};
    lines_.assign(game_.moves.size(), std::nullopt);
    redo_lines_.assign(game_.undone.size(), std::nullopt);
    shown_ = static_cast<int>(game_.moves.size());
    hint_.reset();
    read_annotation(record);
    log_.note("game " + tag() + ": loaded " + host::tag_text(record, "White") + " - " +
              host::tag_text(record, "Black") + ", " + std::to_string(game_.moves.size()) + " plies");
    loaded_ = std::move(record);
    edited_ = false;
    held_ = true;
    notice_ = std::move(notice);
    changed();
    advance();
    return {};
}

Reply Session::set_players(const Players& players) {
    if (!(players.seconds >= MIN_MOVE_SECONDS && players.seconds <= MAX_MOVE_SECONDS))
        return {400, "time per move must be from 0.05 to 600 seconds"};
    for (const int side : {WHITE, BLACK})
        if (players.level[side] < host::MIN_LEVEL || players.level[side] > host::FULL_LEVEL)
            return {400, "a level must be from 1 to 8"};
    std::lock_guard lock(mutex_);
    touch();
    players_ = players;
    held_ = false;
    if (searching() && search_->kind == SearchKind::move && !players_.engine[search_->position.side]) cancel_search();
    changed();
    advance();
    return {};
}

Reply Session::hint() {
    std::lock_guard lock(mutex_);
    touch();
    flag_fell();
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

Reply Session::resume() {
    std::lock_guard lock(mutex_);
    touch();
    if (!engine_waits()) return {409, "the engine has no move to make here"};
    held_ = false;
    changed();
    advance();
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

std::string Session::player_name(int side) const {
    if (!players_.engine[side]) return "Human";
    if (players_.level[side] >= host::FULL_LEVEL) return engine_name_;
    return engine_name_ + " (level " + std::to_string(players_.level[side]) + ")";
}

void Session::finish_engine_move(const SearchResult& result) {
    const int side = search_->position.side;
    if (!result.ok) {
        end_now(host::loss_for(side), std::string(host::side_name(side)) + "'s engine: " + result.error);
        notice_ = game_.reason;
        return;
    }
    const bool followed = shown_ == static_cast<int>(game_.moves.size());
    add(result.answer.move, search_report_of(search_->position, search_->lines));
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
        case SearchKind::move:
            if (!flag_fell()) finish_engine_move(result);
            break;
        case SearchKind::draw: answer_draw_offer(result); break;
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

std::string Session::pdn(bool algebraic, bool annotated) {
    std::lock_guard lock(mutex_);
    touch();
    host::GameRecord record;
    if (loaded_) {
        // Everything the loaded record held goes back, with the moves it was
        // said of; what follows a move that was changed is dropped.
        record = *loaded_;
        const size_t kept = loaded_moves_kept();
        const bool whole = kept == loaded_->game.moves.size() && game_.moves.size() == kept;
        record.game = game_;
        if (!record.notes.empty()) {
            record.notes.resize(std::min(kept, record.notes.size()));
            record.notes.resize(game_.moves.size());
        }
        if (!whole) record.rest.clear();
        if (edited_) set_record_result(record, game_.outcome, game_.reason);
    } else {
        record = host::record_of(game_);
        host::set_tag(record, "White", player_name(WHITE));
        host::set_tag(record, "Black", player_name(BLACK));
    }
    if (annotated && annotation_ && annotation_->run)
        host::annotate_record(record, annotation_->run->analysis(), annotation_->annotator, algebraic);
    return host::write_pdn(record, algebraic);
}

Json Session::state() {
    std::lock_guard lock(mutex_);
    const host::Position& shown = game_.positions[shown_];
    const size_t noted = loaded_ ? std::min(loaded_moves_kept(), loaded_->notes.size()) : 0;
    Json moves = Json::array();
    for (size_t i = 0; i < game_.moves.size(); ++i) {
        Json move = move_json(game_.positions[i], game_.moves[i]);
        if (i < noted && !loaded_->notes[i].comments.empty()) {
            std::string comment;
            for (const std::string& part : loaded_->notes[i].comments) comment += (comment.empty() ? "" : " ") + part;
            move["comment"] = comment;
        }
        move["line"] = lines_[i] ? search_report_json(game_.positions[i], *lines_[i]) : Json(nullptr);
        moves.push_back(std::move(move));
    }
    Json search = nullptr;
    if (search_) {
        Json lines = Json::array();
        for (const std::string& text : search_->lines) {
            Json line = status_line_json(search_->position, text);
            if (!line.is_null()) lines.push_back(std::move(line));
        }
        search = {
            {"kind", kind_name(search_->kind)},
            {"state", search_->ticket == 0 ? search_->end
                      : search_->started   ? "running"
                                           : "waiting"},
            {"fen", host::to_fen(search_->position)},
            {"side", side_key(search_->position.side)},
            {"lines", lines},
            {"report", search_report_json(search_->position, search_report_of(search_->position, search_->lines))}};
    }
    const bool hint_here = hint_ && hint_->position.board == shown.board && hint_->position.side == shown.side;
    return {{"id", id_},
            {"version", version_},
            {"engine", engine_name_},
            {"position", position_json(shown)},
            {"start_side", side_key(game_.positions.front().side)},
            {"ply", shown_},
            {"moves", moves},
            {"redo", game_.undone.size()},
            {"last", shown_ > 0 ? move_json(game_.positions[shown_ - 1], game_.moves[shown_ - 1]) : Json(nullptr)},
            {"legal", human_may_move() ? legal_moves_json(shown) : Json::array()},
            {"players",
             {{"white", players_.engine[WHITE] ? "engine" : "human"},
              {"black", players_.engine[BLACK] ? "engine" : "human"},
              {"seconds", players_.seconds},
              {"white_level", players_.level[WHITE]},
              {"black_level", players_.level[BLACK]}}},
            {"outcome", outcome_json(game_)},
            {"analysis", analysis_},
            {"held", engine_waits()},
            {"record", loaded_ ? record_json(*loaded_) : Json(nullptr)},
            {"search", search},
            {"known", known_figures()},
            {"hint", hint_here ? move_json(shown, hint_->move) : Json(nullptr)},
            {"clock", clock_json()},
            {"notice", notice_},
            {"annotation", annotation_json()}};
}

// The figures last known for the position shown: the search for the move
// played from it, or else the one for the move into it, or else the reply's
// (the same game a ply apart); moves taken back count too, so that an undo
// keeps them. A forced move, which weighs nothing, is told as one. Null when
// the engine searched at none of these.
Json Session::known_figures() const {
    const int played = static_cast<int>(game_.moves.size());
    const int last = played + static_cast<int>(std::min(game_.undone.size(), redo_lines_.size()));
    const auto report_at = [&](int ply) -> const std::optional<host::SearchReport>* {
        if (ply < 0 || ply >= last) return nullptr;
        return ply < played ? &lines_[ply] : &redo_lines_[redo_lines_.size() - 1 - (ply - played)];
    };
    for (const int ply : {shown_, shown_ - 1, shown_ + 1}) {
        const auto* line = report_at(ply);
        if (!line || !*line || !((*line)->figures || (*line)->forced)) continue;
        host::Position searched = game_.positions[std::min(ply, played)];
        for (int next = played; next < ply; ++next)
            searched = host::play_move(searched, game_.undone[game_.undone.size() - 1 - (next - played)]);
        return search_report_json(searched, **line);
    }
    return nullptr;
}

size_t Session::loaded_moves_kept() const {
    if (!loaded_) return 0;
    const auto& loaded = loaded_->game.positions;
    size_t kept = 0;
    while (kept < game_.moves.size() && kept + 1 < loaded.size() &&
           game_.positions[kept + 1].board == loaded[kept + 1].board &&
           game_.positions[kept + 1].side == loaded[kept + 1].side)
        ++kept;
    return kept;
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
    if (annotation_ && annotation_->state == "running") {
        stop_annotation("stopped");
        changed();
    }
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
    stop_annotation("stopped");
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

// ---- Clocks, resignation and draws ------------------------------------------

double Session::now() const { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

int Session::person_side() const {
    const int to_move = game_.positions.back().side;
    if (!players_.engine[to_move]) return to_move;
    return players_.engine[3 - to_move] ? 0 : 3 - to_move;
}

void Session::end_now(host::Outcome outcome, const std::string& reason) {
    host::end_game(game_, outcome, reason);
    if (clock_.control.on()) host::stop_clock(clock_, now());
    note_end();
}

bool Session::flag_fell() {
    if (game_.outcome != host::Outcome::ongoing) return false;
    const int side = host::flag_fallen(clock_, now());
    if (side == 0) return false;
    if (searching() && (search_->kind == SearchKind::move || search_->kind == SearchKind::draw)) cancel_search();
    end_now(host::loss_for(side), host::flag_fall_reason(side));
    changed();
    return true;
}

void Session::follow_clock(bool moved) {
    if (!clock_.control.on()) return;
    const bool over = game_.outcome != host::Outcome::ongoing;
    host::press_clock(clock_, over ? 0 : game_.positions.back().side, now(), moved);
}

Json Session::clock_json() const {
    if (!clock_.control.on()) return nullptr;
    const double at = now();
    return {{"minutes", clock_.control.minutes},
            {"increment", clock_.control.increment},
            {"white", host::time_left(clock_, WHITE, at)},
            {"black", host::time_left(clock_, BLACK, at)},
            {"running", clock_.running == WHITE   ? Json("white")
                        : clock_.running == BLACK ? Json("black")
                                                  : Json()}};
}

Reply Session::check_clock() {
    std::lock_guard lock(mutex_);
    flag_fell();
    return {};
}

Reply Session::resign() {
    std::lock_guard lock(mutex_);
    touch();
    if (flag_fell() || game_.outcome != host::Outcome::ongoing) return {409, "the game is over: " + game_.reason};
    const int side = person_side();
    if (side == 0) return {409, "the engine plays both sides: nobody can resign"};
    cancel_search();
    analysis_ = false;
    end_now(host::loss_for(side), std::string(host::side_name(side)) + " resigned");
    edited_ = true;
    shown_ = static_cast<int>(game_.moves.size());
    notice_.clear();
    changed();
    return {};
}

Reply Session::offer_draw() {
    std::lock_guard lock(mutex_);
    touch();
    if (flag_fell() || game_.outcome != host::Outcome::ongoing) return {409, "the game is over: " + game_.reason};
    const int side = person_side();
    if (side == 0 || !players_.engine[3 - side]) return {409, "a draw is offered to the engine: let it play one side"};
    if (searching() && search_->kind == SearchKind::move)
        return {409, "the engine is thinking: offer the draw on your move"};
    if (searching() && search_->kind == SearchKind::draw) return {409, "the engine is considering your offer"};
    if (watchers_.empty()) return {409, "the page is not connected"};
    host::Position weighed = game_.positions.back();
    MoveList list;
    for (int forced = 0; forced < MAX_FORCED_MOVES && host::legal_moves(weighed, list) == 1; ++forced)
        weighed = host::play_move(weighed, list[0]);
    if (host::legal_moves(weighed, list) == 0) return {409, "the game is decided: there is no draw to offer"};
    cancel_search();
    analysis_ = false;
    shown_ = static_cast<int>(game_.moves.size());
    start_search(SearchKind::draw, weighed);
    notice_ = "The engine considers your draw offer.";
    changed();
    return {};
}

void Session::answer_draw_offer(const SearchResult& result) {
    host::StatusLine line;
    if (!result.ok || result.yielded || search_->stop_asked || !host::parse_status_line(result.answer.status, line)) {
        notice_ = "The engine did not finish weighing the draw offer: the game goes on.";
        return;
    }
    if (std::abs(line.eval) <= DRAW_ACCEPT_POINTS) {
        end_now(host::Outcome::draw, "a draw agreed");
        edited_ = true;
        notice_.clear();
        return;
    }
    const int person_eval = search_->position.side == person_side() ? line.eval : -line.eval;
    notice_ =
        std::string("The engine declines the draw: it counts ") + (person_eval < 0 ? "itself" : "you") + " ahead.";
}

bool Session::has_moves() {
    std::lock_guard lock(mutex_);
    return !game_.moves.empty() || !game_.undone.empty();
}

}  // namespace tavrin::web

namespace tavrin::web {

Reply Session::annotate(bool on, int depth) {
    std::lock_guard lock(mutex_);
    touch();
    if (!on) {
        if (!annotation_ || annotation_->state != "running") return {409, "no analysis of the game is running"};
        stop_annotation("stopped");
        changed();
        return {};
    }
    if (depth < MIN_ANNOTATE_DEPTH || depth > MAX_ANNOTATE_DEPTH)
        return {400, "depth must be a whole number from 1 to 30"};
    if (game_.moves.empty()) return {409, "there is no move to analyse"};
    if (watchers_.empty()) return {409, "the page is not connected"};
    if (annotation_ && annotation_->state == "running") return {409, "the game is already being analysed"};
    const bool resumes = annotation_ && annotation_->run && annotation_->depth == depth &&
                         annotation_->game->moves.size() == game_.moves.size() &&
                         begins_with(game_, *annotation_->game);
    if (!resumes) {
        Annotation fresh;
        fresh.game = std::make_shared<const host::Game>(game_);
        fresh.run.emplace(game_);
        fresh.depth = depth;
        fresh.annotator =
            engine_name_ + (engine_.library().handle == nullptr
                                ? ", depth " + std::to_string(depth)
                                : ", " + std::to_string(static_cast<int>(LIBRARY_ANNOTATE_SECONDS)) + " s a position");
        annotation_ = std::move(fresh);
    }
    annotation_->state = "running";
    annotation_->error.clear();
    log_.note("game " + tag() + ": analysing the game at depth " + std::to_string(depth));
    queue_annotation_step();
    changed();
    return {};
}

void Session::queue_annotation_step() {
    Annotation& annotation = *annotation_;
    if (annotation.run->finished()) {
        annotation.state = "done";
        return;
    }
    if (closed_ || watchers_.empty()) {
        annotation.state = "stopped";
        return;
    }
    // The engine's thread writes the position's analysis into this cell
    // before its answer comes; only that answer reads it.
    const auto found = std::make_shared<host::PositionAnalysis>();
    SearchRequest request;
    request.position = annotation.game->positions[annotation.run->done()];
    request.yields = true;
    request.resumable = true;
    request.task = [game = annotation.game, index = annotation.run->done(), depth = annotation.depth,
                    engine = engine_.library(), found](int* stop, std::string& error) {
        return host::analyse_position(*game, index, annotation_search(engine, depth, stop), *found, error);
    };
    const auto ticket = std::make_shared<uint64_t>(0);
    const std::weak_ptr<Session> self = weak_from_this();
    request.on_done = [self, ticket, found](const SearchResult& result) {
        if (auto session = self.lock()) session->on_annotation_step(ticket, result, std::move(*found));
    };
    *ticket = engine_.search(std::move(request));
    annotation.ticket = *ticket;
    if (*ticket == 0) {
        annotation.state = "failed";
        annotation.error = "the engine has stopped";
    }
}

void Session::on_annotation_step(const TicketCell& ticket, const SearchResult& result, host::PositionAnalysis found) {
    std::lock_guard lock(mutex_);
    if (!annotation_ || annotation_->ticket == 0 || annotation_->ticket != *ticket) return;
    Annotation& annotation = *annotation_;
    annotation.ticket = 0;
    if (result.ok) {
        annotation.run->record(std::move(found));
        queue_annotation_step();
        if (annotation.state == "done") log_.note("game " + tag() + ": the game's analysis is done");
    } else if (result.yielded) {
        queue_annotation_step();  // another game's engine move went first: this position again
    } else {
        annotation.state = "failed";
        annotation.error = result.error;
    }
    changed();
}

void Session::stop_annotation(const char* state) {
    if (!annotation_ || annotation_->state != "running") return;
    if (annotation_->ticket != 0) engine_.cancel(annotation_->ticket);
    annotation_->ticket = 0;
    annotation_->state = state;
}

void Session::drop_stale_annotation() {
    if (!annotation_ || begins_with(game_, *annotation_->game)) return;
    stop_annotation("stopped");
    annotation_.reset();
}

void Session::read_annotation(const host::GameRecord& record) {
    stop_annotation("stopped");
    annotation_.reset();
    const bool annotated = std::any_of(record.notes.begin(), record.notes.end(), [](const host::MoveNote& note) {
        return note.engine.eval.has_value() || note.engine.nag != 0;
    });
    if (!annotated) return;
    Annotation read;
    read.game = std::make_shared<const host::Game>(record.game);
    read.notes = record.notes;
    read.comment = record.summary;
    const std::string* annotator = host::find_tag(record, host::ENGINE_ANNOTATOR_TAG);
    if (annotator == nullptr) annotator = host::find_tag(record, "Annotator");
    if (annotator != nullptr) read.annotator = *annotator;
    read.state = "loaded";
    annotation_ = std::move(read);
}

Json Session::annotation_json() const {
    if (!annotation_) return nullptr;
    const Annotation& annotation = *annotation_;
    const host::Game& game = *annotation.game;
    Json moves = Json::array();
    Json summary = nullptr;
    size_t done = game.positions.size();
    if (annotation.run) {
        const host::GameAnalysis& analysis = annotation.run->analysis();
        done = annotation.run->done();
        for (size_t i = 0; i < analysis.moves.size(); ++i) {
            const host::MoveAssessment& move = analysis.moves[i];
            moves.push_back({{"eval", move.eval_after},
                             {"nag", move.nag},
                             {"forced", move.forced},
                             {"loss", move.loss},
                             {"better", line_json(game.positions[i], move.better)}});
        }
        if (!analysis.moves.empty())
            summary = {{"numeric", host::summary_text(game, analysis, false)},
                       {"algebraic", host::summary_text(game, analysis, true)}};
    } else {
        // Engine points from the hundredths of a man that the PDN gives.
        constexpr int POINTS_PER_HUNDREDTH = host::POINTS_PER_MAN / 100;
        for (size_t i = 0; i < game.moves.size() && i < annotation.notes.size(); ++i) {
            const host::EngineNote& note = annotation.notes[i].engine;
            const int nag = is_mark(note.nag) ? note.nag : 0;
            moves.push_back({{"eval", note.eval ? Json(*note.eval * POINTS_PER_HUNDREDTH) : Json(nullptr)},
                             {"nag", nag},
                             {"better", line_json(game.positions[i], nag != 0 ? note.line : std::vector<Move>{})}});
        }
        if (!annotation.comment.empty()) summary = {{"numeric", annotation.comment}, {"algebraic", annotation.comment}};
    }
    return {{"state", annotation.state},
            {"error", annotation.error},
            {"depth", annotation.run ? Json(annotation.depth) : Json(nullptr)},
            {"annotator", annotation.annotator},
            {"done", done},
            {"total", game.positions.size()},
            {"plies", game.moves.size()},
            {"moves", moves},
            {"summary", summary}};
}

}  // namespace tavrin::web
