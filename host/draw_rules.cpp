/*
 * Tells whether a draw rule would cut short a win the database promises, and says so in words.
 * draw_rule_check turns the value's distance into moves of the winner, counts both sides' pieces
 * and keeps the tightest rule the win goes past; draw_rule_words phrases that result, and
 * value_words_with_rules sets it beside the value. The words also depend on the pieces on the
 * board, so a check must be phrased with the position it was made from.
 */
#include "host/draw_rules.h"

#include <algorithm>
#include <array>
#include <bit>

#include "board/legal_moves.h"
#include "host/egdb_probe.h"

namespace tavrin::host {
namespace {

// The cells of the main road, a1 to h8, as game.cpp has them.
constexpr std::array<int, 8> MAIN_ROAD = {5, 10, 15, 20, 25, 30, 35, 40};

struct Count {
    int men = 0, kings = 0;
    int pieces() const { return men + kings; }
};

Count count_of(const PieceSets& sets, int side) {
    const uint32_t own = side_pieces(sets, side);
    return {std::popcount(own & ~sets.kings), std::popcount(own & sets.kings)};
}

}  // namespace

DrawRuleCheck draw_rule_check(const Position& position, egdb::Value value) {
    DrawRuleCheck check;
    if (value == egdb::DRAW || !egdb::has_distance(value) || egdb::plies_of(value) == 0) return check;
    // Rounds up because the winner makes the last move: 5 plies with the winner to move are 3 of
    // its moves, 4 plies with the loser to move are 2.
    const int moves = (egdb::plies_of(value) + 1) / 2;
    const int winner = egdb::is_win(value) ? position.side : opponent(position.side);
    const int loser = opponent(winner);
    const PieceSets sets = sets_of_board(position.board);
    const Count strong = count_of(sets, winner), weak = count_of(sets, loser);
    const int pieces = strong.pieces() + weak.pieces();
    int best_limit = 0;
    Ending best = Ending::none;
    // The first rule to draw: the smallest limit the win goes past; on a tie
    // the one met first here, the more particular.
    const auto consider = [&](Ending rule, int limit) {
        // A win that takes exactly `limit` moves still fits the rule.
        if (moves > limit && (best == Ending::none || limit < best_limit)) {
            best = rule;
            best_limit = limit;
        }
    };
    if (weak.kings == 1 && weak.men == 0 && strong.kings > 0) {
        // The loser has a single piece here, so whatever it has on the road is its king.
        const bool on_road = std::any_of(MAIN_ROAD.begin(), MAIN_ROAD.end(),
                                         [&](int cell) { return (position.board[cell] & loser) != 0; });
        if (strong.pieces() <= FEW_HUNTERS) consider(Ending::few_hunters, FEW_HUNTERS_DRAW_MOVES);
        else if (strong.pieces() == MAIN_ROAD_HUNTERS && on_road) consider(Ending::main_road, MAIN_ROAD_DRAW_MOVES);
        // Offered besides the rule above, not instead of it: when both are exceeded, `consider`
        // keeps the smaller limit.
        if (strong.kings >= LONE_KING_HUNTERS) consider(Ending::lone_king, LONE_KING_DRAW_MOVES);
    }
    // The constant counts plies of both sides, so half of it is the winner's moves.
    if (strong.men == 0 && weak.men == 0) consider(Ending::kings_only, KINGS_ONLY_DRAW_PLIES / 2);
    if (strong.kings > 0 && weak.kings > 0) {
        // Reaches endings the lone king branch does not, such as a king winning against a king and
        // a man.
        if (pieces == 2 || pieces == 3) consider(Ending::few_hunters, FEW_HUNTERS_DRAW_MOVES);
        if (pieces == 4 || pieces == 5) consider(Ending::small_ending, SMALL_ENDING_DRAW_PLIES / 2);
        if (pieces == 6 || pieces == 7) consider(Ending::larger_ending, LARGER_ENDING_DRAW_PLIES / 2);
    }
    check.rule = best;
    check.limit = best_limit;
    check.winner_moves = moves;
    return check;
}

std::string draw_rule_words(const Position& position, const DrawRuleCheck& check) {
    const char* rule = nullptr;
    switch (check.rule) {
        case Ending::lone_king: rule = "for three kings against one"; break;
        case Ending::main_road: rule = "for a lone king on the main road"; break;
        case Ending::few_hunters: rule = "against a lone king"; break;
        case Ending::kings_only: rule = "for kings alone"; break;
        case Ending::small_ending: rule = "for endings of 4 and 5 pieces"; break;
        case Ending::larger_ending: rule = "for endings of 6 and 7 pieces"; break;
        default: return {};
    }
    // What would start a new count before the win is over.
    const PieceSets sets = sets_of_board(position.board);
    const bool men = ((sets.white | sets.black) & ~sets.kings) != 0;
    const char* sooner = nullptr;
    // With kings alone nothing can crown, so only a capture is named. The rules against a lone
    // king name a crowning when a man of either side is left, and otherwise get no "unless".
    if (check.rule == Ending::kings_only) sooner = "a capture";
    else if (check.rule == Ending::small_ending || check.rule == Ending::larger_ending)
        sooner = "a capture or a crowning";
    else if (men) sooner = "a crowning";
    std::string words = "under the " + std::to_string(check.limit) + "-move rule " + rule + ", a draw";
    if (sooner != nullptr) words.append(" unless ").append(sooner).append(" comes sooner");
    return words;
}

std::string value_words_with_rules(const Position& position, egdb::Value value) {
    std::string words = egdb::value_words(value, position.side);
    const std::string rule = draw_rule_words(position, draw_rule_check(position, value));
    if (!rule.empty()) words.append("; ").append(rule);
    return words;
}

}  // namespace tavrin::host
