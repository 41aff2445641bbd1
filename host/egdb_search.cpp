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
// has a move to a position lost in d - 1, and no move to one lost sooner; a
// loss in d has only moves to wins, the longest in d - 1. A search bounded
// by a number of plies decides these without repetitions (the bound falls
// by one each ply), and it is run with larger bounds until it succeeds,
// which the value found guarantees; a bound that failed is kept as a lower
// bound of the position's distance.

namespace tavrin::host::egdb {
namespace {

constexpr int FAR = INT_MAX;  // no repetition met
constexpr int16_t MAX_PLIES = INT16_MAX - 1;

Position position_of(const PieceSets& sets, int side) {
    Position position{empty_board(), side};
    for (int bit = 0; bit < PLAYABLE_CELLS; ++bit) {
        const uint32_t b = 1u << bit;
        const int colour = (sets.white & b) != 0 ? WHITE : (sets.black & b) != 0 ? BLACK : 0;
        if (colour != 0) position.board[PLAYABLE[bit]] = colour | ((sets.kings & b) != 0 ? KING : MAN);
    }
    return position;
}

}  // namespace

size_t PlainSearch::KeyHash::operator()(const Key& k) const {
    uint64_t h = (k.sets.white | static_cast<uint64_t>(k.sets.black) << 32) * 0x9e3779b97f4a7c15ull;
    h ^= (k.sets.kings + (static_cast<uint64_t>(k.side) << 32)) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
    h *= 0x94d049bb133111ebull;
    return static_cast<size_t>(h ^ (h >> 29));
}

void PlainSearch::children_of(const Key& key, std::vector<Key>& out) {
    const Position position = position_of(key.sets, key.side);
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
        known_[key] = {-1, 0, 0};
        return -1;
    }
    for (size_t i = first; i < children_.size(); ++i) {
        const auto found = known_.find(children_[i]);
        if (found != known_.end() && found->second.value == -1) {
            children_.resize(first);
            known_[key] = {1, -1, 0};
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
    for (uint32_t i = 0; i < n; ++i) known_[members[i]] = {value[i], -1, 0};
}

int PlainSearch::value_of(const Key& key) {
    if (const auto found = known_.find(key); found != known_.end()) return found->second.value;
    line_.clear();
    children_.clear();
    component_.clear();
    open_.clear();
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
            known_[done.key] = {static_cast<int8_t>(done.won != 0 ? 1 : -1), -1, 0};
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

int PlainSearch::distance_within(const Key& key, int value, int limit) {
    {
        const Known& k = known_[key];
        if (k.plies >= 0) return k.plies <= limit ? k.plies : -1;
        if (k.above > limit) return -1;
    }
    ++nodes_;
    std::vector<Key> kids;
    children_of(key, kids);
    const auto lowest = [&](const Key& c) {
        const Known& k = known_[c];
        return k.plies >= 0 ? k.plies : k.above;
    };
    int found = -1;
    if (value == 1) {
        // The shortest way to a position lost for the side to move there.
        std::vector<Key> losses;
        for (const Key& c : kids)
            if (value_of(c) == -1) losses.push_back(c);
        std::sort(losses.begin(), losses.end(), [&](const Key& a, const Key& b) { return lowest(a) < lowest(b); });
        for (const Key& c : losses) {
            const int bound = found < 0 ? limit - 1 : found - 2;
            if (bound < 0) break;
            if (const int r = distance_within(c, -1, bound); r >= 0) found = r + 1;
        }
    } else {
        // Every move leads to a win; the longest decides. The one likeliest
        // to exceed the bound first.
        for (const Key& c : kids)
            if (value_of(c) != 1) return -1;  // not a loss after all: cannot happen
        std::sort(kids.begin(), kids.end(), [&](const Key& a, const Key& b) { return lowest(a) > lowest(b); });
        found = 0;
        for (const Key& c : kids) {
            const int r = distance_within(c, 1, limit - 1);
            if (r < 0) {
                found = -1;
                break;
            }
            found = std::max(found, r + 1);
        }
        if (kids.empty()) found = 0;
    }
    Known& k = known_[key];
    if (found >= 0) k.plies = static_cast<int16_t>(found);
    else k.above = static_cast<int16_t>(std::min(limit + 1, static_cast<int>(MAX_PLIES)));
    return found;
}

Value PlainSearch::solve_result(const Position& position) {
    const int v = value_of({sets_of_board(position.board), position.side});
    return v == 0 ? DRAW : v > 0 ? WIN_NO_DISTANCE : LOSS_NO_DISTANCE;
}

Value PlainSearch::solve(const Position& position) {
    const Key key{sets_of_board(position.board), position.side};
    const int v = value_of(key);
    if (v == 0) return DRAW;
    for (int limit = std::max<int>(known_[key].above, 1);; limit = std::min(2 * limit + 1, int{MAX_PLIES} - 1)) {
        if (const int r = distance_within(key, v, limit); r >= 0) return value_of_plies(r);
        if (limit >= MAX_PLIES - 1) return v > 0 ? WIN_NO_DISTANCE : LOSS_NO_DISTANCE;
    }
}

}  // namespace tavrin::host::egdb
