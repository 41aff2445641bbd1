/*
 * Runs one game for the web server: a table keeps the game and its clocks, and this code carries
 * the table's search orders to the shared engine's queue and brings the answers back. A call that
 * changes the game takes the lock, changes the table and ends in answer(), which on success runs
 * follow_table() to cancel, save, notify and start the next search. Engine callbacks come later,
 * take the same lock and are matched by ticket, so late ones are dropped. Analysis, move scoring
 * and puzzles keep state of their own beside the table, and state() gathers it all as JSON.
 */
#include "web/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <tuple>

#include "host/draw_rules.h"
#include "host/engine_calls.h"
#include "host/engine_search.h"
#include "host/move_stop.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/status_line.h"
#include "web/session_table.h"

namespace tavrin::web {
namespace {

// An engine library takes no depth: it is given this time a position.
constexpr double LIBRARY_ANNOTATE_SECONDS = 1.0;

// The search of the game's analysis: the built-in engine to the depth asked,
// as tavrin annotate searches, or an engine library for a time.
host::PositionSearch annotation_search(const host::EngineLibrary& engine, int depth, int* stop) {
    // A null handle means the built-in engine. The same test chooses the annotator's words in
    // annotate() and "lines_from_table" in state(), so the three must agree.
    if (engine.handle == nullptr) return host::builtin_search(depth, 0, stop);
    return host::library_search(engine, LIBRARY_ANNOTATE_SECONDS, stop);
}

// The search that checks a move before it is marked, as tavrin annotate does.
host::PositionSearch annotation_check_search(const host::EngineLibrary& engine, int depth, int* stop) {
    // The check's depth or time is derived from the main search's, so a change of the one setting
    // moves both.
    if (engine.handle == nullptr) return host::builtin_search(host::check_depth(depth), 0, stop);
    return host::library_search(engine, host::check_seconds(LIBRARY_ANNOTATE_SECONDS), stop);
}

// Whether `game` is `start` with perhaps more moves after it.
bool begins_with(const host::Game& game, const host::Game& start) {
    const host::Position& first = game.positions.front();
    const host::Position& other = start.positions.front();
    // The size test comes before the loop so that game.moves[i] stays in range. Only the first
    // positions and the moves are compared, since they settle every later position. With 10 moves
    // in `start`, a game of 12 passes when its first 10 agree, and a game of 9 fails at once.
    if (first.board != other.board || first.side != other.side || game.moves.size() < start.moves.size()) return false;
    for (size_t i = 0; i < start.moves.size(); ++i)
        if (!host::same_move(game.moves[i], start.moves[i])) return false;
    return true;
}

// Each move is written against the position it is played in, so the board is advanced move by
// move; `line` must be playable in order from `from`. An empty line gives an empty array, not
// null.
Json line_json(const host::Position& from, const std::vector<Move>& line) {
    Json moves = Json::array();
    host::Position at = from;
    for (const Move& move : line) {
        moves.push_back(move_json(at, move));
        at = host::play_move(at, move);
    }
    return moves;
}

// Each side's critical moments: the ply, the move's number as the summary
// gives it, its mark, and "drawn" or "lost" for a move from winning.
Json critical_json(const host::Game& game, const host::GameAnalysis& analysis) {
    Json sides = Json::object();
    for (const int side : {WHITE, BLACK}) {
        Json moments = Json::array();
        // analysis.sides is indexed 0 for White and 1 for Black, whatever the constants WHITE and
        // BLACK are worth, so the side is mapped and not used as the index.
        for (const host::CriticalMoment& moment : analysis.sides[side == WHITE ? 0 : 1].critical) {
            // A default Json is null, which tells the page that this move changed no result.
            const Json turn =
                moment.turn == host::Turn::none ? Json() : Json(moment.turn == host::Turn::drawn ? "drawn" : "lost");
            moments.push_back({{"ply", moment.ply},
                               {"move", host::numbered_move(game, static_cast<size_t>(moment.ply), false)},
                               {"nag", moment.nag},
                               {"turn", turn},
                               {"before", moment.before},
                               {"after", moment.after}});
        }
        sides[side_key(side)] = std::move(moments);
    }
    return sides;
}

// An engine's failure in its own words: the engine library's, or the host's
// reading of its answer.
host::Reason engine_error(const std::string& text) { return {"engine_error"_kind, text, {{"detail", text}}}; }

// There is no default case, so that a compiler can warn when a state is added without its word.
// The empty string answers only a value outside the enum.
const char* annotation_state_name(AnnotationState state) {
    switch (state) {
        case AnnotationState::running: return "running";
        case AnnotationState::done: return "done";
        case AnnotationState::stopped: return "stopped";
        case AnnotationState::failed: return "failed";
        case AnnotationState::loaded: return "loaded";
    }
    return "";
}

// Other NAGs of a loaded record do not count as marks: annotation_json() turns them into 0 and
// leaves out their better line.
bool is_mark(int nag) { return nag == host::NAG_DUBIOUS || nag == host::NAG_MISTAKE || nag == host::NAG_BLUNDER; }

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

}  // namespace

// Both `store` and `database` may be null: without the first nothing is saved, without the second
// the database's moves start switched off. `id_` names the session, while `key_` names the stored
// game and changes with each new one. No search may be queued from here, because weak_from_this()
// is empty until a shared_ptr owns the session.
Session::Session(std::string id, EngineService& engine, std::string engine_name, ServerLog log, GameStore* store,
                 host::egdb::Database* database)
    : id_(std::move(id)),
      engine_(engine),
      engine_name_(std::move(engine_name)),
      log_(std::move(log)),
      seed_(std::random_device{}()),
      store_(store),
      database_(database),
      database_moves_(database != nullptr),
      key_(new_session_id()) {
    log_.note("game " + tag() + ": started");
}

// Called with the lock held, so state_changed() runs under it. Pages are given no data, only the
// news. Watchers that have expired are skipped here and erased in watch(), unwatch() and
// watchers().
void Session::changed() {
    ++version_;
    for (const auto& watcher : watchers_)
        if (const auto live = watcher.page.lock()) live->state_changed();
}

void Session::touch() { last_used_ = Clock::now(); }

// Every time handed to the table comes from here, and time_left() is asked with the same scale; a
// time from another clock could not be compared with them.
double Session::now() const { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// Logs an end once. `end_noted_` holds what the last look found, so it falls back to false when
// the game is ongoing again, and a second end after an undo is logged anew.
void Session::note_end() {
    const host::Game& game = table_.game();
    const bool over = game.outcome != host::Outcome::ongoing;
    if (over && !end_noted_)
        log_.note("game " + tag() + ": ended " + host::outcome_text(game.outcome) + ", " + game.reason);
    end_noted_ = over;
}

// Ticket 0 stands for no request in the engine's queue, which is also what search() returns when
// it takes none. Clearing the ticket keeps a second call from cancelling again.
void Session::cancel_search() {
    if (ticket_ != 0) engine_.cancel(ticket_);
    ticket_ = 0;
}

// Brings everything that depends on the table into line after a change; the lock must be held. The
// outdated search goes before next_search() is asked, because `ticket_` can hold only one. The
// search started last raises no version itself, but the lock is held throughout, so a state() read
// after this call includes it.
void Session::follow_table() {
    const auto& search = table_.search();
    // The queued search stays only while the table is still waiting for that same number. If the
    // table now searches for number 8 and `ticket_search_` is 7, the ticket is cancelled.
    if (ticket_ != 0 && !(table_.searching() && search->number == ticket_search_)) cancel_search();
    note_end();
    save_game();
    follow_scoring();
    changed();
    // With no page connected the table is not even asked for an order; watch() asks when a page
    // comes.
    if (closed_ || watchers_.empty()) return;
    if (const auto order = table_.next_search(now())) start_search(*order);
}

Reply Session::not_connected() { return {409, {"page_not_connected"_kind, "the page is not connected"}}; }

// The common end of calls that change the table: success runs follow_table() once, and a refusal
// leaves everything as it was. Calls with no refusal to pass on hand in an empty answer to get the
// same follow-up.
Reply Session::answer(const host::TableAnswer& answer) {
    using host::Refusal;
    if (answer.done()) {
        follow_table();
        return {};
    }
    // 400 is for values the request itself got wrong, 409 for every other refusal.
    switch (answer.refusal) {
        case Refusal::illegal_move:
        case Refusal::ply_outside_game:
        case Refusal::bad_time_control:
        case Refusal::bad_move_time:
        case Refusal::bad_level: return {400, answer.reason};
        default: return {409, answer.reason};
    }
}

// Turns the table's order into a request. A move may come from the endgame database, from a level
// below the full engine or from the engine's own search, tried in that order; the first two fill
// `level_answer` and put a task in place of the search. Needs the lock, and a table that is
// already searching, since its search number is read at the end.
void Session::start_search(const host::SearchOrder& order) {
    SearchRequest request;
    request.position = order.position;
    request.seconds = order.seconds;
    request.max_seconds = order.max_seconds;
    request.yields = order.yields;
    // The answer chosen here or by the task instead of the engine's search.
    std::shared_ptr<host::EngineAnswer> level_answer;
    bool from_database = false;
    if (order.kind == host::SearchKind::move && database_moves_) {
        // The first of the database's best moves in legal-move order, so that
        // a game played again goes the same way. It goes through the engine's
        // queue all the same, to come back as any engine move does.
        // A win or loss kept without its distance gives no way to the end:
        // every move to a loss would do, and played in turn they may never
        // finish, so the engine searches those.
        const DatabaseView& view = database_view(order.position);
        if (view.held && !view.found.best.empty() && host::egdb::has_distance(view.found.value)) {
            using namespace host::egdb;
            const Value value = view.found.value;
            level_answer = std::make_shared<host::EngineAnswer>();
            level_answer->move = view.found.best.front();
            // 1 is a win, 2 a loss and 3 a draw, for the side to move in order.position.
            level_answer->result_code = is_win(value) ? 1 : is_loss(value) ? 2 : 3;
            level_answer->status = "database: " + value_words(value, order.position.side);
            // Nothing is left to search, so the task succeeds at once; on_done then puts in the
            // answer filled above.
            request.task = [](int*, std::string&) { return true; };
            from_database = true;
        }
    }
    // A level below the full engine chooses on the engine's thread, within
    // the move's time, and answers as the engine's search would.
    if (!from_database && order.kind == host::SearchKind::move && order.level < host::FULL_LEVEL) {
        // Shared, because the task fills it on the engine's thread and on_done reads it later,
        // perhaps after this function has long returned.
        level_answer = std::make_shared<host::EngineAnswer>();
        host::LevelRequest level;
        level.level = order.level;
        level.seconds = order.seconds;
        // The number of moves played is read here, under the lock. The task runs without it and so
        // must not look at the table.
        level.seed = host::move_seed(seed_, 1, table_.game().moves.size());
        request.task = [position = order.position, level, level_answer](int* stop, std::string& error) {
            // The stop flag is known only when the engine runs the task, and what the lambda
            // captured is const, so the flag is set on a copy.
            host::LevelRequest asked = level;
            asked.stop = stop;
            host::LevelMove chosen;
            return host::level_answer(position, asked, *level_answer, chosen, error);
        };
    }
    // The ticket is known only once queued: the callbacks read it from a
    // cell written under the session's lock, which they take first.
    const auto ticket = std::make_shared<uint64_t>(0);
    // Weak, so that a waiting request does not keep the session alive. The callbacks of a session
    // that is gone do nothing.
    const std::weak_ptr<Session> self = weak_from_this();
    request.on_start = [self, ticket] {
        if (auto session = self.lock()) session->on_start(ticket);
    };
    request.on_line = [self, ticket](const std::string& line) {
        if (auto session = self.lock()) session->on_line(ticket, line);
    };
    request.table_lines = true;
    request.on_done = [self, ticket, level_answer, from_database](const SearchResult& result) {
        auto session = self.lock();
        if (!session) return;
        // A result that is not ok goes on unchanged with its error. Only a successful one has its
        // answer replaced by the one chosen above, and its other fields stay.
        if (!level_answer || !result.ok) return session->on_done(ticket, result, false);
        SearchResult chosen = result;
        chosen.answer = *level_answer;
        session->on_done(ticket, chosen, from_database);
    };
    *ticket = engine_.search(std::move(request));
    // The lock is still held, so a callback that has already begun waits until the cell, `ticket_`
    // and `ticket_search_` are all set.
    ticket_ = *ticket;
    ticket_search_ = table_.search()->number;
    // Ticket 0 means that the request was not taken. The table has to be told, or it would go on
    // counting itself as searching.
    if (ticket_ == 0) table_.search_not_started();
}

Reply Session::play(const host::MoveEntry& entry) {
    std::lock_guard lock(mutex_);
    touch();
    const host::TableAnswer done = table_.play(entry, now());
    // Before answer(), so that when follow_table() tells the pages, an analysis of other moves is
    // already gone. undo(), redo() and start_from() keep the same order.
    if (done.done()) drop_stale_annotation();
    return answer(done);
}

Reply Session::undo() {
    std::lock_guard lock(mutex_);
    touch();
    const host::TableAnswer done = table_.undo(now());
    // An undo drops the analysis only when it reaches into the moves analysed. With 20 moves
    // analysed and 24 played, going back to 20 keeps it and going back to 19 drops it.
    if (done.done()) drop_stale_annotation();
    return answer(done);
}

Reply Session::redo() {
    std::lock_guard lock(mutex_);
    touch();
    const host::TableAnswer done = table_.redo(now());
    if (done.done()) drop_stale_annotation();
    return answer(done);
}

Reply Session::show(int ply) {
    std::lock_guard lock(mutex_);
    touch();
    // Asking for the ply already shown succeeds without a new version, so the pages are not told
    // of a change that did not happen.
    if (ply == table_.shown()) return {};
    return answer(table_.show(ply));
}

Reply Session::start_from(const host::Position& start, const host::TimeControl& control) {
    std::lock_guard lock(mutex_);
    touch();
    const host::TableAnswer done = table_.start_from(start, control, now());
    // A refused start leaves the analysis, the key and the stored game as they were.
    if (!done.done()) return answer(done);
    drop_stale_annotation();
    // The new key must be in place before answer() saves, or the new game would be written under
    // the key of the one before it.
    new_key();
    log_.note("game " + tag() + ": new game from " + host::to_fen(start));
    return answer(done);
}

Reply Session::load(host::GameRecord record, host::Reason notice) {
    std::lock_guard lock(mutex_);
    touch();
    // Read before the record is moved into the table below, which leaves nothing here to rely on;
    // the log line comes first for the same reason.
    read_annotation(record);
    log_.note("game " + tag() + ": loaded " + host::tag_text(record, "White") + " - " +
              host::tag_text(record, "Black") + ", " + std::to_string(record.game.moves.size()) + " plies");
    table_.load(std::move(record), std::move(notice));
    // After the table has its new game and before answer() saves it, as in start_from().
    new_key();
    return answer({});
}

Reply Session::set_players(const Players& players) {
    // Written as the negation of "in range" so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(players.seconds >= MIN_MOVE_SECONDS && players.seconds <= MAX_MOVE_SECONDS))
        return {400, {"move_seconds_range"_kind, "time per move must be from 0.05 to 600 seconds"}};
    std::lock_guard lock(mutex_);
    touch();
    return answer(table_.set_players(players));
}

Reply Session::hint() {
    std::lock_guard lock(mutex_);
    touch();
    // While a search is running the table decides by itself. Otherwise a hint would need a new
    // search, and follow_table() starts none without a page.
    if (!table_.searching() && watchers_.empty()) return not_connected();
    return answer(table_.ask_hint(now()));
}

Reply Session::set_analysis(bool on) {
    std::lock_guard lock(mutex_);
    touch();
    if (on == table_.analysis()) return {};
    table_.set_analysis(on);
    // One endless search of the tab's at a time: the two would stop each other.
    if (on) scoring_depth_ = 0;
    // With the depth at 0, follow_scoring(), reached through answer(), cancels the scoring step in
    // the queue and drops the scores.
    return answer({});
}

Reply Session::stop_search() {
    std::lock_guard lock(mutex_);
    touch();
    bool tell_engine = false;
    const host::TableAnswer done = table_.stop_search(tell_engine);
    // Unlike cancel_search(), this keeps the ticket, so the answer the engine gives early is still
    // taken by on_done(). The table says through `tell_engine` whether the engine is to hear of
    // it.
    if (done.done() && tell_engine && ticket_ != 0) engine_.move_now(ticket_);
    return answer(done);
}

Reply Session::resume() {
    std::lock_guard lock(mutex_);
    touch();
    return answer(table_.resume());
}

// Counts from the next search that start_search() begins; one already in the queue is left as it
// is. The change goes through answer() because the setting is saved with the game.
Reply Session::set_database_moves(bool on) {
    if (database_ == nullptr)
        return {409, {"no_database"_kind, "no endgame database is open: start the server with --egdb DIR"}};
    std::lock_guard lock(mutex_);
    touch();
    if (on == database_moves_) return {};
    database_moves_ = on;
    return answer({});
}

// Keeps the last lookup, an error included, so that repeated calls of state() do not probe again
// and a failed probe is logged once while the position stays. The reference points into
// `database_view_` and holds only until a call with another position replaces it.
const Session::DatabaseView& Session::database_view(const host::Position& position) {
    if (database_view_ && database_view_->position.board == position.board &&
        database_view_->position.side == position.side)
        return *database_view_;
    DatabaseView view;
    view.position = position;
    // A finished game, or more pieces than the database's slices hold: nothing to look up.
    const int white = host::count_pieces(position.board, WHITE), black = host::count_pieces(position.board, BLACK);
    // With a database of 6 pieces, 3 against 3 is probed and 4 against 3 is not. The cheap counts
    // are tested first, and moves are generated only when those pass.
    MoveList list;
    if (database_ != nullptr && white > 0 && black > 0 && white + black <= database_->pieces() &&
        host::legal_moves(position, list) > 0)
        view.held = host::egdb::probe_position(*database_, position, view.found, view.error);
    if (!view.error.empty()) log_.note("game " + tag() + ": the endgame database: " + view.error);
    database_view_ = std::move(view);
    return *database_view_;
}

// A tournament rule that would draw the database's win before its end:
// its kind, as the page's "why.KIND" words name the ending, its words and
// its limit in moves; null for none.
static Json draw_rule_json(const host::Position& position, host::egdb::Value value) {
    // The position goes in along with the value, as the check weighs the database's result against
    // the rules for this very board.
    const host::DrawRuleCheck check = host::draw_rule_check(position, value);
    if (check.rule == host::Ending::none) return nullptr;
    return {{"kind", host::ending_kind(check.rule).name},
            {"text", host::draw_rule_words(position, check)},
            {"limit", check.limit},
            {"winner_moves", check.winner_moves}};
}

// Null without a database; else the pieces it covers, whether the engine
// plays its moves, and its word on the position shown when it holds it: the
// result for the side to move, the winner, the plies and the winner's moves
// to the end (null for a slice that keeps the result alone), and the moves
// that keep the value.
Json Session::database_json() {
    if (database_ == nullptr) return nullptr;
    using namespace host::egdb;
    const host::Position& shown = table_.shown_position();
    const DatabaseView& view = database_view(shown);
    Json position = nullptr;
    if (view.held) {
        const Value value = view.found.value;
        // A draw has no end to count towards, so its plies and moves are told as null, just as for
        // a slice that keeps no distances.
        const bool distance = value != DRAW && has_distance(value);
        Json best = Json::array();
        for (const Move& move : view.found.best) best.push_back(move_json(shown, move));
        // "moves" counts the winner's own moves by rounding half the plies up. A win in 5 plies
        // gives (5 + 1) / 2 = 3, the winner moving first and last; a loss in 4 plies gives (4 + 1)
        // / 2 = 2, the loser moving first.
        position = {{"fen", host::to_fen(shown)},
                    {"result", value == DRAW   ? "draw"
                               : is_win(value) ? "win"
                                               : "loss"},
                    {"winner",
                     value == DRAW ? Json(nullptr) : Json(side_key(is_win(value) ? shown.side : opponent(shown.side)))},
                    {"plies", distance ? Json(plies_of(value)) : Json(nullptr)},
                    {"moves", distance ? Json((plies_of(value) + 1) / 2) : Json(nullptr)},
                    {"text", value_words(value, shown.side)},
                    {"best", best},
                    {"draw_rule", draw_rule_json(shown, value)}};
    }
    return {{"pieces", database_->pieces()}, {"moves_on", database_moves_}, {"shown", position}, {"error", view.error}};
}

void Session::on_start(const TicketCell& ticket) {
    std::lock_guard lock(mutex_);
    if (!is_current(ticket)) return;
    table_.search_started();
    changed();
}

void Session::on_line(const TicketCell& ticket, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!is_current(ticket)) return;
    table_.search_line(line);
    if (log_.verbose) log_.note("game " + tag() + ": " + line);
    changed();
}

void Session::on_done(const TicketCell& ticket, const SearchResult& result, bool from_database) {
    std::lock_guard lock(mutex_);
    if (!is_current(ticket)) return;
    // Cleared before follow_table(), which would otherwise try to cancel a search that has already
    // ended.
    ticket_ = 0;
    if (log_.verbose && result.ok) log_.note("game " + tag() + ": " + result.answer.status);
    // The table hears of failures and of searches that gave way as well as of answers. What
    // happens next is its own order, which follow_table() then asks for.
    table_.search_done({result.ok, result.answer, result.error, result.yielded, from_database}, now());
    follow_table();
}

std::string Session::pdn(bool algebraic, bool annotated) {
    std::lock_guard lock(mutex_);
    touch();
    host::GameRecord record = table_.record(engine_name_);
    // Only an analysis made here has a run; one read from a loaded record adds nothing at this
    // point. A run that has not finished gives the assessments it has so far.
    if (annotated && annotation_ && annotation_->run)
        host::annotate_record(record, annotation_->run->analysis(), annotation_->annotator, algebraic);
    return host::write_pdn(record, algebraic);
}

// Builds the whole view under one lock, so that its parts belong to one version. It does not
// touch(), so reading the state does not count as using the game. It cannot be const, because
// database_json() may replace the cached lookup.
Json Session::state() {
    std::lock_guard lock(mutex_);
    const host::Game& game = table_.game();
    const host::Position& shown = table_.shown_position();
    const int shown_ply = table_.shown();
    const auto& loaded = table_.loaded();
    const auto& reports = table_.reports();
    // A loaded note belongs to the record's own move, not to one played here in its place. With 30
    // notes and 12 loaded moves kept, `noted` is 12, and a new 13th move does not show the old
    // one's comment.
    const size_t noted = loaded ? std::min(table_.loaded_moves_kept(), loaded->notes.size()) : 0;
    Json moves = Json::array();
    for (size_t i = 0; i < game.moves.size(); ++i) {
        Json move = move_json(game.positions[i], game.moves[i]);
        if (i < noted && !loaded->notes[i].comments.empty()) {
            std::string comment;
            for (const std::string& part : loaded->notes[i].comments) comment += (comment.empty() ? "" : " ") + part;
            move["comment"] = comment;
        }
        // `reports` runs parallel to game.moves, one entry a move; an empty entry is told as null.
        move["line"] = reports[i] ? search_report_json(game.positions[i], *reports[i]) : Json(nullptr);
        moves.push_back(std::move(move));
    }
    Json search = nullptr;
    if (const auto& running = table_.search()) {
        Json lines = Json::array();
        for (const std::string& text : running->lines) {
            // Text for which status_line_json() gives null is left out of the list, though it is
            // still passed to search_report_of() below.
            Json line = status_line_json(running->position, text);
            if (!line.is_null()) lines.push_back(std::move(line));
        }
        search = {{"kind", host::search_kind_name(running->kind)},
                  {"state", host::search_state_name(running->state)},
                  {"fen", host::to_fen(running->position)},
                  {"side", side_key(running->position.side)},
                  {"lines", lines},
                  {"report",
                   search_report_json(running->position, host::search_report_of(running->position, running->lines))}};
    }
    const host::Players& players = table_.players();
    const std::optional<Move> hint = table_.hint();
    // The move into the position shown has the index shown_ply - 1 and is written against the
    // position of that same index, so ply 0 has no last move. "legal" is filled only when a person
    // may move, which keeps the page from offering moves in the engine's turn.
    Json state = {{"id", id_},
                  {"key", key_},
                  {"version", version_},
                  {"engine", engine_name_},
                  // Whether each iteration's line comes with its line of play
                  // (the built-in engine's table), or only its move.
                  {"lines_from_table", engine_.library().handle == nullptr},
                  {"position", position_json(shown)},
                  {"start_side", side_key(game.positions.front().side)},
                  {"ply", shown_ply},
                  {"moves", moves},
                  {"redo", game.undone.size()},
                  {"lost_on_time", table_.lost_on_time()},
                  {"last", shown_ply > 0 ? move_json(game.positions[static_cast<size_t>(shown_ply) - 1],
                                                     game.moves[static_cast<size_t>(shown_ply) - 1])
                                         : Json(nullptr)},
                  {"legal", table_.person_may_move() ? legal_moves_json(shown) : Json::array()},
                  {"players",
                   {{"white", players.engine[WHITE] ? "engine" : "human"},
                    {"black", players.engine[BLACK] ? "engine" : "human"},
                    {"seconds", players.seconds},
                    {"white_level", players.level[WHITE]},
                    {"black_level", players.level[BLACK]}}},
                  {"outcome", outcome_json(game)},
                  {"analysis", table_.analysis()},
                  {"held", table_.engine_waits()},
                  {"record", loaded ? record_json(*loaded) : Json(nullptr)},
                  {"search", search},
                  {"known", known_figures()},
                  {"hint", hint ? move_json(shown, *hint) : Json(nullptr)},
                  {"clock", clock_json()},
                  {"annotation", annotation_json()},
                  {"move_scores", scoring_json()},
                  {"puzzle", puzzle_json()},
                  {"database", database_json()}};
    put_reason(state, "notice", table_.notice());
    put_reason(state, "save_error", save_error_);
    return state;
}

// The figures last known for the position shown: the search for the move
// played from it, or else the one for the move into it, or else the reply's
// (the same game a ply apart); moves taken back count too, so that an undo
// keeps them. A forced move, which weighs nothing, is told as one, with the
// figures of the last search before it that weighed something ("line",
// "earlier": true), so that its evaluation does not fall back to even. Null
// when the engine searched at none of these.
Json Session::known_figures() const {
    const host::Game& game = table_.game();
    const auto& reports = table_.reports();
    const auto& redo_reports = table_.redo_reports();
    const int shown = table_.shown();
    const int played = static_cast<int>(game.moves.size());
    // Plies run through the moves played and then through those taken back, which are stored with
    // the next one to redo at the back. With 10 played and 3 taken back, `last` is 13; ply 10
    // reads redo_reports[2] and ply 12 reads redo_reports[0].
    const int last = played + static_cast<int>(std::min(game.undone.size(), redo_reports.size()));
    const auto report_at = [&](int ply) -> const std::optional<host::SearchReport>* {
        if (ply < 0 || ply >= last) return nullptr;
        return ply < played ? &reports[static_cast<size_t>(ply)]
                            : &redo_reports[redo_reports.size() - 1 - static_cast<size_t>(ply - played)];
    };
    const auto searched_at = [&](int ply) {
        // The position that the search at `ply` began from. Moves taken back have no stored
        // positions, so they are replayed: with 10 played and 3 taken back, ply 12 starts from
        // positions[10] and plays undone[2], then undone[1].
        host::Position searched = game.positions[static_cast<size_t>(std::min(ply, played))];
        for (int next = played; next < ply; ++next)
            searched =
                host::play_move(searched, game.undone[game.undone.size() - 1 - static_cast<size_t>(next - played)]);
        return searched;
    };
    for (const int ply : {shown, shown - 1, shown + 1}) {
        const auto* line = report_at(ply);
        // An entry with neither figures nor the forced flag does not end the search, so the loop
        // goes on to the neighbouring ply.
        if (!line || !*line || !((*line)->figures || (*line)->forced)) continue;
        Json known = search_report_json(searched_at(ply), **line);
        if ((*line)->figures) return known;
        for (int before = ply - 1; before >= 0; --before) {
            const auto* earlier = report_at(before);
            if (!earlier || !*earlier || !(*earlier)->figures) continue;
            // Only "line" is borrowed; the rest still describes the forced move. The earlier line
            // must be written from its own position, because its moves cannot be played from this
            // one.
            known["line"] = search_report_json(searched_at(before), **earlier)["line"];
            known["earlier"] = true;
            break;
        }
        return known;
    }
    return nullptr;
}

uint64_t Session::version() {
    std::lock_guard lock(mutex_);
    return version_;
}

std::optional<std::string> Session::watch(const std::shared_ptr<SessionWatcher>& watcher, int limit) {
    std::lock_guard lock(mutex_);
    touch();
    // Pages that have gone are erased before the count, so that they take up none of the limit.
    std::erase_if(watchers_, [](const auto& known) { return known.page.expired(); });
    if (closed_ || static_cast<int>(watchers_.size()) >= limit) return std::nullopt;
    // As unguessable as the game's id: a tab knows only its own.
    std::string tab = new_session_id();
    watchers_.push_back({watcher, tab});
    // Work that waited for a page goes on: scoring continues after the moves already scored, and
    // the table may order a search. A stopped analysis of the game does not resume by itself;
    // annotate() has to be called again.
    follow_scoring();
    if (const auto order = table_.next_search(now())) {
        start_search(*order);
        changed();
    }
    return tab;
}

// Tells whether a tab id returned by watch() belongs to a page still there. An empty id never
// matches, and neither does an entry whose page has expired but has not been erased yet.
bool Session::watched_by(const std::string& tab) {
    std::lock_guard lock(mutex_);
    return !tab.empty() && std::any_of(watchers_.begin(), watchers_.end(),
                                       [&tab](const auto& known) { return known.tab == tab && !known.page.expired(); });
}

void Session::unwatch(const SessionWatcher* watcher) {
    std::lock_guard lock(mutex_);
    touch();
    // Expired pages are removed along with the one leaving. A dead entry left behind would make
    // the list look occupied and keep the searches running for nobody.
    std::erase_if(watchers_, [watcher](const auto& known) {
        const auto live = known.page.lock();
        return !live || live.get() == watcher;
    });
    if (!watchers_.empty()) return;
    // The page is gone (or reloading, and will ask again): nobody waits for
    // this search any more.
    stop_scoring();
    if (annotation_ && annotation_->state == AnnotationState::running) {
        stop_annotation(AnnotationState::stopped);
        changed();
    }
    if (table_.searching()) {
        cancel_search();
        table_.drop_search();
        changed();
    }
}

int Session::watchers() {
    std::lock_guard lock(mutex_);
    std::erase_if(watchers_, [](const auto& known) { return known.page.expired(); });
    return static_cast<int>(watchers_.size());
}

// Ends the work but keeps the data, so state() still answers. Once `closed_` is set,
// follow_table() starts no search, save_game() writes nothing, watch() takes no page, and the
// analysis and scoring queue no further step.
void Session::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cancel_search();
    stop_scoring();
    table_.drop_search();
    stop_annotation(AnnotationState::stopped);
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

bool Session::has_moves() {
    std::lock_guard lock(mutex_);
    return table_.has_moves();
}

// ---- Clocks, resignation and draws ------------------------------------------

Json Session::clock_json() const {
    const host::GameClock& clock = table_.clock();
    if (!clock.control.on()) return nullptr;
    // One moment for both sides, so that the two times belong together and only the running clock
    // differs from the reading before.
    const double at = now();
    return {{"minutes", clock.control.minutes},
            {"increment", clock.control.increment},
            {"white", host::time_left(clock, WHITE, at)},
            {"black", host::time_left(clock, BLACK, at)},
            {"running", clock.running == WHITE   ? Json("white")
                        : clock.running == BLACK ? Json("black")
                                                 : Json()}};
}

// Does not touch(), so looking at the clocks does not count as using the game. follow_table() runs
// only when the table answers true, so that frequent checks do not raise the version each time.
// The reply is empty either way.
Reply Session::check_clock() {
    std::lock_guard lock(mutex_);
    if (table_.check_clock(now())) follow_table();
    return {};
}

Reply Session::resign() {
    std::lock_guard lock(mutex_);
    touch();
    return answer(table_.resign(now()));
}

Reply Session::offer_draw() {
    std::lock_guard lock(mutex_);
    touch();
    // The page is asked for only while the game is going on. Once it is over, the table gives its
    // own answer to the offer.
    if (watchers_.empty() && table_.game().outcome == host::Outcome::ongoing) return not_connected();
    return answer(table_.offer_draw(now()));
}

}  // namespace tavrin::web

namespace tavrin::web {

// Starts, resumes or stops the analysis of the whole game. It runs as a chain:
// queue_annotation_step() queues one position, on_annotation_step() records it and queues the
// next. All the checks come before the first change, so a refused call leaves an earlier analysis
// untouched.
Reply Session::annotate(bool on, int depth) {
    std::lock_guard lock(mutex_);
    touch();
    if (!on) {
        if (!annotation_ || annotation_->state != AnnotationState::running)
            return {409, {"annotation_not_running"_kind, "no analysis of the game is running"}};
        stop_annotation(AnnotationState::stopped);
        changed();
        return {};
    }
    if (depth < MIN_ANNOTATE_DEPTH || depth > MAX_ANNOTATE_DEPTH)
        return {400, {"annotation_depth_range"_kind, "depth must be a whole number from 1 to 30"}};
    if (table_.game().moves.empty()) return {409, {"annotation_no_moves"_kind, "there is no move to analyse"}};
    if (watchers_.empty()) return not_connected();
    if (annotation_ && annotation_->state == AnnotationState::running)
        return {409, {"annotation_running"_kind, "the game is already being analysed"}};
    // Equal length together with begins_with() means the very same game. At the same depth a
    // stopped or failed run then goes on from the position it had reached, and a finished one is
    // simply marked done again. An analysis read from a record has no run, so it never resumes.
    const bool resumes = annotation_ && annotation_->run && annotation_->depth == depth &&
                         annotation_->game->moves.size() == table_.game().moves.size() &&
                         begins_with(table_.game(), *annotation_->game);
    if (!resumes) {
        Annotation fresh;
        // A const copy shared with the tasks on the engine's thread, so that moves played in the
        // meantime do not alter the game under analysis.
        fresh.game = std::make_shared<const host::Game>(table_.game());
        fresh.run.emplace(table_.game(), database_);
        fresh.depth = depth;
        fresh.annotator =
            engine_name_ + (engine_.library().handle == nullptr
                                ? ", depth " + std::to_string(depth)
                                : ", " + std::to_string(static_cast<int>(LIBRARY_ANNOTATE_SECONDS)) + " s a position");
        annotation_ = std::move(fresh);
    }
    // Set before the step is queued, because queue_annotation_step() may change it at once to
    // done, stopped or failed.
    annotation_->state = AnnotationState::running;
    annotation_->error = {};
    log_.note("game " + tag() + ": analysing the game at depth " + std::to_string(depth));
    queue_annotation_step();
    changed();
    return {};
}

// Queues the position numbered run->done(), one at a time, so that other games' requests can come
// in between. The lock must be held, and the annotation must have a run. When nothing can be
// queued, the state tells why: done, stopped without a page, or failed.
void Session::queue_annotation_step() {
    Annotation& annotation = *annotation_;
    if (annotation.run->finished()) {
        annotation.state = AnnotationState::done;
        return;
    }
    if (closed_ || watchers_.empty()) {
        annotation.state = AnnotationState::stopped;
        return;
    }
    // The engine's thread writes the position's analysis into this cell
    // before its answer comes; only that answer reads it.
    const auto found = std::make_shared<host::PositionAnalysis>();
    SearchRequest request;
    request.position = annotation.game->positions[annotation.run->done()];
    request.yields = true;
    request.resumable = true;
    request.times_yielded = annotation.times_yielded;
    // False until the engine takes the step up in on_annotation_start(); until then the page is
    // told that the analysis waits.
    annotation.step_running = false;
    // The task captures copies and shared pointers and not the session: it runs without the lock
    // and may still be at work when the session is gone.
    request.task = [game = annotation.game, index = annotation.run->done(), depth = annotation.depth,
                    engine = engine_.library(), searches = annotation.searches, found](int* stop, std::string& error) {
        return host::analyse_position(*game, index,
                                      host::remembering_search(annotation_search(engine, depth, stop), searches),
                                      annotation_check_search(engine, depth, stop), *found, error);
    };
    const auto ticket = std::make_shared<uint64_t>(0);
    const std::weak_ptr<Session> self = weak_from_this();
    request.on_start = [self, ticket] {
        if (auto session = self.lock()) session->on_annotation_start(ticket);
    };
    request.on_done = [self, ticket, found](const SearchResult& result) {
        if (auto session = self.lock()) session->on_annotation_step(ticket, result, std::move(*found));
    };
    *ticket = engine_.search(std::move(request));
    // Kept apart from `ticket_`, so that a move's search and an analysis step can be in the queue
    // together and be cancelled one without the other.
    annotation.ticket = *ticket;
    if (*ticket == 0) {
        annotation.state = AnnotationState::failed;
        annotation.error = {"engine_stopped"_kind, "the engine has stopped"};
    }
}

void Session::on_annotation_step(const TicketCell& ticket, const SearchResult& result, host::PositionAnalysis found) {
    std::lock_guard lock(mutex_);
    // An answer comes too late when the analysis was dropped, when it was stopped and its ticket
    // set to 0, or when a newer step has taken its place. The cell is read only under the lock, as
    // it was written under it.
    if (!annotation_ || annotation_->ticket == 0 || annotation_->ticket != *ticket) return;
    Annotation& annotation = *annotation_;
    annotation.ticket = 0;
    if (result.ok) {
        // Recorded before the next step is queued, because queue_annotation_step() takes the next
        // position from run->done().
        annotation.run->record(std::move(found));
        annotation.times_yielded = 0;
        queue_annotation_step();
        if (annotation.state == AnnotationState::done) log_.note("game " + tag() + ": the game's analysis is done");
    } else if (result.yielded) {
        // Another game's engine move went first: this position again, firmer
        // each time (engine_service.h, MAX_STEP_YIELDS).
        ++annotation.times_yielded;
        queue_annotation_step();
    } else {
        // The chain ends here, but the run keeps the positions already done, so annotate() at the
        // same depth tries again from the one that failed.
        annotation.state = AnnotationState::failed;
        annotation.error = engine_error(result.error);
    }
    changed();
}

void Session::on_annotation_start(const TicketCell& ticket) {
    std::lock_guard lock(mutex_);
    if (!annotation_ || annotation_->ticket == 0 || annotation_->ticket != *ticket) return;
    annotation_->step_running = true;
    changed();
}

// Acts only on a running analysis, so one that is done, failed or loaded keeps its state, and
// having none at all is allowed. The run stays, which lets annotate() resume it.
void Session::stop_annotation(AnnotationState state) {
    if (!annotation_ || annotation_->state != AnnotationState::running) return;
    if (annotation_->ticket != 0) engine_.cancel(annotation_->ticket);
    annotation_->ticket = 0;
    annotation_->state = state;
}

void Session::drop_stale_annotation() {
    if (!annotation_ || begins_with(table_.game(), *annotation_->game)) return;
    // Stopped before it is dropped: the ticket is kept in the annotation, and without it the
    // queued step could no longer be cancelled.
    stop_annotation(AnnotationState::stopped);
    annotation_.reset();
}

// Replaces the annotation with what the record itself carries, or with none when no note has an
// engine's evaluation or NAG. The result has no run, by which annotate(), pdn() and
// annotation_json() tell it from an analysis made here.
void Session::read_annotation(const host::GameRecord& record) {
    stop_annotation(AnnotationState::stopped);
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
    // The engine's own tag goes first and the general one is only the fallback. With neither of
    // them the annotator is left unset.
    if (annotator == nullptr) annotator = host::find_tag(record, "Annotator");
    if (annotator != nullptr) read.annotator = *annotator;
    read.state = AnnotationState::loaded;
    annotation_ = std::move(read);
}

// Two sources fill one shape: the assessments of a run, or the notes of a loaded record. What only
// a run knows, such as the depth, the parts of the summary and the critical moments, is null for a
// record.
Json Session::annotation_json() const {
    if (!annotation_) return nullptr;
    const Annotation& annotation = *annotation_;
    const host::Game& game = *annotation.game;
    Json moves = Json::array();
    Json summary = nullptr;
    Json parts = nullptr;  // of the board's own summary
    Json critical = nullptr;
    // Counts positions, as "total" does, and there is one more of them than moves: 40 moves give
    // 41. A loaded annotation has nothing left to do, so it starts at the full count.
    size_t done = game.positions.size();
    if (annotation.run) {
        const host::GameAnalysis& analysis = annotation.run->analysis();
        done = annotation.run->done();
        for (size_t i = 0; i < analysis.moves.size(); ++i) {
            const host::MoveAssessment& move = analysis.moves[i];
            moves.push_back({{"eval", move.eval_after},
                             {"men", men_json(move.eval_after)},
                             {"nag", move.nag},
                             {"forced", move.forced},
                             {"loss", move.loss},
                             {"checked", move.checked},
                             // The endgame database's result of the position after, in words, or null.
                             {"egdb", move.database ? Json(move.database_words) : Json(nullptr)},
                             {"better", line_json(game.positions[i], move.better)}});
        }
        // There is no summary before the first move is assessed. With 12 of 40 moves assessed
        // "ends_before" is 12, and it becomes null once all 40 are in.
        if (!analysis.moves.empty()) {
            summary = {{"numeric", host::summary_text(game, analysis, false)},
                       {"algebraic", host::summary_text(game, analysis, true)}};
            // The same in parts, for the page to say in its own words.
            parts = {{"ends_before", analysis.moves.size() < game.moves.size() ? Json(analysis.moves.size()) : Json()}};
            for (const int side : {WHITE, BLACK}) {
                const host::SideSummary& counts = analysis.sides[side == WHITE ? 0 : 1];
                // A negative lost_balance_ply stands for no such moment and is told as null; 0 is
                // a real ply, the first move.
                parts[side_key(side)] = {
                    {"moves", counts.moves},
                    {"average", host::average_loss_text(counts)},
                    {"dubious", counts.dubious},
                    {"mistakes", counts.mistakes},
                    {"blunders", counts.blunders},
                    {"lost_balance", counts.lost_balance_ply >= 0 ? Json(counts.lost_balance_ply) : Json()}};
            }
            critical = critical_json(game, analysis);
        }
    } else {
        // Engine points from the hundredths of a man that the PDN gives.
        constexpr int POINTS_PER_HUNDREDTH = host::POINTS_PER_MAN / 100;
        for (size_t i = 0; i < game.moves.size() && i < annotation.notes.size(); ++i) {
            const host::EngineNote& note = annotation.notes[i].engine;
            // A better line is shown only beside a mark; for any other NAG the page gets 0 and an
            // empty line.
            const int nag = is_mark(note.nag) ? note.nag : 0;
            // The factor comes from a whole-number division. If a man were 1000 points, it would
            // be 10, and a note of 25 hundredths would be told as 250 points.
            moves.push_back({{"eval", note.eval ? Json(*note.eval * POINTS_PER_HUNDREDTH) : Json(nullptr)},
                             {"men", note.eval ? Json(host::eval_text(*note.eval)) : Json(nullptr)},
                             {"nag", nag},
                             {"better", line_json(game.positions[i], nag != 0 ? note.line : std::vector<Move>{})}});
        }
        if (!annotation.comment.empty()) summary = {{"numeric", annotation.comment}, {"algebraic", annotation.comment}};
    }
    return {{"state", annotation_state_name(annotation.state)},
            {"error", annotation.error.text},
            {"error_kind", annotation.error.kind.name},
            {"error_params", reason_params_json(annotation.error)},
            {"depth", annotation.run ? Json(annotation.depth) : Json(nullptr)},
            {"annotator", annotation.annotator},
            {"done", done},
            {"total", game.positions.size()},
            // Whether the engine works on the game now, or waits for other
            // games' moves (and how often its position gave way to them).
            {"waiting", annotation.state == AnnotationState::running && !annotation.step_running},
            {"gave_way", annotation.times_yielded},
            {"plies", game.moves.size()},
            {"moves", moves},
            {"summary", summary},
            {"summary_parts", parts},
            {"critical", critical}};
}

}  // namespace tavrin::web

// ---- The game on disk -------------------------------------------------------

namespace tavrin::web {
namespace {

// The settings of the board that a stored game carries, so that its record
// alone gives it back: who plays each side, at which level, the time per
// move, the clocks, and whether the engine's move waits (a loaded game).
constexpr const char* SETTING_PREFIX = "Tavrin";
// These names all begin with SETTING_PREFIX, by which save_game() clears the old settings before
// it writes. A setting named otherwise could linger in a record after it no longer applies.
constexpr const char* WHITE_TAG = "TavrinWhite";  // "human" or "engine"
constexpr const char* BLACK_TAG = "TavrinBlack";
constexpr const char* WHITE_LEVEL_TAG = "TavrinWhiteLevel";
constexpr const char* BLACK_LEVEL_TAG = "TavrinBlackLevel";
constexpr const char* SECONDS_TAG = "TavrinSeconds";
constexpr const char* CLOCK_TAG = "TavrinClock";                   // "5+3": minutes, and seconds added a move
constexpr const char* CLOCK_LEFT_TAG = "TavrinClockLeft";          // "287.5 290.25": seconds left to White, Black
constexpr const char* HELD_TAG = "TavrinHeld";                     // "1"
constexpr const char* LOADED_TAG = "TavrinLoaded";                 // "1": a game loaded from PDN, kept as its record
constexpr const char* DATABASE_MOVES_TAG = "TavrinDatabaseMoves";  // "1" or "0", written while a database is open

// Ten significant digits without trailing zeros: 5 gives "5" and 287.5 gives "287.5". Very large
// or small values come out with an exponent, which strtod reads back.
std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A number written by number_text, or nothing for any other text.
std::optional<double> number_of(std::string_view text) {
    if (text.empty() || text.size() > 30) return std::nullopt;
    // strtod needs text that ends in a zero byte, and a view of only the "5" in "5+3" has none at
    // its end.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text must be used up, so "5x" is nothing rather than 5. strtod also reads "inf"
    // and "nan", which the finite test turns away.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string Session::key() {
    std::lock_guard lock(mutex_);
    return key_;
}

// Makes the next save a game of its own. With `saved_text_` empty, save_game() writes even when
// the text equals the last one saved, and a save error of the game before is forgotten.
void Session::new_key() {
    key_ = new_session_id();
    saved_text_.clear();
    save_error_ = {};
    restored_ = false;
}

// `restored_` keeps a reopened game worth saving even after all its moves are taken back; without
// it the store would be left with the older text.
bool Session::worth_saving() const {
    // A new game from the start without clocks holds nothing a page would miss.
    return restored_ || table_.has_moves() || table_.loaded().has_value() || table_.clock().control.on() ||
           host::to_fen(table_.game().positions.front()) != host::START_FEN;
}

// True when the game has nothing to lose, or when its text has gone to the store and no error
// stands. `saved_text_` is set as the save is asked for, so a save not yet answered counts as kept
// until on_saved() reports a failure.
bool Session::kept() {
    std::lock_guard lock(mutex_);
    return !worth_saving() || (store_ != nullptr && !saved_text_.empty() && save_error_.text.empty());
}

// Runs on every change of the table through follow_table(), so it has to find out by itself
// whether there is anything new to write. Needs the lock, as it reads the table.
void Session::save_game() {
    if (store_ == nullptr || closed_ || !worth_saving()) return;
    host::GameRecord record = table_.record(engine_name_);
    // Settings that came with the record go first, so that a clock tag, for example, does not stay
    // on a game that has no clocks now.
    std::erase_if(record.tags, [](const auto& tag) { return tag.first.starts_with(SETTING_PREFIX); });
    const Players& players = table_.players();
    const bool loaded = table_.loaded().has_value();
    host::set_tag(record, GAME_KEY_TAG, key_);
    host::set_tag(record, WHITE_TAG, players.engine[WHITE] ? "engine" : "human");
    host::set_tag(record, BLACK_TAG, players.engine[BLACK] ? "engine" : "human");
    host::set_tag(record, WHITE_LEVEL_TAG, std::to_string(players.level[WHITE]));
    host::set_tag(record, BLACK_LEVEL_TAG, std::to_string(players.level[BLACK]));
    host::set_tag(record, SECONDS_TAG, number_text(players.seconds));
    const host::GameClock& clock = table_.clock();
    if (clock.control.on()) {
        host::set_tag(record, CLOCK_TAG,
                      number_text(clock.control.minutes) + "+" + number_text(clock.control.increment));
        const double at = now();
        // Each side's time as of this moment, not as of the last move, so that a game reopened
        // later does not get back time already used.
        host::set_tag(
            record, CLOCK_LEFT_TAG,
            number_text(host::time_left(clock, WHITE, at)) + " " + number_text(host::time_left(clock, BLACK, at)));
    }
    if (table_.engine_waits()) host::set_tag(record, HELD_TAG, "1");
    if (loaded) host::set_tag(record, LOADED_TAG, "1");
    if (database_ != nullptr) host::set_tag(record, DATABASE_MOVES_TAG, database_moves_ ? "1" : "0");
    // A loaded record that came in letters is written back in letters; a game played here is not.
    const bool letters = loaded && record.in_letters;
    std::string text = host::write_pdn(record, letters);
    // Compared before the time of saving is added below. With that tag inside, the text would
    // differ at each new time, and an unchanged game would be written again.
    if (text == saved_text_) return;
    saved_text_ = std::move(text);
    StoredGame summary;
    summary.white = host::tag_text(record, "White");
    summary.black = host::tag_text(record, "Black");
    summary.date = host::tag_text(record, "Date");
    summary.result = host::outcome_text(host::record_outcome(record));
    summary.plies = static_cast<int>(record.game.moves.size());
    summary.saved = saved_now();
    host::set_tag(record, GAME_SAVED_TAG, summary.saved);
    const std::weak_ptr<Session> self = weak_from_this();
    store_->save(key_, host::write_pdn(record, letters), summary, [self, key = key_](const std::string& error) {
        if (auto session = self.lock()) session->on_saved(key, error);
    });
}

void Session::on_saved(const std::string& key, const std::string& error) {
    std::lock_guard lock(mutex_);
    // The answer belongs to the key it was asked for. If another game has begun since, its own
    // save error must not be set or cleared by this one.
    if (key != key_) return;
    // The error that stands keeps its detail as its first parameter, and no parameters means no
    // error. Only a change is told: after "disk full" twice and then a success, the first is
    // logged, the second passes silently, and the third logs that saving works again.
    const std::string* before = save_error_.params.empty() ? nullptr : &save_error_.params.front().second;
    if (error.empty() ? before == nullptr : before != nullptr && *before == error) return;  // nothing new to tell
    if (error.empty()) {
        save_error_ = {};
        log_.note("game " + tag() + ": saved again in " + store_->path());
    } else {
        save_error_ = {
            "game_not_saved"_kind, "the game could not be saved in the games file: " + error, {{"detail", error}}};
        log_.note("game " + tag() + ": not saved in " + store_->path() + ": " + error);
    }
    changed();
}

// Rebuilds a stored game from its tags, the counterpart of save_game(). Each setting is checked by
// itself, and one that is missing, unreadable or out of range leaves the present value, so a
// record without them still opens.
Reply Session::restore(host::GameRecord record, const std::string& key) {
    std::lock_guard lock(mutex_);
    touch();
    Players players = table_.players();
    for (const auto& [side, player_tag, level_tag] :
         {std::tuple{WHITE, WHITE_TAG, WHITE_LEVEL_TAG}, std::tuple{BLACK, BLACK_TAG, BLACK_LEVEL_TAG}}) {
        const std::string& player = host::tag_text(record, player_tag);
        if (player == "engine" || player == "human") players.engine[side] = player == "engine";
        const auto level = number_of(host::tag_text(record, level_tag));
        // The range is tested before the cast, so that no huge number is converted to int. A
        // fraction is cut off: 3.7 would become level 3.
        if (level && *level >= host::MIN_LEVEL && *level <= host::FULL_LEVEL)
            players.level[side] = static_cast<int>(*level);
    }
    const auto seconds = number_of(host::tag_text(record, SECONDS_TAG));
    if (seconds && *seconds >= MIN_MOVE_SECONDS && *seconds <= MAX_MOVE_SECONDS) players.seconds = *seconds;
    host::TimeControl control;
    const std::string& clock = host::tag_text(record, CLOCK_TAG);
    // "5+3" is split at the first plus into 5 minutes and 3 seconds a move. If either half is not
    // a number, the game gets no clocks from this tag.
    if (const size_t plus = clock.find('+'); plus != std::string::npos) {
        const auto minutes = number_of(std::string_view(clock).substr(0, plus));
        const auto increment = number_of(std::string_view(clock).substr(plus + 1));
        if (minutes && increment) control = {*minutes, *increment};
    }
    // -1 tells the table that no times were read. One unreadable half discards both, so that the
    // clocks never mix a stored time with a missing one.
    host::BySide<double> left = {-1, -1};
    const std::string& times = host::tag_text(record, CLOCK_LEFT_TAG);
    if (const size_t space = times.find(' '); space != std::string::npos) {
        const auto white = number_of(std::string_view(times).substr(0, space));
        const auto black = number_of(std::string_view(times).substr(space + 1));
        if (white && black) left = {*white, *black};
    }
    const bool held = host::tag_text(record, HELD_TAG) == "1";
    const std::string& database_moves = host::tag_text(record, DATABASE_MOVES_TAG);
    // The stored choice counts only while a database is open; save_game() writes it under the same
    // condition. Any other text leaves the setting alone.
    if (database_ != nullptr && (database_moves == "1" || database_moves == "0"))
        database_moves_ = database_moves == "1";
    const bool as_loaded = host::tag_text(record, LOADED_TAG) == "1";
    // Before the record is moved into the table below, as in load().
    if (as_loaded) read_annotation(record);
    else {
        stop_annotation(AnnotationState::stopped);
        annotation_.reset();
    }
    table_.restore(std::move(record), players, held, as_loaded, control, left, now());
    // The stored key is taken over instead of a new one, so that later saves go to the same stored
    // game. It has to be set before answer(), which may save at once.
    key_ = key;
    saved_text_.clear();
    save_error_ = {};
    restored_ = true;
    log_.note("game " + tag() + ": reopened from the games file, " + std::to_string(table_.game().moves.size()) +
              " plies");
    return answer({});
}

}  // namespace tavrin::web

// ---- Every legal move scored ------------------------------------------------

namespace tavrin::web {

// Only notes the depth that is wanted. answer() runs follow_table(), and follow_scoring() there
// starts, restarts or ends the work. Turning it off accepts any depth.
Reply Session::score_all_moves(bool on, int depth) {
    std::lock_guard lock(mutex_);
    touch();
    if (on && (depth < MIN_ANNOTATE_DEPTH || depth > MAX_ANNOTATE_DEPTH))
        return {400, {"annotation_depth_range"_kind, "depth must be a whole number from 1 to 30"}};
    if (on && watchers_.empty()) return not_connected();
    // 0 means off, which cannot be mistaken for a depth, as the range accepted above begins at 1.
    scoring_depth_ = on ? depth : 0;
    // The endless analysis would make way for each move's step, and stop.
    if (on && table_.analysis()) table_.set_analysis(false);
    return answer({});
}

// Keeps the scoring on the position shown. It runs after each change of the table and when a page
// arrives; while position and depth stay the same, the scores found are kept and a step is queued
// only if none is waiting.
void Session::follow_scoring() {
    if (scoring_depth_ == 0) {
        stop_scoring();
        scoring_.reset();
        return;
    }
    const host::Position& shown = table_.shown_position();
    // Browsing to another ply therefore starts from nothing, and going back does too: only one
    // position's scores are kept.
    if (!scoring_ || scoring_->position.board != shown.board || scoring_->position.side != shown.side ||
        scoring_->depth != scoring_depth_) {
        stop_scoring();
        MoveScoring fresh;
        fresh.position = shown;
        fresh.depth = scoring_depth_;
        MoveList list;
        fresh.scores.legal = host::legal_moves(shown, list);
        // Only the first scores.legal entries of `list` hold moves. Their order of generation is
        // kept in `legal`, because queue_scoring_step() counts through it.
        fresh.legal.assign(list.begin(), list.begin() + fresh.scores.legal);
        scoring_ = std::move(fresh);
    }
    if (scoring_->ticket == 0) queue_scoring_step();
}

void Session::queue_scoring_step() {
    MoveScoring& scoring = *scoring_;
    // The number of scores is also the index of the next move to score, since each finished step
    // adds exactly one. This works although the scores are sorted, because `legal` never is: with
    // 3 scored, legal[3] comes next.
    const size_t next = scoring.scores.moves.size();
    // After a failure nothing more is queued until follow_scoring() makes a fresh scoring, for
    // another position or depth, or after it was switched off and on.
    if (scoring.failed || next >= scoring.legal.size()) return;
    // The only legal move, a forced capture as a rule, weighs nothing: told
    // at once without a search, as score_moves tells it.
    if (scoring.legal.size() == 1) {
        // Left without a score, which is how scoring_json() knows to call the move forced.
        host::MoveScore only;
        only.move = scoring.legal.front();
        only.line = {only.move};
        scoring.scores.moves.push_back(std::move(only));
        return;
    }
    // The ticket stays 0, so follow_scoring() takes the work up from the same move when a page
    // comes back.
    if (closed_ || watchers_.empty()) return;
    // The engine's thread writes the move's score into this cell before its
    // answer comes; only that answer reads it.
    const auto found = std::make_shared<host::MoveScore>();
    SearchRequest request;
    request.position = scoring.position;
    request.yields = true;
    request.resumable = true;
    request.times_yielded = scoring.times_yielded;
    request.task = [position = scoring.position, move = scoring.legal[next], depth = scoring.depth,
                    engine = engine_.library(), found](int* stop, std::string& error) {
        return host::score_move(position, move, annotation_search(engine, depth, stop), *found, error);
    };
    const auto ticket = std::make_shared<uint64_t>(0);
    const std::weak_ptr<Session> self = weak_from_this();
    request.on_done = [self, ticket, found](const SearchResult& result) {
        if (auto session = self.lock()) session->on_scoring_step(ticket, result, std::move(*found));
    };
    *ticket = engine_.search(std::move(request));
    scoring.ticket = *ticket;
    if (*ticket == 0) {
        scoring.failed = true;
        scoring.error = {"engine_stopped"_kind, "the engine has stopped"};
    }
}

void Session::on_scoring_step(const TicketCell& ticket, const SearchResult& result, host::MoveScore found) {
    std::lock_guard lock(mutex_);
    if (!scoring_ || scoring_->ticket == 0 || scoring_->ticket != *ticket) return;
    MoveScoring& scoring = *scoring_;
    scoring.ticket = 0;
    if (result.yielded) {
        // Another game's request went first: this move again, firmer each
        // time (engine_service.h, MAX_STEP_YIELDS).
        ++scoring.times_yielded;
    } else if (result.ok) {
        // Best first, equal scores in generation order, as score_moves keeps them.
        auto& moves = scoring.scores.moves;
        // A move that came back without a score is sorted as if it were 0. The new one goes before
        // the first lower score: with 40, 10, 10 in place, 25 goes second and another 10 goes
        // last.
        const int score = found.score.value_or(0);
        const auto at = std::find_if(moves.begin(), moves.end(),
                                     [score](const host::MoveScore& other) { return other.score.value_or(0) < score; });
        moves.insert(at, std::move(found));
        scoring.times_yielded = 0;
    } else {
        scoring.failed = true;
        scoring.error = engine_error(result.error);
    }
    // Serves all three outcomes: after giving way the count is unchanged and the same move is
    // queued again, after a score the next one is, and after a failure the step returns without
    // queuing.
    queue_scoring_step();
    changed();
}

// The scores found so far stay, so follow_scoring() can go on from them. Clearing the ticket also
// makes a late answer of the cancelled step be ignored.
void Session::stop_scoring() {
    if (!scoring_ || scoring_->ticket == 0) return;
    engine_.cancel(scoring_->ticket);
    scoring_->ticket = 0;
}

Json Session::scoring_json() const {
    if (!scoring_) return nullptr;
    const MoveScoring& scoring = *scoring_;
    // Scores are for the side to move, and the page gets them from White's view. With Black to
    // move, +50 is told as -50.
    const int white_sign = scoring.position.side == WHITE ? 1 : -1;
    Json moves = Json::array();
    for (const host::MoveScore& scored : scoring.scores.moves) {
        Json move = move_json(scoring.position, scored.move);
        move["white_eval"] = scored.score ? Json(white_sign * *scored.score) : Json(nullptr);
        move["white_men"] = scored.score ? men_json(white_sign * *scored.score) : Json(nullptr);
        move["forced"] = !scored.score.has_value();
        move["ends_game"] = scored.ends_game;
        move["pv"] = line_json(scoring.position, scored.line);
        move["after"] = position_json(host::play_move(scoring.position, scored.move));
        moves.push_back(std::move(move));
    }
    // A position without legal moves is finished at once, with 0 of 0 done. A failure is told
    // before either of the other states.
    const bool finished = scoring.scores.moves.size() >= scoring.legal.size();
    return {{"fen", host::to_fen(scoring.position)},
            {"depth", scoring.depth},
            {"state", scoring.failed ? "failed"
                      : finished     ? "done"
                                     : "running"},
            {"legal", scoring.legal.size()},
            {"done", scoring.scores.moves.size()},
            {"moves", moves},
            {"error", scoring.error.text},
            {"error_kind", scoring.error.kind.name},
            {"error_params", reason_params_json(scoring.error)}};
}

}  // namespace tavrin::web

// ---- Puzzles ----------------------------------------------------------------

namespace tavrin::web {
namespace {

// More than any file of puzzles a person plays through in one sitting.
constexpr size_t MAX_PUZZLES = 10000;

Reply no_puzzle() { return {409, {"no_puzzle"_kind, "no puzzle is being played"}}; }

}  // namespace

// The text is read before the lock is taken, so that a long one does not hold up the engine's
// callbacks. Games that cannot be read, have no FEN tag or have no moves are skipped, and those
// past MAX_PUZZLES are left out. If none remains, the puzzles loaded earlier stay.
Reply Session::load_puzzles(const std::string& pdn) {
    std::vector<PuzzleLine> lines;
    for (host::PdnGame& read : host::read_pdn_games(pdn, host::DEFAULT_MOVE_CAP)) {
        if (!read.readable || host::find_tag(read.record, "FEN") == nullptr || read.record.game.moves.empty()) continue;
        std::string title = host::tag_text(read.record, "Event");
        const std::string& source = host::tag_text(read.record, "Source");
        // Event "Cup" and source "Book" give "Cup, Book"; either one alone stands without the
        // comma.
        if (!source.empty()) title += (title.empty() ? "" : ", ") + source;
        lines.push_back({std::move(read.record.game), std::move(title)});
        if (lines.size() == MAX_PUZZLES) break;
    }
    if (lines.empty())
        return {400, {"no_puzzles"_kind, "the text holds no puzzle: no game starts from a FEN with moves"}};
    std::lock_guard lock(mutex_);
    touch();
    Puzzles loaded;
    loaded.lines = std::move(lines);
    puzzles_ = std::move(loaded);
    log_.note("game " + tag() + ": " + std::to_string(puzzles_->lines.size()) + " puzzles loaded");
    changed();
    return {};
}

// A puzzle has positions of its own and leaves the table, its clocks and its search alone. That is
// why the puzzle calls end in changed() and not in answer().
Reply Session::puzzle_move(const host::MoveEntry& entry) {
    std::lock_guard lock(mutex_);
    touch();
    if (!puzzles_) return no_puzzle();
    Puzzles& puzzles = *puzzles_;
    const host::Game& line = puzzles.lines[puzzles.index].game;
    // `played` counts the moves of both sides. In a line of 5 it goes 0, 2, 4 and then min(6, 5) =
    // 5, which means solved; until then it is the index of the move the solver must find.
    if (puzzles.played >= line.moves.size()) return {409, {"puzzle_solved"_kind, "the puzzle is solved already"}};
    const host::Position& at = line.positions[puzzles.played];
    Move move{};
    host::Reason error;
    if (!host::find_entered_move(entry, at, move, error)) return {400, error};
    // Only the line's own move is accepted, whatever another legal move is worth. A wrong one
    // leaves `played` where it was, so the same move is asked for again.
    if (!host::same_move(move, line.moves[puzzles.played])) {
        puzzles.wrong = true;
        changed();
        return {409, {"puzzle_wrong_move"_kind, "wrong: that is not the puzzle's move; try again"}};
    }
    puzzles.wrong = false;
    puzzles.hint = false;
    // The solver's move, then the line's reply, when it has one.
    puzzles.played = std::min(puzzles.played + 2, line.moves.size());
    changed();
    return {};
}

Reply Session::puzzle_hint() {
    std::lock_guard lock(mutex_);
    touch();
    if (!puzzles_) return no_puzzle();
    if (puzzles_->played >= puzzles_->lines[puzzles_->index].game.moves.size())
        return {409, {"puzzle_solved"_kind, "the puzzle is solved already"}};
    // Only a flag: puzzle_json() works out the square. The right move clears it, while a wrong one
    // leaves the hint showing.
    puzzles_->hint = true;
    changed();
    return {};
}

Reply Session::go_to_puzzle(int index) {
    std::lock_guard lock(mutex_);
    touch();
    if (!puzzles_) return no_puzzle();
    // Puzzles are counted from 0. The list has at least one entry, as load_puzzles() refuses an
    // empty one.
    if (index < 0 || static_cast<size_t>(index) >= puzzles_->lines.size())
        return {400, {"puzzle_number_range"_kind, "there is no puzzle of that number"}};
    puzzles_->index = static_cast<size_t>(index);
    // Going to the puzzle already shown starts it over, since all progress is cleared.
    puzzles_->played = 0;
    puzzles_->hint = false;
    puzzles_->wrong = false;
    changed();
    return {};
}

Reply Session::leave_puzzles() {
    std::lock_guard lock(mutex_);
    touch();
    puzzles_.reset();
    changed();
    return {};
}

Json Session::puzzle_json() const {
    if (!puzzles_) return nullptr;
    const Puzzles& puzzles = *puzzles_;
    const PuzzleLine& line = puzzles.lines[puzzles.index];
    const host::Game& game = line.game;
    // There is one position more than there are moves, so a solved puzzle, with `played` equal to
    // the number of moves, still finds its final position here.
    const host::Position& at = game.positions[puzzles.played];
    const bool solved = puzzles.played >= game.moves.size();
    // Null once solved, which keeps the hint below from reading past the last move.
    const Move* expected = solved ? nullptr : &game.moves[puzzles.played];
    return {{"index", puzzles.index},
            {"count", puzzles.lines.size()},
            {"title", line.title},
            {"solver", side_key(game.positions.front().side)},
            {"position", position_json(at)},
            {"legal", solved ? Json::array() : legal_moves_json(at)},
            {"last", puzzles.played > 0 ? move_json(game.positions[puzzles.played - 1], game.moves[puzzles.played - 1])
                                        : Json(nullptr)},
            {"played", puzzles.played},
            {"length", game.moves.size()},
            {"solved", solved},
            {"wrong", puzzles.wrong},
            // The square of the piece to move.
            {"hint", puzzles.hint && expected ? move_json(at, *expected)["path"][0] : Json(nullptr)}};
}

}  // namespace tavrin::web
