#include "host/egdb_search.h"

#include <algorithm>
#include <climits>

#include "board/legal_moves.h"
#include "host/game.h"

// The value first, by a depth-first search from the position, move after
// move, a move back to a position of the current line closing a cycle
// (Tarjan's low link: the shallowest position of the line a subtree's
// repetitions reach). A result is kept once it no longer depends on the
// line that led to it:
// - a win, as soon as one move leads to a position known lost; a loss, as
//   soon as every move leads to a position known won. Both are shown by a
//   tree of moves ending in positions without a move, with no repetition in
//   it, so they are true whatever the line (the remaining moves of a win
//   are not searched);
// - the rest when the search returns to the first position of the line its
//   repetitions reached: every move of those positions has then been
//   searched and leads among them or to a position known. Among them a
//   position is won if a move leads to one lost, lost if every move leads
//   to one won, settled over and over until nothing changes; what is left
//   is a draw, as the side that is not lost keeps to positions not lost and
//   can only repeat (a repetition draws, as the game never ends). A
//   position whose repetitions reach a position higher on the line is not
//   settled on its own: a draw found there may lean on that position, which
//   met from elsewhere could be a win.
//
// The distance then, over positions whose value is known: a win in d plies
// has a move to a position lost in d - 1 and none to one lost sooner; a
// loss in d has only moves to wins, the longest in d - 1. The positions
// these moves reach from the one asked (the moves of a win to losses, every
// move of a loss) are gathered, and their distances settled from the
// nearest end outwards: a win takes its distance from the first of its
// losses settled, a loss from the last of its wins. Settled in rising
// order, these are the shortest win and the longest loss; no repetition
// enters, since each distance comes from smaller ones.

namespace tavrin::host::egdb {
namespace {

constexpr int FAR = INT_MAX;  // no repetition met
constexpr int16_t MAX_PLIES = INT16_MAX - 1;

}  // namespace

Position position_of_sets(const PieceSets& sets, int side) {
    Position position{empty_board(), side};
    for (int bit = 0; bit < PLAYABLE_CELLS; ++bit) {
        const uint32_t b = 1u << bit;
        const int colour = (sets.white & b) != 0 ? WHITE : (sets.black & b) != 0 ? BLACK : 0;
        if (colour != 0) position.board[PLAYABLE[bit]] = colour | ((sets.kings & b) != 0 ? KING : MAN);
    }
    return position;
}

size_t PlainSearch::KeyHash::operator()(const Key& k) const {
    uint64_t h = (k.sets.white | static_cast<uint64_t>(k.sets.black) << 32) * 0x9e3779b97f4a7c15ull;
    h ^= (k.sets.kings + (static_cast<uint64_t>(k.side) << 32)) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
    h *= 0x94d049bb133111ebull;
    return static_cast<size_t>(h ^ (h >> 29));
}

void PlainSearch::children_of(const Key& key, std::vector<Key>& out) {
    const Position position = position_of_sets(key.sets, key.side);
    MoveList list;
    const int count = legal_moves(position, list);
    for (int i = 0; i < count; ++i) {
        const Position next = play_move(position, list[i]);
        out.push_back({sets_of_board(next.board), next.side});
    }
}

// Starts the search of a position not known: FAR when a frame was pushed,
// else its value (no move, or a move to a position known lost).
int PlainSearch::push(const Key& key) {
    ++nodes_;
    const uint32_t first = static_cast<uint32_t>(children_.size());
    children_of(key, children_);
    if (children_.size() == first) {
        known_[key] = {-1, 0};
        return -1;
    }
    for (size_t i = first; i < children_.size(); ++i) {
        const auto found = known_.find(children_[i]);
        if (found != known_.end() && found->second.value == -1) {
            children_.resize(first);
            known_[key] = {1, -1};
            return 1;
        }
    }
    const int number = counter_++;
    open_.emplace(key, number);
    line_.push_back({key, number, number, 0, static_cast<uint32_t>(component_.size()), first,
                     static_cast<uint32_t>(children_.size()), first});
    component_.push_back(key);
    return FAR;
}

// The positions of component_ from `from` on, every move of each searched:
// their values from their moves and those of the positions known.
void PlainSearch::settle(size_t from) {
    std::unordered_map<Key, uint32_t, KeyHash> place;
    std::vector<Key> members;
    for (size_t i = from; i < component_.size(); ++i) {
        open_.erase(component_[i]);
        if (known_.count(component_[i]) == 0) {
            place.emplace(component_[i], static_cast<uint32_t>(members.size()));
            members.push_back(component_[i]);
        }
    }
    component_.resize(from);
    const size_t n = members.size();
    std::vector<int8_t> value(n, 0);
    std::vector<uint32_t> not_won(n, 0);  // moves not yet known to lead to a win
    std::vector<std::vector<uint32_t>> parents(n);
    std::vector<uint32_t> decided;
    std::vector<Key> kids;
    for (uint32_t i = 0; i < n; ++i) {
        kids.clear();
        children_of(members[i], kids);
        for (const Key& c : kids) {
            if (const auto inside = place.find(c); inside != place.end()) {
                parents[inside->second].push_back(i);
                ++not_won[i];
                continue;
            }
            const Known& k = known_.at(c);
            if (k.value == -1) value[i] = 1;
            else if (k.value == 0) ++not_won[i];
        }
        if (value[i] == 0 && not_won[i] == 0) value[i] = -1;
        if (value[i] != 0) decided.push_back(i);
    }
    for (size_t q = 0; q < decided.size(); ++q) {
        const uint32_t j = decided[q];
        for (const uint32_t i : parents[j]) {
            if (value[i] != 0) continue;
            if (value[j] == -1 || --not_won[i] == 0) {
                value[i] = value[j] == -1 ? 1 : -1;
                decided.push_back(i);
            }
        }
    }
    for (uint32_t i = 0; i < n; ++i) known_[members[i]] = {value[i], -1};
}

int PlainSearch::value_of(const Key& key) {
    if (const auto found = known_.find(key); found != known_.end()) return found->second.value;
    // Every search ends with its line, its components and open_ empty, every
    // position met settled; clearing open_ would only wipe its buckets.
    counter_ = 0;
    if (const int v = push(key); v != FAR) return v;
    while (!line_.empty()) {
        Frame& f = line_.back();
        if (f.won == 0 && f.next < f.end) {
            const Key c = children_[f.next++];
            if (const auto found = known_.find(c); found != known_.end()) {
                if (found->second.value == -1) f.won = 1;
                continue;
            }
            if (const auto found = open_.find(c); found != open_.end()) {
                f.low = std::min(f.low, found->second);  // a repetition
                continue;
            }
            // `f` may move with the line's growth: look it up again.
            if (push(c) == -1) line_.back().won = 1;
            continue;
        }
        // Every move searched, or a win found.
        const Frame done = f;
        children_.resize(done.first);
        line_.pop_back();
        bool all_won = done.won == 0;
        if (all_won) {
            // A loss when every move leads to a win.
            std::vector<Key> kids;
            children_of(done.key, kids);
            for (const Key& c : kids) {
                const auto found = known_.find(c);
                if (found == known_.end() || found->second.value != 1) {
                    all_won = false;
                    break;
                }
            }
        }
        if (done.won != 0 || all_won) {
            known_[done.key] = {static_cast<int8_t>(done.won != 0 ? 1 : -1), -1};
            open_.erase(done.key);
        }
        if (done.low >= done.number) settle(done.place);
        if (!line_.empty()) {
            Frame& parent = line_.back();
            parent.low = std::min(parent.low, done.low);
            const auto found = known_.find(done.key);
            if (found != known_.end() && found->second.value == -1) parent.won = 1;
        }
    }
    return known_.at(key).value;
}

int PlainSearch::distance_of(const Key& key) {
    if (const Known& k = known_.at(key); k.plies >= 0) return k.plies;
    std::unordered_map<Key, uint32_t, KeyHash> place;
    std::vector<Key> members{key};
    std::vector<std::vector<uint32_t>> parents(1);
    std::vector<uint32_t> waiting(1, 0);  // a loss: its wins not yet settled
    std::vector<std::vector<uint32_t>> by_plies;
    const auto settle_at = [&](uint32_t i, int plies) {
        if (by_plies.size() <= static_cast<size_t>(plies)) by_plies.resize(static_cast<size_t>(plies) + 1);
        by_plies[static_cast<size_t>(plies)].push_back(i);
    };
    place.emplace(key, 0);
    std::vector<Key> kids;
    for (uint32_t i = 0; i < members.size(); ++i) {
        const Key q = members[i];
        const Known k = known_.at(q);
        if (k.plies >= 0) {
            settle_at(i, k.plies);
            continue;
        }
        kids.clear();
        children_of(q, kids);
        for (const Key& c : kids) {
            const int v = value_of(c);
            if (k.value == 1 ? v != -1 : v != 1) continue;  // a win's moves to draws and wins do not count
            auto [at, added] = place.emplace(c, static_cast<uint32_t>(members.size()));
            if (added) {
                members.push_back(c);
                parents.emplace_back();
                waiting.push_back(0);
            }
            parents[at->second].push_back(i);
            if (k.value == -1) ++waiting[i];
        }
    }
    std::vector<int> plies(members.size(), -1);
    for (size_t d = 0; d < by_plies.size(); ++d)
        for (size_t n = 0; n < by_plies[d].size(); ++n) {
            const uint32_t j = by_plies[d][n];
            if (plies[j] >= 0) continue;
            plies[j] = static_cast<int>(d);
            for (const uint32_t i : parents[j]) {
                if (plies[i] >= 0) continue;
                if (known_.at(members[i]).value == 1 || --waiting[i] == 0) settle_at(i, static_cast<int>(d) + 1);
            }
        }
    for (uint32_t i = 0; i < members.size(); ++i)
        if (plies[i] >= 0) known_.at(members[i]).plies = static_cast<int16_t>(std::min<int>(plies[i], MAX_PLIES));
    return plies[0];
}

Value PlainSearch::solve_result(const Position& position) {
    const int v = value_of({sets_of_board(position.board), position.side});
    return v == 0 ? DRAW : v > 0 ? WIN_NO_DISTANCE : LOSS_NO_DISTANCE;
}

Value PlainSearch::solve(const Position& position) {
    const Key key{sets_of_board(position.board), position.side};
    const int v = value_of(key);
    if (v == 0) return DRAW;
    const int plies = distance_of(key);
    if (plies < 0 || plies >= MAX_PLIES) return v > 0 ? WIN_NO_DISTANCE : LOSS_NO_DISTANCE;
    return value_of_plies(plies);
}

}  // namespace tavrin::host::egdb
