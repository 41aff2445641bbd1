/*
 * Turns the finished games of a match into statistics and a printed report. Games are first scored
 * from the first engine's side and grouped into colour-swapped pairs by round number; the pair
 * counts then give a mean score, its spread and from these the Elo figures, which the report turns
 * into text. A separate path reads records back into games, checking round numbers and player
 * names, so that saved matches can go through the same tally. Another counts how games ended. The
 * functions share no state: each works from its arguments alone.
 */
#include "host/match_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace tavrin::host {
namespace {

// Two-sided 95% point of the normal distribution: the interval reaches this many standard errors
// either side of the mean.
constexpr double Z_95 = 1.959964;
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// The first engine's points in one game: 0, 1 (a draw) or 2.
int points_of(const PlayedGame& game) {
    // An unfinished game scores as a draw, so it still fills its place in a pair.
    if (game.result == Outcome::draw || game.result == Outcome::ongoing) return 1;
    // The first engine won when "White won" and "first had White" agree: a Black win with
    // first_is_white false compares false with false and gives 2.
    return (game.result == Outcome::white_wins) == game.first_is_white ? 2 : 0;
}

// Inverts the logistic Elo curve: a score of 0.75 gives -400 * log10(1/3), about +191. The ends
// are caught first, since 0 would divide by zero and 1 would take the logarithm of zero.
double elo_of_score(double score) {
    if (score <= 0) return -INFINITE;
    if (score >= 1) return INFINITE;
    return -400.0 * std::log10(1.0 / score - 1.0);
}

std::string elo_text(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    char text[32];
    // An even score yields -0.0 from elo_of_score; adding 0.0 makes it positive zero, so it prints
    // as "+0.0" and not "-0.0".
    std::snprintf(text, sizeof text, "%+.1f", elo + 0.0);
    return text;
}

// An empty whole gives "0.0%" instead of a division by zero.
std::string percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

}  // namespace

MatchTally tally_games(const std::vector<PlayedGame>& games) {
    MatchTally tally;
    std::map<int, std::vector<int>> points_by_pair;
    for (const PlayedGame& game : games) {
        const int points = points_of(game);
        (points == 2 ? tally.wins : points == 1 ? tally.draws : tally.losses)++;
        // Rounds 1 and 2 fall under key 1, rounds 3 and 4 under key 2.
        points_by_pair[(game.round + 1) / 2].push_back(points);
    }
    for (const auto& [pair, points] : points_by_pair) {
        // The two games' points add up to 0 to 4, which is the PairScore index: a win and a draw
        // give 2 + 1 = 3, WD. A key with any other number of games counts them all as unpaired.
        if (points.size() == 2) ++tally.pairs[points[0] + points[1]];
        else tally.unpaired += static_cast<int>(points.size());
    }
    return tally;
}

// Each pair is one trial scoring k/4. For counts 0, 1, 2, 3, 0 the mean is 3.5/6 = 0.583, or about
// +58 Elo, the variance 0.0347 and the standard error 0.076, so the score interval runs from about
// 0.434 to 0.732.
EloInterval pentanomial_elo(const std::array<int, PAIR_SCORES>& pairs) {
    EloInterval result;
    int total = 0;
    for (const int count : pairs) total += count;
    if (total == 0) return result;
    double mean = 0;
    for (int k = 0; k < PAIR_SCORES; ++k) mean += pairs[k] * (k / 4.0);
    mean /= total;
    double variance = 0;
    for (int k = 0; k < PAIR_SCORES; ++k) variance += pairs[k] * std::pow(k / 4.0 - mean, 2);
    variance /= total;
    result.elo = elo_of_score(mean);
    result.finite = !std::isinf(result.elo);
    const int unbalanced = total - pairs[DD_WL];
    // Identical pair scores, such as all WD, have no variance even when enough are unbalanced;
    // going on would divide by a zero error below. The estimate itself is already set and is
    // returned without an interval.
    if (!result.finite || unbalanced < MIN_UNBALANCED_PAIRS || variance <= 0) return result;
    const double error = std::sqrt(variance / total);
    result.interval = true;
    // The bounds are taken on the score and then converted, so one that passes 0 or 1 becomes
    // infinite.
    result.low = elo_of_score(mean - Z_95 * error);
    result.high = elo_of_score(mean + Z_95 * error);
    // The normal distribution function at (mean - 0.5) / error: the chance that the true score
    // exceeds one half. An even mean gives 0.5.
    result.los = 0.5 * (1 + std::erf((mean - 0.5) / (error * std::sqrt(2.0))));
    return result;
}

std::string describe_match(const MatchTally& tally, const std::string& first, const std::string& second) {
    const int games = tally.wins + tally.draws + tally.losses;
    int pairs = 0;
    for (const int count : tally.pairs) pairs += count;
    const double score = tally.wins + 0.5 * tally.draws;
    char line[512];
    std::string text;
    std::snprintf(line, sizeof line, "%s vs %s: +%d =%d -%d, score %.1f/%d (%s)\n", first.c_str(), second.c_str(),
                  tally.wins, tally.draws, tally.losses, score, games, percent(score, games).c_str());
    text += line;
    std::snprintf(line, sizeof line, "Pairs (LL LD DD+WL WD WW): %d %d %d %d %d of %d pairs\n", tally.pairs[LL],
                  tally.pairs[LD], tally.pairs[DD_WL], tally.pairs[WD], tally.pairs[WW], pairs);
    text += line;
    if (tally.unpaired > 0) {
        std::snprintf(line, sizeof line, "%d %s without the game of the other colour left out of the pairs\n",
                      tally.unpaired, tally.unpaired == 1 ? "game" : "games");
        text += line;
    }
    const EloInterval elo = pentanomial_elo(tally.pairs);
    // Must come before the finite test: without pairs, finite is false too, and the next branch
    // would name a winner.
    if (pairs == 0) {
        text += "Elo: no complete pair yet\n";
    } else if (!elo.finite) {
        text += "Elo: no finite estimate: every pair went " +
                std::string(elo.elo > 0 ? "to " + first : "to " + second) + "\n";
    } else if (!elo.interval) {
        std::snprintf(line, sizeof line,
                      "Elo: %s; its 95%% interval cannot be estimated from %d unbalanced %s (at least %d "
                      "needed): play more games\n",
                      elo_text(elo.elo).c_str(), pairs - tally.pairs[DD_WL],
                      pairs - tally.pairs[DD_WL] == 1 ? "pair" : "pairs", MIN_UNBALANCED_PAIRS);
        text += line;
    } else {
        const bool bounded = !std::isinf(elo.low) && !std::isinf(elo.high);
        std::string margin;
        if (bounded) {
            char buffer[32];
            // Half the interval's width. Elo is not linear in score, so the estimate need not lie
            // midway: bounds of -46 and +175 print about 110 beside an estimate of +58.
            std::snprintf(buffer, sizeof buffer, " +/- %.1f", (elo.high - elo.low) / 2);
            margin = buffer;
        }
        std::snprintf(line, sizeof line, "Elo: %s%s (95%% interval %s to %s)\n", elo_text(elo.elo).c_str(),
                      margin.c_str(), elo_text(elo.low).c_str(), elo_text(elo.high).c_str());
        text += line;
    }
    std::snprintf(line, sizeof line, "Draw ratio: %s of the games\n", percent(tally.draws, games).c_str());
    text += line;
    if (elo.interval) {
        std::snprintf(line, sizeof line, "LOS: %.1f%% (likelihood that %s is the stronger)\n", 100 * elo.los,
                      first.c_str());
        text += line;
    } else {
        text += "LOS: cannot be estimated yet\n";
    }
    return text;
}

std::array<int, ENDING_KINDS> count_endings(const std::vector<GameRecord>& records) {
    std::array<int, ENDING_KINDS> counts{};
    for (const GameRecord& record : records) {
        const Outcome result = record_outcome(record);
        if (result == Outcome::ongoing) continue;
        // The replayed board's ending counts only if its outcome matches the recorded result; a
        // recorded win over a board that says draw goes to Ending::other.
        const bool by_rule = record.game.ending != Ending::none && record.game.outcome == result;
        ++counts[static_cast<size_t>(by_rule ? record.game.ending : Ending::other)];
    }
    return counts;
}

std::string describe_endings(const std::array<int, ENDING_KINDS>& counts) {
    std::string text = "Games ended by:\n";
    for (int kind = 0; kind < ENDING_KINDS; ++kind) {
        if (counts[static_cast<size_t>(kind)] == 0) continue;
        char line[128];
        std::snprintf(line, sizeof line, "  %5d  %s\n", counts[static_cast<size_t>(kind)],
                      ending_name(static_cast<Ending>(kind)));
        text += line;
    }
    return text;
}

bool games_of_records(const std::vector<GameRecord>& records, std::vector<PlayedGame>& games, std::string& first,
                      std::string& second, std::string& error) {
    // Ordered by round, so the anchor search below meets the lowest round first and the games come
    // out in schedule order whatever the order of the records. The pointers refer into `records`.
    std::map<int, const GameRecord*> by_round;
    for (const GameRecord& record : records) {
        const std::string& round_text = tag_text(record, "Round");
        char* end = nullptr;
        const long round = std::strtol(round_text.c_str(), &end, 10);
        // The whole tag must be a number: "3.1" stops at the dot and is refused. The upper limit
        // keeps the cast to int, and the later round + 1, in range.
        if (round_text.empty() || *end != '\0' || round < 1 || round > 100000000) {
            error = "a game of " + tag_text(record, "White") + " and " + tag_text(record, "Black") +
                    " has no round number ('" + round_text + "'): not a match game";
            return false;
        }
        if (!by_round.emplace(static_cast<int>(round), &record).second) {
            error = "round " + std::to_string(round) +
                    " appears twice: the files are of different matches, "
                    "or one file was given twice";
            return false;
        }
    }
    // The anchor below dereferences the map's first entry, which an empty map lacks.
    if (by_round.empty()) {
        error = "no game";
        return false;
    }
    // The lowest odd round has the first engine with White; failing one, the
    // lowest even round has it with Black.
    const auto odd =
        std::find_if(by_round.begin(), by_round.end(), [](const auto& entry) { return entry.first % 2 == 1; });
    const GameRecord& anchor = *(odd != by_round.end() ? odd : by_round.begin())->second;
    const bool anchor_odd = odd != by_round.end();
    const std::string& anchor_white = tag_text(anchor, "White");
    const std::string& anchor_black = tag_text(anchor, "Black");
    std::string a = anchor_odd ? anchor_white : anchor_black, b = anchor_odd ? anchor_black : anchor_white;
    std::vector<PlayedGame> read;
    for (const auto& [round, record] : by_round) {
        // The schedule gives the first engine White in odd rounds; the names
        // only confirm it (they may be equal, in a match of an engine with itself).
        const bool first_white = round % 2 == 1;
        const std::string& white = tag_text(*record, "White");
        const std::string& black = tag_text(*record, "Black");
        if (white != (first_white ? a : b) || black != (first_white ? b : a)) {
            error = "round " + std::to_string(round) + " is " + white + " against " + black +
                    ", not a game of the match of " + a + " and " + b;
            return false;
        }
        read.push_back({round, first_white, record_outcome(*record)});
    }
    // The outputs are written only once every record has passed, so a failure leaves the caller's
    // games and names untouched.
    games = std::move(read);
    first = std::move(a);
    second = std::move(b);
    return true;
}

}  // namespace tavrin::host
