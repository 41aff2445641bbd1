// The statistics of a match played in pairs: each opening twice with the
// colours swapped. Pairs, not games, are the independent trials, so the
// results are counted by pair (the pentanomial counts) and the Elo estimate
// and its interval come from the spread of the pair scores.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/game.h"
#include "host/pdn.h"

namespace tavrin::host {

// One finished game of a match.
struct PlayedGame {
    int round;            // 1-based; rounds 2k-1 and 2k share an opening
    bool first_is_white;  // the first engine had White
    Outcome result;       // ongoing (an unfinished game) counts as a draw
};

enum PairScore { LL, LD, DD_WL, WD, WW, PAIR_SCORES };  // the first engine's points: 0, 1/2, 1, 3/2, 2

struct MatchTally {
    int wins = 0, draws = 0, losses = 0;   // games, from the first engine's view
    std::array<int, PAIR_SCORES> pairs{};  // pairs by the first engine's score
    int unpaired = 0;                      // games whose partner is missing
};

MatchTally tally_games(const std::vector<PlayedGame>& games);

// Fewer pairs with a score other than 1 out of 2 than this leave the spread of
// the pair scores unknown: no interval is given.
inline constexpr int MIN_UNBALANCED_PAIRS = 3;

struct EloInterval {
    bool finite = false;       // false without pairs, or when every pair went one way
    bool interval = false;     // false when too few pairs were unbalanced to measure the spread
    double elo = 0;            // of the first engine over the second
    double low = 0, high = 0;  // the 95% interval; +-infinity where it reaches a score of 0 or 1
    double los = 0.5;          // likelihood of superiority of the first engine, 0 to 1
};

EloInterval pentanomial_elo(const std::array<int, PAIR_SCORES>& pairs);

// The report of a match, one statistic a line: the games, the pentanomial
// counts, the Elo difference with its interval, the draw ratio and the
// likelihood of superiority.
std::string describe_match(const MatchTally& tally, const std::string& first, const std::string& second);

// Games by the rule that ended them, indexed by Ending: the board rules'
// verdict on the replayed moves when it is the result recorded, else
// Ending::other (an engine that failed, a game given up); games without a
// result are not counted.
std::array<int, ENDING_KINDS> count_endings(const std::vector<GameRecord>& records);
// "Games ended by:" and a line for each rule that ended any, with its count.
std::string describe_endings(const std::array<int, ENDING_KINDS>& counts);

// The games of PDN records written by matches (Round tags numbered from 1 in
// schedule order, the first engine White in odd rounds), from the view of the
// engine that has White in the lowest odd round. `first` and `second` receive
// the engines' names. False with a reason for a record that is not such a
// game: no round number, a round given twice, players other than the two or
// in the other colours.
bool games_of_records(const std::vector<GameRecord>& records, std::vector<PlayedGame>& games, std::string& first,
                      std::string& second, std::string& error);

}  // namespace tavrin::host
