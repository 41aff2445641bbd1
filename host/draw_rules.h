// The tournament draws of Russian checkers against a database's win: whether
// a rule of the endings would end the game drawn before the win, played as
// the database plays it, is over. The count starts at the position at hand
// and runs to the end of the win, the loser's last piece taken or blocked;
// a capture or a crowning on the way starts a new count in a real game, so
// the check says the rule could draw it unless the balance changes sooner.
// These are the rules the host's games end by (game.h).
#pragma once

#include <string>

#include "board/board.h"
#include "host/egdb_index.h"
#include "host/game.h"

namespace tavrin::host {

struct DrawRuleCheck {
    // The rule that draws first: lone_king, main_road, few_hunters,
    // kings_only, small_ending or larger_ending; none when the win fits
    // every rule that applies, or the value is no win with a distance.
    Ending rule = Ending::none;
    int limit = 0;         // the moves of the stronger side the rule allows
    int winner_moves = 0;  // the moves the win takes: (plies + 1) / 2
};

// The check of a position and its value for the side to move.
DrawRuleCheck draw_rule_check(const Position& position, egdb::Value value);

// The check in words, empty for none: "under the 15-move rule for three
// kings against one, a draw".
std::string draw_rule_words(const Position& position, const DrawRuleCheck& check);

// The value in words with the rule beside it: "White wins in 18 moves (35
// plies); under the 15-move rule for three kings against one, a draw".
std::string value_words_with_rules(const Position& position, egdb::Value value);

}  // namespace tavrin::host
