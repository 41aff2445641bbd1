// A plain search to the end of the game, apart from the endgame database's
// build: the host's legal moves and game rules alone, a position repeated on
// the current line counting as a draw. It gives what the database must hold:
// win, draw or loss for the side to move and, for a win or a loss, the plies
// to the end with best play (the shortest win, the longest loss).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "board/board.h"
#include "host/egdb_index.h"
#include "host/position_text.h"

namespace tavrin::host::egdb {

// The position of a set of pieces with `side` to move.
Position position_of_sets(const PieceSets& sets, int side);

class PlainSearch {
public:
    // The position's exact value: DRAW, or the plies to the end plus one.
    Value solve(const Position& position);
    // The result alone: DRAW, WIN_NO_DISTANCE or LOSS_NO_DISTANCE.
    Value solve_result(const Position& position);

    // Positions expanded so far, and positions remembered.
    uint64_t nodes() const { return nodes_; }
    size_t remembered() const { return known_.size(); }
    // Forgets every position remembered (what is known stays true; this only
    // bounds the memory).
    void forget() { known_.clear(); }

private:
    struct Key {
        PieceSets sets;
        int side;
        bool operator==(const Key& o) const {
            return sets.white == o.sets.white && sets.black == o.sets.black && sets.kings == o.sets.kings &&
                   side == o.side;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    // What is known of a position, whatever the line it is met on.
    struct Known {
        int8_t value = 0;    // -1 loss, 0 draw, 1 win for the side to move
        int16_t plies = -1;  // the distance of a win or loss, once found
    };
    // A position of the value search's current line.
    struct Frame {
        Key key;
        int number;                 // in the order the search met the positions
        int low;                    // the lowest number a repetition below it reached
        int won;                    // a move to a position lost found
        uint32_t place;             // in component_
        uint32_t first, end, next;  // its moves' positions in children_
    };

    int value_of(const Key& key);
    int push(const Key& key);
    void settle(size_t from);
    int distance_of(const Key& key);
    void children_of(const Key& key, std::vector<Key>& out);

    std::unordered_map<Key, Known, KeyHash> known_;
    std::vector<Frame> line_;
    std::vector<Key> children_;
    std::vector<Key> component_;                  // positions met and not yet settled, in order
    std::unordered_map<Key, int, KeyHash> open_;  // those of component_ and their numbers
    int counter_ = 0;
    uint64_t nodes_ = 0;
};

}  // namespace tavrin::host::egdb
