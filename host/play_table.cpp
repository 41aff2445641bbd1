/*
 * Keeps one game played at a table between people and an engine, with its clock, the ply on view
 * and at most one engine search. Requests such as play(), undo() and offer_draw() either take
 * effect or come back as a refusal with its reason. The engine is not called here: the caller
 * takes an order from next_search(), reports progress through search_started() and search_line(),
 * and hands the result to search_done(), which plays the move, keeps the hint or settles the draw
 * offer. Changing the moves drops the open search, and an answer that finds none open is ignored.
 * The report lists run parallel to the game's played and undone moves, so whatever shifts one must
 * shift the other. record() finally turns this state into a game record, merged with the loaded
 * one if there is one.
 */
#include "host/play_table.h"

#include <algorithm>
#include <cstdlib>

#include "host/move_stop.h"

namespace tavrin::host {
namespace {

// The text doubles as a key: written_end() compares it with a record's Termination tag, so
// rewording it would leave records written earlier without their kind.
Reason resigned_reason(int side) {
    return {"resigned"_kind, std::string(side_name(side)) + " resigned", {{"side", side_key(side)}}};
}

const Reason DRAW_AGREED = {"draw_agreed"_kind, "a draw agreed"};

// The end a record's Termination tag gives: one of the table's own, known by
// its words, with its kind and parts; any other as written.
Reason written_end(const std::string& termination) {
    // Both reasons are built for both sides and compared by their full text. A Termination that
    // differs by one letter falls through and is kept as plain words with an empty kind, which
    // restore() then treats as an end it does not know.
    for (const int side : {WHITE, BLACK})
        for (Reason known : {resigned_reason(side), flag_fall_reason(side)})
            if (known.text == termination) return known;
    if (termination == DRAW_AGREED.text) return DRAW_AGREED;
    return {Kind{}, termination};
}

// An analysis runs until it is stopped; the engine still ends it by itself at
// a decided score, a single legal move or its deepest iteration.
constexpr double ANALYSIS_SECONDS = 1e6;
// A search reports about fifty lines at most; a stranger engine is cut here.
constexpr size_t MAX_LINES = 100;
// A draw offer is weighed past forced moves: a single legal move is played
// at once and reports no evaluation.
constexpr int MAX_FORCED_MOVES = 8;

// The engine's reports follow their moves into the redo list and back.
void shift_reports(std::vector<std::optional<SearchReport>>& from, std::vector<std::optional<SearchReport>>& to,
                   int count) {
    // Taken from the back and pushed to the back, so the order turns round as it does for undone
    // moves: with reports A, B, C and a count of 2, the other list receives C, then B, and a later
    // redo brings back B first. An empty source ends the loop early, whatever the count.
    for (int i = 0; i < count && !from.empty(); ++i) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    }
}

// Compares the board and the side to move and nothing else, so a position reached again by other
// moves, or at another ply, counts as the same.
bool same_position(const Position& a, const Position& b) { return a.board == b.board && a.side == b.side; }

TableAnswer refused(Refusal refusal, Reason reason) { return {refusal, std::move(reason)}; }

// An engine's failure in its own words: the engine library's, or the host's
// reading of its answer.
Reason engine_error(const std::string& text) { return {"engine_error"_kind, text, {{"detail", text}}}; }

}  // namespace

const char* search_kind_name(SearchKind kind) {
    switch (kind) {
        case SearchKind::move: return "move";
        case SearchKind::hint: return "hint";
        case SearchKind::analysis: return "analysis";
        case SearchKind::draw: return "draw";
    }
    return "";
}

const char* search_state_name(SearchState state) {
    switch (state) {
        case SearchState::waiting: return "waiting";
        case SearchState::running: return "running";
        case SearchState::done: return "done";
        case SearchState::stopped: return "stopped";
        case SearchState::failed: return "failed";
        case SearchState::yielded: return "yielded";
    }
    return "";
}

// The table holds a game from the outset, because methods such as person_side() read
// positions.back() without asking whether there is one.
PlayTable::PlayTable() {
    Position start;
    std::string error;
    parse_fen(START_FEN, start, error);
    game_ = new_game(start);
}

// A hint is not cleared when the view or the game moves on; it is simply withheld while another
// position is shown. Stepping back to its position brings it up again.
std::optional<Move> PlayTable::hint() const {
    if (hint_ && same_position(hint_->position, shown_position())) return hint_->move;
    return std::nullopt;
}

// True when the hold is all that keeps next_search() from starting the engine's move; resume()
// relies on this to refuse when there is nothing to release.
bool PlayTable::engine_waits() const {
    return held_ && !analysis_ && at_end() && game_.outcome == Outcome::ongoing &&
           players_.engine[shown_position().side];
}

// Mirrors the checks of may_play(), so the two must change together. A finished game still allows
// a move from an earlier ply, which branches off there, unless it was lost on time. Under analysis
// a person may move for either side, the engine's included.
bool PlayTable::person_may_move() const {
    if ((at_end() && game_.outcome != Outcome::ongoing) || lost_on_time_) return false;
    if (searching() && search_->kind == SearchKind::move) return false;
    return analysis_ || !players_.engine[shown_position().side];
}

// The person to move comes first, then the person waiting; 0 means that the engine plays both
// sides. With two people at the board it is whoever is to move. It reads the end of the game, not
// the ply on view.
int PlayTable::person_side() const {
    const int to_move = game_.positions.back().side;
    if (!players_.engine[to_move]) return to_move;
    return players_.engine[opponent(to_move)] ? 0 : opponent(to_move);
}

// ---- the game ---------------------------------------------------------------

TableAnswer PlayTable::game_over() const {
    Reason over = end_reason(game_);
    return refused(Refusal::game_over, {"game_over"_kind, "the game is over: " + over.text, {}, {std::move(over)}});
}

// Each undone move takes its report along, one at a time, so the lists stay in step even if
// undo_move() gives up before the target is reached. The shown ply is pulled back when it would
// lie beyond the new end: showing ply 10 of a game cut to 7 moves, it becomes 7.
void PlayTable::take_back_to(int ply) {
    while (static_cast<int>(game_.moves.size()) > ply && undo_move(game_)) shift_reports(reports_, redo_reports_, 1);
    shown_ = std::min(shown_, static_cast<int>(game_.moves.size()));
    edited_ = true;
}

// After a change at the end of the game, the new end is shown.
void PlayTable::show_new_end() {
    shown_ = static_cast<int>(game_.moves.size());
    edited_ = true;
    notice_ = {};
}

// Plays a move at the end of the game: the moves taken back are forgotten.
void PlayTable::add(const Move& move, std::optional<SearchReport> report, double now) {
    // The mover is read before add_move(), after which positions.back() belongs to the opponent. A
    // report marks the move as the engine's, and its absence marks it as a person's, which
    // player_name() later uses.
    const int side = game_.positions.back().side;
    (report ? moved_by_engine_ : moved_by_person_)[side] = true;
    add_move(game_, move);
    follow_clock(true, now);
    reports_.push_back(std::move(report));
    redo_reports_.clear();
    edited_ = true;
}

// The clock is stopped here and not by the callers, so resignation, an agreed draw, a fallen flag
// and an engine failure are handled alike.
void PlayTable::end_now(Outcome outcome, Reason reason, double now) {
    end_game(game_, outcome, std::move(reason));
    if (clock_.control.on()) stop_clock(clock_, now);
}

// Called after the game has changed, since it reads the side now to move from the last position.
// With the game over it passes 0 in place of a side. `moved` tells a played move from undo, redo
// or a fresh start.
void PlayTable::follow_clock(bool moved, double now) {
    if (!clock_.control.on()) return;
    const bool over = game_.outcome != Outcome::ongoing;
    press_clock(clock_, over ? 0 : game_.positions.back().side, now, moved);
}

// Called at the head of requests, so that a flag that fell since the last call counts before the
// request does. Returns true just for the call that ends the game; later calls see a finished game
// and return false. A search for a move or a draw answer is dropped with the game, while a hint or
// an analysis may run on.
bool PlayTable::check_clock(double now) {
    if (game_.outcome != Outcome::ongoing) return false;
    const int side = flag_fallen(clock_, now);
    if (side == 0) return false;
    if (searching() && (search_->kind == SearchKind::move || search_->kind == SearchKind::draw)) search_.reset();
    end_now(loss_for(side), flag_fall_reason(side), now);
    lost_on_time_ = true;
    return true;
}

// A game lost on time stays lost. The clock keeps no history of its times,
// so taking moves back would leave the fallen side at zero and lose the game
// again at once; handing time back would let the loser buy it by pressing
// Undo. A player expects neither: the board may still be stepped through,
// and a new game (or a loaded one) starts a fresh clock.
TableAnswer PlayTable::time_lost(Kind kind, const std::string& what) const {
    Reason over = end_reason(game_);
    return refused(Refusal::lost_on_time, {kind, "the game was lost on time: " + what, {}, {std::move(over)}});
}

// The order decides which reason is given: a game lost on time answers "the game is over" at its
// last ply, and the time-loss reason when an earlier ply is shown. The thinking engine is tested
// before whose turn it is, so the person is told to wait even if stepping back shows a position of
// their own.
TableAnswer PlayTable::may_play() const {
    if (at_end() && game_.outcome != Outcome::ongoing) return game_over();
    if (lost_on_time_) return time_lost("move_after_time_loss"_kind, "no move can be played in it");
    if (searching() && search_->kind == SearchKind::move)
        return refused(Refusal::engine_thinking,
                       {"engine_thinking_move"_kind, "the engine is thinking: wait for its move or press Move now"});
    const int side = shown_position().side;
    if (!analysis_ && players_.engine[side])
        return refused(Refusal::engine_to_move, {"side_played_by_engine"_kind,
                                                 std::string(side_name(side)) + " is played by the engine",
                                                 {{"side", side_key(side)}}});
    return {};
}

// Moves behind the shown ply are taken back before the new one is added: playing at ply 6 of a
// 10-move game undoes 4 moves, and add() then forgets them. Lifting the hold lets the engine reply
// in a game that was loaded. The caller must have checked the move's legality.
void PlayTable::play_found(const Move& move, double now) {
    if (searching()) search_.reset();  // a hint or an analysis of the position left behind
    held_ = false;
    take_back_to(shown_);
    add(move, std::nullopt, now);
    show_new_end();
}

TableAnswer PlayTable::play(const MoveEntry& entry, double now) {
    check_clock(now);
    if (const TableAnswer answer = may_play(); !answer.done()) return answer;
    Move move;
    Reason error;
    if (!find_entered_move(entry, shown_position(), move, error)) return refused(Refusal::illegal_move, error);
    play_found(move, now);
    return {};
}

TableAnswer PlayTable::play(const Move& move, double now) {
    check_clock(now);
    if (const TableAnswer answer = may_play(); !answer.done()) return answer;
    MoveList list;
    const int count = legal_moves(shown_position(), list);
    // The generator's own move is played, not the caller's copy, which needs to agree with it just
    // as far as same_move() looks.
    for (int i = 0; i < count; ++i)
        if (same_move(list[i], move)) {
            play_found(list[i], now);
            return {};
        }
    return refused(Refusal::illegal_move, {"move_not_legal"_kind, describe_move(move) + " is not a legal move here"});
}

// The clock is checked first, because a flag falling at this moment makes the game one whose moves
// cannot be taken back. The search goes even if the engine is thinking about its move, as its
// position is about to vanish.
TableAnswer PlayTable::undo(double now) {
    check_clock(now);
    if (game_.moves.empty())
        return refused(Refusal::no_move_to_undo, {"nothing_to_undo"_kind, "there is no move to take back"});
    if (lost_on_time_) return time_lost("undo_after_time_loss"_kind, "its moves cannot be taken back");
    search_.reset();
    // Back to the last position where a person is to move, when one plays.
    const int taken = analysis_ ? 0 : take_back_to_human(game_, persons());
    // take_back_to_human() has changed the game but knows nothing of the reports, so they are
    // moved here by its count. When it took nothing, take_back_to() undoes one move and shifts
    // that report itself; shifting again would put the lists out of step.
    shift_reports(reports_, redo_reports_, taken);
    if (taken == 0) take_back_to(static_cast<int>(game_.moves.size()) - 1);
    follow_clock(false, now);
    show_new_end();
    return {};
}

TableAnswer PlayTable::redo(double now) {
    check_clock(now);
    if (game_.undone.empty())
        return refused(Refusal::no_move_to_redo, {"nothing_to_redo"_kind, "there is no move to replay"});
    if (lost_on_time_) return time_lost("redo_after_time_loss"_kind, "its moves cannot be replayed");
    search_.reset();
    // Under analysis one move is replayed, and the success of redo_move() serves as the count:
    // true moves one report back, false none.
    const int played = analysis_ ? static_cast<int>(redo_move(game_)) : redo_to_human(game_, persons());
    shift_reports(redo_reports_, reports_, played);
    follow_clock(false, now);
    show_new_end();
    return {};
}

TableAnswer PlayTable::show(int ply) {
    if (ply < 0 || ply > static_cast<int>(game_.moves.size()))
        return refused(
            Refusal::ply_outside_game,
            {"ply_outside_game"_kind,
             "ply " + std::to_string(ply) + " is outside the game (0 to " + std::to_string(game_.moves.size()) + ")",
             {{"ply", std::to_string(ply)}, {"last", std::to_string(game_.moves.size())}}});
    // Asking for the ply already shown must not disturb a running search, hence the return before
    // the reset below. A real change of view drops a hint, an analysis or a draw offer, while the
    // engine's own move search goes on, since it concerns the end of the game.
    if (ply == shown_) return {};
    shown_ = ply;
    if (searching() && search_->kind != SearchKind::move) search_.reset();
    return {};
}

TableAnswer PlayTable::start_from(const Position& start, const TimeControl& control, double now, int move_cap) {
    // Checked before anything is touched, so a refused time control leaves the old game standing.
    // Players and analysis mode are not reset by a new game.
    Reason error = time_control_error(control);
    if (!error.text.empty()) return refused(Refusal::bad_time_control, std::move(error));
    search_.reset();
    game_ = new_game(start, move_cap);
    clock_ = control.on() ? start_clock(control, start.side, now) : GameClock{};
    follow_clock(false, now);
    reports_.clear();
    redo_reports_.clear();
    shown_ = 0;
    hint_.reset();
    loaded_.reset();
    held_ = false;
    edited_ = false;
    moved_by_person_ = {false, false};
    moved_by_engine_ = {false, false};
    notice_ = {};
    lost_on_time_ = false;
    return {};
}

void PlayTable::load(GameRecord record, Reason notice) {
    search_.reset();
    // Copied before the record is moved into loaded_ below; the other way round there would be no
    // game left to take. The copy changes with play, while loaded_ stays as read for record() to
    // compare with.
    game_ = record.game;
    clock_ = {};
    // Loaded moves have no engine reports, but each needs its empty place: shift_reports() and
    // add() work from the back of these lists and count on one entry per move.
    reports_.assign(game_.moves.size(), std::nullopt);
    redo_reports_.assign(game_.undone.size(), std::nullopt);
    shown_ = static_cast<int>(game_.moves.size());
    hint_.reset();
    loaded_ = std::move(record);
    edited_ = false;
    // A loaded game waits, so that the engine does not move in it by itself; a move by a person,
    // resume() or set_players() lifts the hold.
    held_ = true;
    moved_by_person_ = {false, false};
    moved_by_engine_ = {false, false};
    notice_ = std::move(notice);
    lost_on_time_ = false;
}

void PlayTable::restore(GameRecord record, const Players& players, bool held, bool as_loaded,
                        const TimeControl& control, const BySide<double>& left, double now) {
    // Both are read before the record is moved into load().
    const Outcome written = record_outcome(record);
    const std::string termination = tag_text(record, "Termination");
    load(std::move(record));
    if (!as_loaded) loaded_.reset();
    // A result with its reason is an end the board wrote; a file's result
    // alone leaves its game open, as a loaded game is.
    if (game_.outcome == Outcome::ongoing && written != Outcome::ongoing && !termination.empty()) {
        Reason reason = written_end(termination);
        lost_on_time_ = std::string_view(reason.kind.name) == "time_ran_out";
        if (reason.kind.empty()) end_game(game_, written, termination);
        else end_game(game_, written, std::move(reason));
    }
    // load() has set the hold and a successful set_players() lifts it, so the wanted value can be
    // written only afterwards. If the players are refused, the table keeps its former ones and the
    // game stays held.
    if (set_players(players).done()) held_ = held;
    if (time_control_error(control).text.empty() && control.on()) {
        clock_ = start_clock(control, game_.positions.back().side, now);
        // A negative time means that none was kept for that side, which then has what
        // start_clock() gave it. Zero is a real value and is taken over.
        for (const int side : {WHITE, BLACK})
            if (left[side] >= 0) clock_.left[side] = left[side];
        if (game_.outcome != Outcome::ongoing) stop_clock(clock_, now);
    }
}

TableAnswer PlayTable::set_players(const Players& players) {
    // Written as negated ranges so that a NaN, for which each comparison is false, is refused too.
    // A negative max_seconds passes on purpose: order() replaces it with the default for the given
    // seconds. Nothing is stored until the levels have passed as well.
    if (!(players.seconds >= 0 && players.seconds <= MAX_MOVE_SECONDS) || !(players.max_seconds <= MAX_MOVE_SECONDS))
        return refused(Refusal::bad_move_time,
                       {"move_seconds_limit"_kind, "time per move must be from 0 to 1000000 seconds"});
    for (const int side : {WHITE, BLACK})
        if (players.level[side] < MIN_LEVEL || players.level[side] > FULL_LEVEL)
            return refused(Refusal::bad_level, {"level_range"_kind, "a level must be from 1 to 8"});
    players_ = players;
    held_ = false;
    // The search for a move is dropped if a person has taken over its side. Otherwise it goes on,
    // and an order already handed out keeps the level and times it was given.
    if (searching() && search_->kind == SearchKind::move && !players_.engine[search_->position.side]) search_.reset();
    return {};
}

TableAnswer PlayTable::ask_hint(double now) {
    check_clock(now);
    if (searching())
        return search_->kind == SearchKind::analysis
                   ? refused(Refusal::analysis_shows_best,
                             {"hint_during_analysis"_kind, "the analysis shows the engine's best move"})
                   : refused(Refusal::engine_busy, {"engine_busy"_kind, "the engine is already thinking"});
    MoveList list;
    if (legal_moves(shown_position(), list) == 0)
        return refused(Refusal::no_legal_move, {"hint_no_move"_kind, "the side to move has no legal move"});
    hint_.reset();
    begin_search(SearchKind::hint, shown_position());
    return {};
}

// Either way the open search is dropped, even one for the engine's move; next_search() begins that
// move again once analysis is off. Repeating the current setting changes nothing and leaves the
// search running.
void PlayTable::set_analysis(bool on) {
    if (on == analysis_) return;
    analysis_ = on;
    search_.reset();
    notice_ = {};
}

TableAnswer PlayTable::stop_search(bool& tell_engine) {
    tell_engine = false;
    if (!searching())
        return refused(Refusal::not_searching, {"engine_not_thinking"_kind, "the engine is not thinking"});
    if (search_->kind == SearchKind::analysis) analysis_ = false;
    // A move search is kept even while it waits, because the engine still owes the move and
    // stopping means playing the best found so far. The caller is told to stop the engine only if
    // an order has gone out. Clearing analysis_ above keeps next_search() from starting the
    // analysis again.
    if (search_->kind != SearchKind::move && search_->state == SearchState::waiting) {
        search_.reset();  // nothing found yet, nothing to show
    } else {
        search_->stop_asked = true;
        tell_engine = ordered_;
    }
    return {};
}

TableAnswer PlayTable::resume() {
    if (!engine_waits())
        return refused(Refusal::no_engine_move_due, {"engine_has_no_move"_kind, "the engine has no move to make here"});
    held_ = false;
    return {};
}

TableAnswer PlayTable::resign(double now) {
    // If the flag has just fallen, check_clock() has already ended the game, and the answer
    // reports that loss instead of recording a resignation.
    if (check_clock(now) || game_.outcome != Outcome::ongoing) return game_over();
    const int side = person_side();
    if (side == 0)
        return refused(Refusal::nobody_to_resign,
                       {"resign_engine_both"_kind, "the engine plays both sides: nobody can resign"});
    search_.reset();
    analysis_ = false;
    end_now(loss_for(side), resigned_reason(side), now);
    edited_ = true;
    shown_ = static_cast<int>(game_.moves.size());
    notice_ = {};
    return {};
}

TableAnswer PlayTable::offer_draw(double now) {
    if (check_clock(now) || game_.outcome != Outcome::ongoing) return game_over();
    const int side = person_side();
    if (side == 0 || !players_.engine[opponent(side)])
        return refused(Refusal::draw_needs_engine,
                       {"draw_needs_engine"_kind, "a draw is offered to the engine: let it play one side"});
    if (searching() && search_->kind == SearchKind::move)
        return refused(Refusal::draw_on_your_move,
                       {"draw_engine_thinking"_kind, "the engine is thinking: offer the draw on your move"});
    if (searching() && search_->kind == SearchKind::draw)
        return refused(Refusal::draw_being_weighed,
                       {"draw_being_weighed"_kind, "the engine is considering your offer"});
    Position weighed = game_.positions.back();
    MoveList list;
    // The limit is tested first, so at most 8 forced moves are played on this copy; the game
    // itself is untouched. legal_moves() fills the list that the body reads. After an odd number
    // of moves the side to move has changed, which order() and answer_draw_offer() must allow for.
    for (int forced = 0; forced < MAX_FORCED_MOVES && legal_moves(weighed, list) == 1; ++forced)
        weighed = play_move(weighed, list[0]);
    if (legal_moves(weighed, list) == 0)
        return refused(Refusal::draw_decided,
                       {"draw_game_decided"_kind, "the game is decided: there is no draw to offer"});
    analysis_ = false;
    shown_ = static_cast<int>(game_.moves.size());
    begin_search(SearchKind::draw, weighed);
    notice_ = {"draw_offered"_kind, "The engine considers your draw offer."};
    return {};
}

// ---- the engine's side ------------------------------------------------------

SearchOrder PlayTable::order(SearchKind kind, const Position& position, double now) const {
    SearchOrder order;
    order.kind = kind;
    order.position = position;
    order.yields = kind == SearchKind::analysis;
    if (kind == SearchKind::analysis) {
        order.seconds = ANALYSIS_SECONDS;
        order.max_seconds = 0;
        return order;
    }
    order.level = kind == SearchKind::move ? players_.level[position.side] : FULL_LEVEL;
    order.seconds = players_.seconds;
    order.max_seconds = players_.max_seconds >= 0 ? players_.max_seconds : default_max_seconds(players_.seconds);
    if (clock_.control.on() && (kind == SearchKind::move || kind == SearchKind::draw)) {
        // The engine thinks on its own clock: for a draw offer, while the person's runs.
        const int engine_side = kind == SearchKind::move ? position.side : opponent(person_side());
        const MoveTime time = move_time(clock_, engine_side, now);
        order.seconds = time.seconds;
        order.max_seconds = time.max_seconds;
    }
    return order;
}

// Replaces whatever search was there and gives the new one its own number. It is not yet ordered:
// hints and draw offers wait here until next_search() hands them out.
void PlayTable::begin_search(SearchKind kind, const Position& position) {
    search_ = TableSearch{kind, position, SearchState::waiting, false, {}, ++searches_};
    ordered_ = false;
}

// Meant to be called again and again: a search is handed out once, and while it is open further
// calls return nothing. An analysis that ended by itself stays in search_, which keeps it from
// being restarted until another position is shown. A move is begun only at the end of an ongoing
// game that is not held.
std::optional<SearchOrder> PlayTable::next_search(double now) {
    if (searching()) {
        if (ordered_) return std::nullopt;
        ordered_ = true;
        return order(search_->kind, search_->position, now);
    }
    const Position& shown = shown_position();
    if (analysis_) {
        MoveList list;
        const bool analysed_here =
            search_ && search_->kind == SearchKind::analysis && same_position(search_->position, shown);
        if (analysed_here || legal_moves(shown, list) == 0) return std::nullopt;
        begin_search(SearchKind::analysis, shown);
    } else if (at_end() && game_.outcome == Outcome::ongoing && players_.engine[shown.side] && !held_) {
        begin_search(SearchKind::move, shown);
    } else {
        return std::nullopt;
    }
    ordered_ = true;
    return order(search_->kind, search_->position, now);
}

void PlayTable::search_started() {
    if (searching()) search_->state = SearchState::running;
}

void PlayTable::search_line(const std::string& line) {
    if (searching() && search_->lines.size() < MAX_LINES) search_->lines.push_back(line);
}

// Unlike a failed answer, which finish_engine_move() counts as a loss, this leaves the game as it
// was: an engine move is still due and can be begun anew.
void PlayTable::search_not_started() {
    if (searching()) search_->state = SearchState::failed;
}

void PlayTable::finish_engine_move(const SearchOutcome& outcome, double now) {
    const int side = search_->position.side;
    if (!outcome.ok) {
        end_now(loss_for(side),
                {"engine_failed"_kind,
                 std::string(side_name(side)) + "'s engine: " + outcome.error,
                 {{"side", side_key(side)}},
                 {engine_error(outcome.error)}},
                now);
        notice_ = game_.other_reason;
        return;
    }
    // Asked before add() lengthens the game, after which the old end would no longer be the end. A
    // viewer at ply 10 of 10 moves on to 11; one who has stepped back to ply 4 stays there.
    const bool followed = at_end();
    SearchReport report = search_report_of(search_->position, search_->lines);
    report.database = outcome.database;
    add(outcome.answer.move, std::move(report), now);
    if (followed) shown_ = static_cast<int>(game_.moves.size());
}

void PlayTable::answer_draw_offer(const SearchOutcome& outcome, double now) {
    StatusLine line;
    // A search cut short gives no verdict, even if it left an evaluation behind: failed, yielded,
    // stopped and unreadable answers all leave the game going on.
    if (!outcome.ok || outcome.yielded || search_->stop_asked || !parse_status_line(outcome.answer.status, line)) {
        notice_ = {"draw_unanswered"_kind, "The engine did not finish weighing the draw offer: the game goes on."};
        return;
    }
    if (std::abs(line.eval) <= DRAW_ACCEPT_POINTS) {
        end_now(Outcome::draw, DRAW_AGREED, now);
        edited_ = true;
        notice_ = {};
        return;
    }
    // The evaluation is taken from the view of the side to move in the weighed position, so it is
    // turned round when that is the engine. An evaluation of 900 with the engine to move becomes
    // -900 for the person: the engine counts itself ahead.
    const int person_eval = search_->position.side == person_side() ? line.eval : -line.eval;
    notice_ = person_eval < 0
                  ? Reason{"draw_declined_engine_ahead"_kind, "The engine declines the draw: it counts itself ahead."}
                  : Reason{"draw_declined_person_ahead"_kind, "The engine declines the draw: it counts you ahead."};
}

void PlayTable::search_done(const SearchOutcome& outcome, double now) {
    if (!searching()) return;
    // The final status is often the last line already reported; it is added just when it differs,
    // and within the same limit as search_line().
    if (outcome.ok && (search_->lines.empty() || search_->lines.back() != outcome.answer.status) &&
        search_->lines.size() < MAX_LINES)
        search_->lines.push_back(outcome.answer.status);
    // The state is settled before the switch, so that the steps below no longer find the search
    // open. Failure outranks yielding, and yielding outranks a stop that was asked for.
    search_->state = !outcome.ok           ? SearchState::failed
                     : outcome.yielded     ? SearchState::yielded
                     : search_->stop_asked ? SearchState::stopped
                                           : SearchState::done;
    switch (search_->kind) {
        case SearchKind::move:
            // If the engine's flag fell while it was thinking, the game is lost and the move it
            // found is not played.
            if (!check_clock(now)) finish_engine_move(outcome, now);
            break;
        case SearchKind::draw: answer_draw_offer(outcome, now); break;
        case SearchKind::hint:
            if (outcome.ok) hint_ = Hint{search_->position, outcome.answer.move};
            else notice_ = {"no_hint"_kind, "no hint: " + outcome.error, {}, {engine_error(outcome.error)}};
            break;
        case SearchKind::analysis:
            if (outcome.yielded) {
                analysis_ = false;
                notice_ = {"analysis_yielded"_kind, "The analysis stopped: another game needed the engine."};
            }
            break;
    }
}

void PlayTable::drop_search() { search_.reset(); }

// ---- the record -------------------------------------------------------------

std::string PlayTable::player_name(int side, const std::string& engine_name) const {
    const int level = players_.level[side];
    const std::string engine =
        level >= FULL_LEVEL ? engine_name : engine_name + " (level " + std::to_string(level) + ")";
    // Who really moved goes before who is set to play: a side moved by both reads "Human and" the
    // engine, with its present level, such as "(level 3)". The seats decide just for a side that
    // has not moved. Taking moves back does not clear these marks.
    const bool by_person = moved_by_person_[side], by_engine = moved_by_engine_[side];
    if (by_person && by_engine) return "Human and " + engine;
    if (by_person || by_engine) return by_person ? "Human" : engine;
    return players_.engine[side] ? engine : "Human";
}

GameRecord PlayTable::record(const std::string& engine_name) const {
    if (!loaded_) {
        GameRecord record = record_of(game_);
        set_tag(record, "White", player_name(WHITE, engine_name));
        set_tag(record, "Black", player_name(BLACK, engine_name));
        return record;
    }
    // Everything the loaded record held goes back, with the moves it was said
    // of; what follows a move that was changed is dropped.
    GameRecord record = *loaded_;
    const size_t kept = loaded_moves_kept();
    const bool whole = kept == loaded_->game.moves.size() && game_.moves.size() == kept;
    record.game = game_;
    if (!record.notes.empty()) {
        // Cut first, then grown: with 20 noted moves, 12 of them kept and 3 new ones played, the
        // notes shrink to 12 and then reach 15, the last 3 empty. A single resize to 15 would
        // leave notes of dropped moves on the new ones.
        record.notes.resize(std::min(kept, record.notes.size()));
        record.notes.resize(game_.moves.size());
    }
    // The rest continues from the last loaded move, so it fits only if the game still ends exactly
    // there; one move more or fewer drops it.
    if (!whole) record.rest.clear();
    // A loaded game that was just looked at keeps the result its record came with.
    if (edited_) set_record_result(record, game_.outcome, game_.reason);
    return record;
}

size_t PlayTable::loaded_moves_kept() const {
    if (!loaded_) return 0;
    const auto& loaded = loaded_->game.positions;
    size_t kept = 0;
    // Entry 0 is the starting position, so the entry after it is the result of the first move.
    // Comparing positions means that moves taken back and played again the same way still count as
    // kept, notes included. The bound on the loaded positions ends the count when the game has
    // grown longer than the record.
    while (kept < game_.moves.size() && kept + 1 < loaded.size() &&
           same_position(game_.positions[kept + 1], loaded[kept + 1]))
        ++kept;
    return kept;
}

}  // namespace tavrin::host
