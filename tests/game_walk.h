// Games walked to the edge of the host's counting rules, for the tests of
// the game end and of the hosts that apply it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "host/game.h"
#include "host_test_support.h"

namespace tavrin::host {

inline bool side_can_capture(const Position& position) {
    MoveList list;
    return legal_moves(position, list) > 0 && capture_count(list[0]) > 0;
}

// Quiet plies (no capture, no crowning) from `game` on, `plies` of them,
// after which the side to move has a capture exactly when `leave_capture`:
// none of them ends the game, repeats a position a third time or leaves the
// opponent a capture before the last. Depth first, the least seen positions
// first, the men's few moves kept for when the kings-only count needs one.
// Returns the game after them, or nothing when `budget` nodes find none.
inline std::optional<Game> walk_quietly(const Game& game, int plies, bool leave_capture, long& budget) {
    if (game.outcome != Outcome::ongoing || --budget < 0) return std::nullopt;
    if (plies == 0)
        return side_can_capture(current_position(game)) == leave_capture ? std::optional(game) : std::nullopt;
    MoveList list;
    const int count = legal_moves(current_position(game), list);
    const bool man_needed = game.kings_only_plies >= KINGS_ONLY_DRAW_PLIES - 3;
    std::vector<std::pair<int, int>> ranked;  // rank, index
    for (int i = 0; i < count; ++i) {
        if (capture_count(list[i]) > 0 || packed_code(list[i].from) != packed_code(list[i].to)) continue;
        const Position next = play_move(current_position(game), list[i]);
        if (side_can_capture(next) != (plies == 1 && leave_capture)) continue;
        int seen = 0;
        for (const Position& p : game.positions) seen += p.side == next.side && p.board == next.board;
        if (seen >= REPETITION_DRAW_COUNT - 1) continue;
        const bool by_king = packed_code(list[i].from) & KING;
        ranked.emplace_back(2 * seen + (by_king == man_needed ? 1 : 0), i);
    }
    std::stable_sort(ranked.begin(), ranked.end());
    for (const auto& [rank, i] : ranked) {
        Game next = game;
        add_move(next, list[i]);
        if (auto found = walk_quietly(next, plies - 1, leave_capture, budget)) return found;
    }
    return std::nullopt;
}

// The counting rules of the endings at their edge: `plies` quiet plies from
// `start`, then the next mover's ply: a capture (the last quiet ply leaves it
// one) or a quiet move. The game must go on until then.
inline Game play_to_the_edge(const Game& start, int plies, bool capture_last) {
    long budget = 1000000;
    const std::optional<Game> walked = walk_quietly(start, plies, capture_last, budget);
    if (!walked) {
        ADD_FAILURE() << "no walk of " << plies << " quiet plies from " << to_fen(current_position(start));
        return start;
    }
    Game game = *walked;
    MoveList list;
    const int count = legal_moves(current_position(game), list);
    for (int i = 0; i < count; ++i) {
        const Position next = play_move(current_position(game), list[i]);
        const auto seen = std::count_if(game.positions.begin(), game.positions.end(), [&](const Position& p) {
            return p.side == next.side && p.board == next.board;
        });
        const bool crowns = packed_code(list[i].from) != packed_code(list[i].to);
        if (capture_last || (!crowns && seen < REPETITION_DRAW_COUNT - 1)) {
            add_move(game, list[i]);
            break;
        }
    }
    return game;
}

inline Game play_to_the_edge(const char* fen, int plies, bool capture_last) {
    return play_to_the_edge(new_game(position_of(fen), 0), plies, capture_last);
}

}  // namespace tavrin::host
