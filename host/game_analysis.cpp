#include "host/game_analysis.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>
#include <utility>

#include "board/legal_moves.h"
#include "engine/builtin.h"
#include "host/draw_rules.h"
#include "host/egdb_probe.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

// Forced moves followed from a position before it is searched: more than any
// game has in a row, few enough to bound a made-up position.
constexpr int MAX_FORCED_PLIES = 64;

int clamped(int score) { return std::clamp(score, -LOSS_CLAMP, LOSS_CLAMP); }

}  // namespace

// Engine points as hundredths of a man, rounded half away from zero.
int hundredths_of_points(int points) { return points >= 0 ? (points + 1) / 2 : -((1 - points) / 2); }

bool position_value(const Position& position, const PositionSearch& search, SearchResult& result, std::string& error) {
    std::vector<Move> forced;
    Position at = position;
    SearchResult found;
    for (;;) {
        MoveList list;
        const int count = legal_moves(at, list);
        if (count == 0) {
            found.score = -WIN_SCORE;
            break;
        }
        if (count > 1 || static_cast<int>(forced.size()) == MAX_FORCED_PLIES) {
            if (!search(at, found, error)) return false;
            break;
        }
        forced.push_back(list[0]);
        at = play_move(at, list[0]);
    }
    result.score = forced.size() % 2 == 0 ? found.score : -found.score;
    result.line = forced;
    result.line.insert(result.line.end(), found.line.begin(), found.line.end());
    return true;
}

namespace {

// The values of the positions analysed for their sides to move, a forced
// position's taken from the next.
std::vector<std::optional<int>> position_values(const GameAnalysis& analysis) {
    const size_t count = analysis.positions.size();
    std::vector<std::optional<int>> values(count);
    // Backwards, so a run of forced positions fills from its end: a score of 80 gives -80 to the
    // position before it and 80 to the one before that. A forced position whose successor has no
    // value yet stays empty.
    for (size_t i = count; i-- > 0;) {
        const PositionAnalysis& position = analysis.positions[i];
        if (!position.done) continue;
        if (position.score) values[i] = position.score;
        else if (i + 1 < count && values[i + 1]) values[i] = -*values[i + 1];
    }
    return values;
}

void count_move(SideSummary& side, const MoveAssessment& move) {
    if (move.forced) return;
    ++side.moves;
    side.total_loss += move.loss;
    side.dubious += move.nag == NAG_DUBIOUS;
    side.mistakes += move.nag == NAG_MISTAKE;
    side.blunders += move.nag == NAG_BLUNDER;
}

// The move after which the evaluation stayed against `side` to the end of
// what was assessed, or -1; none when the game began that way.
int lost_balance_ply(const Game& game, const GameAnalysis& analysis, int start_value, int side) {
    const auto against = [side](int white_view) { return (side == WHITE ? white_view : -white_view) < -BALANCE_EVAL; };
    const int count = static_cast<int>(analysis.moves.size());
    // Walks back over the unbroken run of bad evaluations at the end. For White, 20, -150, -50,
    // -130, -240 stops at the -50 and gives move index 3; exactly -100 would not count as bad.
    int first = count;
    while (first > 0 && against(analysis.moves[static_cast<size_t>(first) - 1].eval_after)) --first;
    if (first == count) return -1;
    const int start_white_view = game.positions.front().side == WHITE ? start_value : -start_value;
    // A run reaching back to the first move is no lost balance if the start was already that bad;
    // otherwise index 0 is the answer.
    if (first == 0 && against(start_white_view)) return -1;
    return first;
}

std::string men_text(int points) { return eval_text(hundredths_of_points(points)); }

// The place of `move` in the legal moves of `position`, or -1.
int move_index(const Position& position, const Move& move) {
    MoveList list;
    const int count = legal_moves(position, list);
    for (int i = 0; i < count; ++i)
        if (same_move(list[i], move)) return i;
    return -1;
}

void write_optional(std::ostringstream& out, const std::optional<int>& value) {
    if (value) out << ' ' << *value;
    else out << " -";
}

bool read_optional(std::string_view word, std::optional<int>& value) {
    if (word == "-") {
        value.reset();
        return true;
    }
    int number = 0;
    const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (fault != std::errc() || end != word.data() + word.size()) return false;
    value = number;
    return true;
}

const char* mark_text(int nag) {
    switch (nag) {
        case NAG_DUBIOUS: return "?!";
        case NAG_MISTAKE: return "?";
        case NAG_BLUNDER: return "?\?";
        default: return "";
    }
}

// A database value's result for the side to move: 1 a win, 0 a draw, -1 a loss.
int result_of(egdb::Value value) { return egdb::is_win(value) ? 1 : egdb::is_loss(value) ? -1 : 0; }

// A database value in engine points for the side to move: a win as the
// engine scores one it sees through, the sooner the higher.
int points_of(egdb::Value value) {
    if (value == egdb::DRAW) return 0;
    const int plies = egdb::has_distance(value) ? egdb::plies_of(value) : WIN_SCORE - FORCED_WIN_EVAL;
    const int points = std::max(FORCED_WIN_EVAL, WIN_SCORE - plies);
    return egdb::is_win(value) ? points : -points;
}

int piece_count(const Position& position) {
    return count_pieces(position.board, WHITE) + count_pieces(position.board, BLACK);
}

// The database's value of a position it holds; false when it holds none.
bool database_value(egdb::Database& database, const Position& position, egdb::Value& value, std::string& error) {
    if (piece_count(position) > database.pieces()) return false;
    std::string why;
    if (database.probe(sets_of_board(position.board), position.side, value, why)) return true;
    if (error.empty()) error = why;
    return false;
}

// The database's best moves from `position`, the first of each position's
// best, up to DATABASE_LINE_PLIES or the end.
std::vector<Move> database_line(egdb::Database& database, Position position, std::string& error) {
    std::vector<Move> line;
    while (static_cast<int>(line.size()) < DATABASE_LINE_PLIES && piece_count(position) <= database.pieces()) {
        egdb::ProbeResult found;
        std::string why;
        if (!egdb::probe_position(database, position, found, why)) {
            if (error.empty()) error = why;
            break;
        }
        if (found.best.empty()) break;
        line.push_back(found.best.front());
        position = play_move(position, found.best.front());
    }
    return line;
}

// The turn of a move from `before` to `after`, the mover's values.
Turn turn_of(int before, int after) {
    if (before < WINNING_EVAL || after > DRAWN_EVAL) return Turn::none;
    return after <= -WINNING_EVAL ? Turn::lost : Turn::drawn;
}

}  // namespace

// "17. 22-18" or "17... 9-14".
std::string numbered_move(const Game& game, size_t ply, bool algebraic) {
    const Position& before = game.positions[ply];
    // The ply counts from 0. With White to start, plies 32 and 33 are both number 17; with Black
    // to start, ply 0 is "1..." and ply 1 opens number 2.
    const size_t number = (ply + (game.positions.front().side == BLACK ? 1 : 0)) / 2 + 1;
    return std::to_string(number) + (before.side == WHITE ? ". " : "... ") +
           record_move_text(before, game.moves[ply], algebraic);
}

std::string critical_moment_text(const Game& game, const CriticalMoment& moment, bool algebraic) {
    std::string text = numbered_move(game, static_cast<size_t>(moment.ply), algebraic);
    if (moment.nag != 0) text.append(" ").append(mark_text(moment.nag));
    if (moment.turn != Turn::none)
        text.append(moment.turn == Turn::drawn ? " (winning to drawn)" : " (winning to lost)");
    return text;
}

int check_depth(int depth, int plies) { return std::min(depth + plies, builtin::MAX_DEPTH); }

double check_seconds(double seconds) { return seconds * CHECK_TIME_FACTOR; }

PositionSearch remembering_search(PositionSearch search, std::shared_ptr<SearchMemory> memory) {
    // The two last: the position after the move played comes a search after
    // the one after the engine's move.
    constexpr size_t KEPT = 2;
    return [search = std::move(search), memory](const Position& position, SearchResult& result, std::string& error) {
        std::vector<std::pair<Position, SearchResult>>& kept = memory->kept;
        for (const auto& [searched, found] : kept)
            if (searched.side == position.side && searched.board == position.board) {
                result = found;
                return true;
            }
        if (!search(position, result, error)) return false;
        if (kept.size() >= KEPT) kept.erase(kept.begin());
        kept.emplace_back(position, result);
        return true;
    };
}

int mark_of_move(int best, int played, bool forced) {
    if (forced) return 0;
    // Tested before the clamped loss, which cannot see this: a forced win at 4950 turned into 4000
    // clamps to 1000 on both sides and would lose nothing.
    if (best >= FORCED_WIN_EVAL && played < FORCED_WIN_EVAL) return NAG_BLUNDER;
    if (best > WON_EVAL && played <= 0) return NAG_BLUNDER;
    const int loss = clamped(best) - clamped(played);
    if (loss >= BLUNDER_LOSS) return NAG_BLUNDER;
    if (loss >= MISTAKE_LOSS) return NAG_MISTAKE;
    if (loss >= DUBIOUS_LOSS) return NAG_DUBIOUS;
    return 0;
}

bool analyse_position(const Game& game, size_t index, const PositionSearch& search, PositionAnalysis& analysis,
                      std::string& error) {
    return analyse_position(game, index, search, {}, analysis, error);
}

bool analyse_position(const Game& game, size_t index, const PositionSearch& search, const PositionSearch& deeper,
                      PositionAnalysis& analysis, std::string& error) {
    const Position& position = game.positions[index];
    const bool last = index + 1 == game.positions.size();
    PositionAnalysis found;
    MoveList list;
    found.legal_moves = legal_moves(position, list);
    if (found.legal_moves == 0) {
        found.score = -WIN_SCORE;
    } else if (found.legal_moves == 1 && !last) {
        found.line = {list[0]};  // its value is the next position's
    } else {
        SearchResult searched;
        if (!position_value(position, search, searched, error)) return false;
        found.score = searched.score;
        found.line = searched.line;
        if (!last && !same_move(found.line.front(), game.moves[index])) {
            const Position engines = play_move(position, found.line.front());
            const Position played = play_move(position, game.moves[index]);
            SearchResult after;
            if (!position_value(engines, search, after, error)) return false;
            found.alternative = -after.score;
            SearchResult after_played;
            // The next position's analysis searches the one after the move
            // played again: a remembering search does it once.
            if (deeper && !position_value(played, search, after_played, error)) return false;
            if (deeper && mark_of_move(*found.alternative, -after_played.score, false) != 0) {
                if (!position_value(engines, deeper, after, error) ||
                    !position_value(played, deeper, after_played, error))
                    return false;
                found.checked_alternative = -after.score;
                found.checked_played = -after_played.score;
            }
            found.line.resize(1);
            found.line.insert(found.line.end(), after.line.begin(), after.line.end());
        }
    }
    found.done = true;
    analysis = std::move(found);
    return true;
}

namespace {

// The database's say on move `i`, over the engine's: the value after it, and
// its mark where the database knows the positions it judges by. A move that
// keeps its result is not marked, however much longer its win or shorter its
// loss: it gives nothing away. `best` and `played` become the database's.
void judge_by_database(const Game& game, const std::vector<DatabaseValue>& values, size_t i, MoveAssessment& move,
                       int& best, int& played) {
    const DatabaseValue& before = values[i];
    const DatabaseValue& after = values[i + 1];
    if (!after.known) return;
    const Position& next = game.positions[i + 1];
    move.database = after.value;
    move.database_words = value_words_with_rules(next, after.value);
    move.eval_after = next.side == WHITE ? points_of(after.value) : -points_of(after.value);
    if (move.forced) return;
    const int result = -result_of(after.value);
    const bool marked = before.better_result && *before.better_result > result;
    // Into the database from outside it: the engine's judgement stands
    // unless the database finds a better move or the move played wins.
    if (!before.known && !marked && result < 1) return;
    played = -points_of(after.value);
    if (before.known) best = points_of(before.value);
    else if (marked) best = *before.better_result == 0 ? 0 : *before.better_result * FORCED_WIN_EVAL;
    else best = played;
    move.database_judged = true;
    move.checked = false;
    move.loss = std::max(0, clamped(best) - clamped(played));
    move.nag = marked ? NAG_BLUNDER : 0;
    move.better = marked ? before.line : std::vector<Move>{};
}

}  // namespace

void assess_game(const Game& game, GameAnalysis& analysis) {
    analysis.positions.resize(game.positions.size());
    analysis.moves.clear();
    analysis.sides[0] = analysis.sides[1] = SideSummary{};
    const std::vector<std::optional<int>> values = position_values(analysis);
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const PositionAnalysis& position = analysis.positions[i];
        if (!position.done || !values[i + 1]) break;
        MoveAssessment move;
        int played = -*values[i + 1];
        int best = position.alternative.value_or(played);
        move.forced = position.legal_moves == 1;
        move.eval_after = game.positions[i + 1].side == WHITE ? *values[i + 1] : -*values[i + 1];
        // The deeper figures judge the move; its evaluation stays that of
        // the position after it, as every other move's.
        move.checked = !move.forced && position.checked_alternative && position.checked_played;
        if (move.checked) {
            best = *position.checked_alternative;
            played = *position.checked_played;
        }
        move.loss = move.forced ? 0 : std::max(0, clamped(best) - clamped(played));
        move.nag = mark_of_move(best, played, move.forced);
        if (move.nag != 0) move.better = position.line;
        if (!analysis.database.empty()) judge_by_database(game, analysis.database, i, move, best, played);
        SideSummary& side = analysis.sides[game.positions[i].side == WHITE ? 0 : 1];
        count_move(side, move);
        // The turn by the values of the engine's move and the move played,
        // both searched as deep after the move: the position's own search
        // is a ply longer, and beside it the evaluation swings by a man
        // in the middle of an exchange.
        const Turn turn = move.forced ? Turn::none : turn_of(best, played);
        if (move.nag != 0 || turn != Turn::none)
            side.critical.push_back({static_cast<int>(i), move.nag, turn, best, played});
        analysis.moves.push_back(std::move(move));
    }
    if (analysis.moves.empty()) return;
    for (const int side : {WHITE, BLACK})
        analysis.sides[side == WHITE ? 0 : 1].lost_balance_ply = lost_balance_ply(game, analysis, *values[0], side);
}

void probe_game(const Game& game, egdb::Database& database, GameAnalysis& analysis, std::string& error) {
    std::vector<DatabaseValue>& values = analysis.database;
    values.assign(game.positions.size(), DatabaseValue{});
    for (size_t i = 0; i < game.positions.size(); ++i)
        values[i].known = database_value(database, game.positions[i], values[i].value, error);
    for (size_t i = 0; i < game.moves.size(); ++i) {
        DatabaseValue& here = values[i];
        if (!values[i + 1].known) continue;
        const Position& position = game.positions[i];
        const int played = -result_of(values[i + 1].value);
        if (here.known) {
            // The database's best against the move played.
            if (played < result_of(here.value)) {
                here.better_result = result_of(here.value);
                here.line = database_line(database, position, error);
            }
            continue;
        }
        // A move into the database: its best move there against the one played.
        MoveList list;
        const int count = legal_moves(position, list);
        std::optional<int> best;
        Move best_move{};
        for (int m = 0; m < count; ++m) {
            const Position next = play_move(position, list[m]);
            egdb::Value value = egdb::DRAW;
            if (!database_value(database, next, value, error)) continue;
            if (!best || -result_of(value) > *best) {
                best = -result_of(value);
                best_move = list[m];
            }
        }
        if (!best || *best <= played) continue;
        here.better_result = best;
        here.line = {best_move};
        const std::vector<Move> after = database_line(database, play_move(position, best_move), error);
        here.line.insert(here.line.end(), after.begin(), after.end());
    }
}

GameAnalysisRun::GameAnalysisRun(Game game, egdb::Database* database) : game_(std::move(game)) {
    analysis_.positions.resize(game_.positions.size());
    std::string error;
    if (database != nullptr) probe_game(game_, *database, analysis_, error);
}

bool GameAnalysisRun::step(const PositionSearch& search, const PositionSearch& deeper, std::string& error) {
    if (finished()) return true;
    PositionAnalysis found;
    if (!analyse_position(game_, next_, search, deeper, found, error)) return false;
    record(std::move(found));
    return true;
}

void GameAnalysisRun::record(PositionAnalysis found) {
    if (finished()) return;
    analysis_.positions[next_++] = std::move(found);
    // The whole game is assessed again because one new value can also settle the forced positions
    // before it. Results must arrive in index order, as each goes into the slot of next_.
    assess_game(game_, analysis_);
}

std::string average_loss_text(const SideSummary& side) {
    if (side.moves == 0) return {};
    return men_text((side.total_loss + side.moves / 2) / side.moves);
}

std::string summary_text(const Game& game, const GameAnalysis& analysis, bool algebraic) {
    std::string text(ENGINE_SUMMARY_OPENING);
    const char* const names[2] = {"White", "Black"};
    for (int s = 0; s < 2; ++s) {
        const SideSummary& side = analysis.sides[s];
        text += s == 0 ? " " : ", ";
        text += names[s];
        if (side.moves == 0) {
            text += " none";
            continue;
        }
        char counts[96];
        std::snprintf(counts, sizeof counts, " %s men (%d ?!, %d ?, %d ?\?)", average_loss_text(side).c_str(),
                      side.dubious, side.mistakes, side.blunders);
        text += counts;
    }
    text += ".";
    for (int s = 0; s < 2; ++s) {
        const int ply = analysis.sides[s].lost_balance_ply;
        if (ply >= 0)
            text += std::string(" ") + names[s] + " out of balance for good after " +
                    numbered_move(game, static_cast<size_t>(ply), algebraic) + ".";
    }
    if (!analysis.sides[0].critical.empty() || !analysis.sides[1].critical.empty()) {
        text += " Critical moments:";
        for (int s = 0; s < 2; ++s) {
            text.append(s == 0 ? " " : "; ").append(names[s]);
            if (analysis.sides[s].critical.empty()) text += " none";
            for (size_t i = 0; i < analysis.sides[s].critical.size(); ++i)
                text.append(i == 0 ? " " : ", ")
                    .append(critical_moment_text(game, analysis.sides[s].critical[i], algebraic));
        }
        text += ".";
    }
    if (analysis.moves.size() < game.moves.size())
        text += " The analysis ends before " + numbered_move(game, analysis.moves.size(), algebraic) + ".";
    return text;
}

void annotate_record(GameRecord& record, const GameAnalysis& analysis, const std::string& annotator, bool algebraic) {
    const Game& game = record.game;
    if (analysis.moves.empty()) return;  // nothing judged, nothing to say
    const bool annotated_before = !record.summary.empty();
    for (size_t i = 0; i < analysis.moves.size(); ++i) {
        const MoveAssessment& move = analysis.moves[i];
        EngineNote& engine = note_of(record, i).engine;
        // A position of the database gets its result in place of a score.
        if (move.database) engine.eval.reset();
        else engine.eval = hundredths_of_points(move.eval_after);
        engine.database = move.database_words;
        engine.nag = move.nag;
        engine.line = move.nag != 0 ? move.better : std::vector<Move>{};
    }
    // The summary replaces an earlier one; what people wrote stays.
    record.summary = summary_text(game, analysis, algebraic);
    // A person who annotated the game keeps the Annotator tag.
    const bool theirs = find_tag(record, "Annotator") != nullptr && find_tag(record, ENGINE_ANNOTATOR_TAG) == nullptr &&
                        !annotated_before;
    const bool ours_apart = find_tag(record, ENGINE_ANNOTATOR_TAG) != nullptr || theirs;
    set_tag(record, ours_apart ? ENGINE_ANNOTATOR_TAG : "Annotator", annotator);
}

std::string position_analysis_text(const Position& position, const PositionAnalysis& analysis) {
    std::ostringstream out;
    out << analysis.legal_moves;
    write_optional(out, analysis.score);
    write_optional(out, analysis.alternative);
    write_optional(out, analysis.checked_alternative);
    write_optional(out, analysis.checked_played);
    Position at = position;
    for (const Move& move : analysis.line) {
        out << ' ' << move_index(at, move);
        at = play_move(at, move);
    }
    return out.str();
}

bool read_position_analysis(std::string_view text, const Position& position, PositionAnalysis& analysis) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const size_t end = std::min(text.find(' '), text.size());
        if (end > 0) words.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    PositionAnalysis read;
    std::optional<int> legal;
    constexpr size_t FIGURES = 5;
    if (words.size() < FIGURES || !read_optional(words[0], legal) || !legal || !read_optional(words[1], read.score) ||
        !read_optional(words[2], read.alternative) || !read_optional(words[3], read.checked_alternative) ||
        !read_optional(words[4], read.checked_played))
        return false;
    read.legal_moves = *legal;
    Position at = position;
    for (size_t i = FIGURES; i < words.size(); ++i) {
        std::optional<int> index;
        MoveList list;
        const int count = legal_moves(at, list);
        if (!read_optional(words[i], index) || !index || *index < 0 || *index >= count) return false;
        read.line.push_back(list[static_cast<size_t>(*index)]);
        at = play_move(at, read.line.back());
    }
    MoveList list;
    if (read.legal_moves != legal_moves(position, list)) return false;
    read.done = true;
    analysis = std::move(read);
    return true;
}

}  // namespace tavrin::host
