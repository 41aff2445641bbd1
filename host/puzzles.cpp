/*
 * Finds winning shots in a recorded game and writes each as a PDN record. find_game_puzzles walks
 * the positions of a game and gives them to find_puzzle, which scores the legal moves, applies
 * judge_puzzle, and searches the best two again with the confirming search before the same rule
 * decides once more. solution_of then cuts the engine's line to what a solver must find.
 * puzzle_record takes a found puzzle with its source record and builds the tags, moves and
 * comment, relying on move_number_text for numbers that match the game.
 */
#include "host/puzzles.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "engine/builtin.h"
#include "host/game_analysis.h"
#include "host/move_scores.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

// Beyond LOSS_CLAMP scores count as equal, so two wins that differ only in size above it show no
// gain.
int clamped(int score) { return std::clamp(score, -LOSS_CLAMP, LOSS_CLAMP); }

// The piece code differs between the two ends of a move only when the piece changed on the way.
bool crowns(const Move& move) { return packed_code(move.from) != packed_code(move.to); }

// "12. 22-18" as a comment names a move.
std::string numbered(const GameRecord& record, size_t ply, const Move& move, bool algebraic) {
    // `ply` must index a stored position: the move is written from the position before it is
    // played.
    const Position& before = record.game.positions[ply];
    return move_number_text(record, ply) + " " + record_move_text(before, move, algebraic);
}

// "+2.35 men", or a win or loss the search saw to its end.
std::string value_words(int points) {
    if (points >= FORCED_WIN_EVAL) return "a win seen through";
    if (points <= -FORCED_WIN_EVAL) return "a loss seen through";
    const int hundredths = hundredths_of_points(points);
    std::string text(hundredths > 0 ? "+" : "");
    return text.append(eval_text(hundredths)).append(" men");
}

}  // namespace

// Scores of 300 and 160 pass, if neither is clamped, since a gain of exactly 140 is enough; 310
// and 200 gain 110 and give close_second. The order of the tests decides which verdict is told
// when several apply.
PuzzleVerdict judge_puzzle(int best, int second) {
    if (best < PUZZLE_WIN) return PuzzleVerdict::no_win;
    const int gain = clamped(best) - clamped(second);
    if (gain < PUZZLE_MARGIN) return PuzzleVerdict::close_second;
    // Compared unclamped, and exactly PUZZLE_WIN is still allowed.
    if (second > PUZZLE_WIN) return PuzzleVerdict::already_won;
    return PuzzleVerdict::puzzle;
}

// Taken by value because the partial sort reorders the list; only the top two need to be in order.
PuzzleVerdict judge_puzzle(std::vector<int> scores) {
    if (scores.size() < 2) return PuzzleVerdict::forced;
    std::partial_sort(scores.begin(), scores.begin() + 2, scores.end(), std::greater<>());
    return judge_puzzle(scores[0], scores[1]);
}

// Even indexes are the solver's moves, and both counters hold lengths, not indexes, so 0 means
// none. A line of 12 plies is cut to 9; if the solver's last capture or crowning is at index 4, 5
// moves remain, otherwise all 9. An empty line gives an empty solution.
std::vector<Move> solution_of(const std::vector<Move>& line) {
    const size_t length = std::min(line.size(), static_cast<size_t>(PUZZLE_SOLUTION_PLIES));
    size_t last_move = 0, last_gain = 0;
    for (size_t i = 0; i < length; i += 2) {
        last_move = i + 1;
        if (capture_count(line[i]) > 0 || crowns(line[i])) last_gain = i + 1;
    }
    return {line.begin(), line.begin() + static_cast<std::ptrdiff_t>(last_gain > 0 ? last_gain : last_move)};
}

// `puzzle` is written only when the outcome is `found`.
PuzzleSearchOutcome find_puzzle(const Position& position, const PuzzleSearches& searches, const int* stop,
                                Puzzle& puzzle, std::string& error) {
    MoveList list;
    // Settles forced and lost positions without a search, and keeps the second entry read below
    // meaningful.
    if (legal_moves(position, list) < 2) return PuzzleSearchOutcome::none;
    MoveScores scores;
    if (!score_moves(position, searches.scan, stop, nullptr, scores, error)) return PuzzleSearchOutcome::failed;
    // Must come before the scores are read, as a stopped scan also returns true.
    if (scores.stopped) return PuzzleSearchOutcome::stopped;
    const MoveScore& best = scores.moves[0];
    const MoveScore& second = scores.moves[1];
    if (judge_puzzle(*best.score, *second.score) != PuzzleVerdict::puzzle) return PuzzleSearchOutcome::none;
    MoveScore deep_best, deep_second;
    // score_move reports a stop and a real failure alike as false, so the flag itself tells them
    // apart.
    if (!score_move(position, best.move, searches.confirm, deep_best, error) ||
        !score_move(position, second.move, searches.confirm, deep_second, error))
        return builtin::stop_raised(stop) ? PuzzleSearchOutcome::stopped : PuzzleSearchOutcome::failed;
    if (judge_puzzle(*deep_best.score, *deep_second.score) != PuzzleVerdict::puzzle) return PuzzleSearchOutcome::none;
    puzzle = Puzzle{};
    puzzle.position = position;
    puzzle.solution = solution_of(deep_best.line);
    puzzle.score = *deep_best.score;
    puzzle.second_move = second.move;
    puzzle.second = *deep_second.score;
    puzzle.depth = searches.depth;
    puzzle.deeper = searches.deeper;
    return PuzzleSearchOutcome::found;
}

PuzzleSearchOutcome find_game_puzzles(const Game& game, const PuzzleSearches& searches, const int* stop,
                                      const PuzzleProgress& progress, std::vector<GamePuzzle>& found,
                                      std::string& error) {
    found.clear();
    const size_t positions = game.positions.size();
    // Positions before this one lie on the solution of the last puzzle found.
    size_t passed_until = 0;
    for (size_t ply = 0; ply < positions; ++ply) {
        if (ply >= passed_until) {
            Puzzle puzzle;
            const PuzzleSearchOutcome outcome = find_puzzle(game.positions[ply], searches, stop, puzzle, error);
            // Returns with `found` intact, so puzzles from earlier positions are kept.
            if (outcome == PuzzleSearchOutcome::stopped || outcome == PuzzleSearchOutcome::failed) return outcome;
            if (outcome == PuzzleSearchOutcome::found) {
                // If a puzzle stands at ply 20 and the game plays the first three solution moves,
                // passed_until becomes 23: plies 21 and 22 are skipped and 23 is searched next. If
                // the game departs at once, the search goes on at 21.
                size_t followed = 0;
                while (followed < puzzle.solution.size() && ply + followed < game.moves.size() &&
                       same_move(game.moves[ply + followed], puzzle.solution[followed]))
                    ++followed;
                passed_until = ply + std::max<size_t>(followed, 1);
                found.push_back({ply, std::move(puzzle)});
            }
        }
        // Also called for skipped positions, so the count runs up to `positions` unless the search
        // stops or fails.
        if (progress) progress(ply + 1, positions, found);
    }
    return found.empty() ? PuzzleSearchOutcome::none : PuzzleSearchOutcome::found;
}

std::string move_number_text(const GameRecord& record, size_t ply) {
    const Position& start = record.game.positions.front();
    // Adding one when Black starts makes the number rise after Black's move. From move 1 with
    // White to start, plies 32 and 33 are "17." and "17..."; with Black to start, plies 0 and 1
    // are "1..." and "2.". A first number below 1 counts as 1.
    const size_t number = static_cast<size_t>(std::max(record.first_number, 1)) + (ply + (start.side == BLACK)) / 2;
    const int side = (ply % 2 == 0) == (start.side == WHITE) ? WHITE : BLACK;
    return std::to_string(number) + (side == WHITE ? "." : "...");
}

GameRecord puzzle_record(const GamePuzzle& found, const GameRecord& source, int source_number,
                         std::string_view source_name, const std::string& annotator) {
    const Puzzle& puzzle = found.puzzle;
    GameRecord record;
    record.game = new_game(puzzle.position, 0);
    for (const Move& move : puzzle.solution) add_move(record.game, move);
    // Tags the source lacks are left out, not written empty.
    for (const char* name : {"Event", "Site", "Date", "Round", "White", "Black"})
        if (const std::string* value = find_tag(source, name)) record.tags.emplace_back(name, *value);
    record.tags.emplace_back("Result", "*");
    record.tags.emplace_back("GameType", "25");
    record.tags.emplace_back("SetUp", "1");
    record.tags.emplace_back("FEN", to_fen(puzzle.position));
    const std::string number = move_number_text(source, found.ply);
    // Cuts "17." and "17..." alike to "17"; the side is lost here but returns through the side to
    // move of the new record's start position.
    const size_t digits = number.find('.');
    record.tags.emplace_back("Source", std::string(source_name) + ", game " + std::to_string(source_number) + ", " +
                                           side_name(puzzle.position.side) + "'s move " + number.substr(0, digits));
    record.tags.emplace_back("Annotator", annotator);
    // The moves keep their numbers in the game.
    record.first_number = std::stoi(number.substr(0, digits));
    const bool algebraic = source.in_letters;
    std::string comment =
        std::string(side_name(puzzle.position.side)) + " to play and win: " + value_words(puzzle.score) +
        " by the engine at depth " + std::to_string(puzzle.deeper) + "; the next best move, " +
        record_move_text(puzzle.position, puzzle.second_move, algebraic) + ", " + value_words(puzzle.second) + ".";
    // A puzzle in the game's last position has no move played after it.
    if (found.ply < source.game.moves.size())
        comment += " Played in the game: " + numbered(source, found.ply, source.game.moves[found.ply], algebraic) + ".";
    record.comments.push_back(" " + comment + " ");
    record.result = "*";
    record.in_letters = algebraic;
    return record;
}

}  // namespace tavrin::host
