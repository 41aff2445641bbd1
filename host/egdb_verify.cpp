#include "host/egdb_verify.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>

#include "board/legal_moves.h"
#include "host/egdb_build.h"
#include "host/egdb_file.h"
#include "host/game.h"
#include "host/text_file.h"

namespace tavrin::host::egdb {
namespace {

bool stopped(const int* stop) { return stop != nullptr && std::atomic_ref<const int>(*stop).load() != 0; }

Position position_of(const PieceSets& sets, int side) {
    Position position{empty_board(), side};
    for (int bit = 0; bit < PLAYABLE_CELLS; ++bit) {
        const uint32_t b = 1u << bit;
        const int colour = (sets.white & b) != 0 ? WHITE : (sets.black & b) != 0 ? BLACK : 0;
        if (colour != 0) position.board[PLAYABLE[bit]] = colour | ((sets.kings & b) != 0 ? KING : MAN);
    }
    return position;
}

std::string value_text(Value v) {
    if (v == DRAW) return "draw";
    if (!has_distance(v)) return is_win(v) ? "win" : "loss";
    return std::string(is_win(v) ? "win" : "loss") + " in " + std::to_string(plies_of(v));
}

struct Loaded {
    Material material;
    std::vector<Value> values;
    int longest = 0;
};

}  // namespace

size_t PlainSearch::KeyHash::operator()(const PieceSets& s) const {
    uint64_t h = s.white * 0x9e3779b97f4a7c15ull;
    h ^= (s.black + 0x632be59bd9b4e019ull) * 0xbf58476d1ce4e5b9ull;
    h ^= (s.kings + 0x94d049bb133111ebull) * 0x94d049bb133111ebull;
    return static_cast<size_t>(h ^ (h >> 29));
}

Value PlainSearch::solve(const Position& position, int depth) {
    const PieceSets key = sets_of_board(position.board);
    Known& known = known_[position.side == WHITE ? 0 : 1][key];
    if (known.exact != DRAW) return plies_of(known.exact) <= depth ? known.exact : DRAW;
    if (known.undecided_to >= depth) return DRAW;
    MoveList list;
    const int count = legal_moves(position, list);
    if (count == 0 || count_pieces(position.board, position.side) == 0) {
        known.exact = value_of_plies(0);
        return known.exact;
    }
    if (depth == 0) {
        known.undecided_to = 0;
        return DRAW;
    }
    int shortest_loss = -1, longest_win = -1;
    bool all_wins = true;
    for (int i = 0; i < count; ++i) {
        const Position next = play_move(position, list[i]);
        const Value v = count_pieces(next.board, next.side) == 0 ? value_of_plies(0) : solve(next, depth - 1);
        if (is_loss(v)) {
            if (shortest_loss < 0 || plies_of(v) < shortest_loss) shortest_loss = plies_of(v);
        } else if (is_win(v)) {
            longest_win = std::max(longest_win, plies_of(v));
        } else {
            all_wins = false;
        }
    }
    // The map may have grown meanwhile: find the entry again.
    Known& entry = known_[position.side == WHITE ? 0 : 1][key];
    if (shortest_loss >= 0) entry.exact = value_of_plies(shortest_loss + 1);
    else if (all_wins) entry.exact = value_of_plies(longest_win + 1);
    else entry.undecided_to = depth;
    return entry.exact;
}

bool verify_database(const VerifyOptions& options, VerifyFigures& figures, std::string& error) {
    std::map<int, Loaded> loaded;
    const auto say = [&](const std::string& line) {
        if (options.on_line) options.on_line(line);
    };
    // A slice's mirror is stored in its place and looked up through it.
    const auto value_in = [&](const PieceSets& sets, int side, Value& v) {
        Material m = material_of(sets);
        PieceSets at = sets;
        if (!stored_material(m)) {
            m = mirror_material(m);
            at = mirror_sets(sets);
            side = opponent(side);
        }
        const auto found = loaded.find(material_key(m));
        if (found == loaded.end()) return false;
        v = found->second.values[index_of(m, at, side)];
        return true;
    };
    const LowerValue lower = [&](const PieceSets& sets, int side, Value& v) {
        if (side_pieces(sets, side) == 0) {
            v = value_of_plies(0);
            return true;
        }
        return value_in(sets, side, v);
    };
    std::vector<Material> order;
    for (int pieces = 2; pieces <= 2 * PIECES_PER_SIDE; ++pieces) {
        bool any = false;
        for (const Material& m : slices_up_to(pieces)) {
            if (m.pieces() != pieces || !stored_material(m)) continue;
            Loaded slice{m, {}, 0};
            std::string problem;
            if (!load_slice(options.folder, m, slice.values, lower, problem)) {
                if (std::filesystem::exists(path_of(slice_path(options.folder, m)))) {
                    ++figures.faults;
                    say(slice_name(m) + ": " + problem);
                }
                continue;
            }
            any = true;
            for (const Value v : slice.values)
                if (v != DRAW && has_distance(v)) slice.longest = std::max(slice.longest, plies_of(v));
            order.push_back(m);
            loaded[material_key(m)] = std::move(slice);
        }
        if (!any) break;
    }
    if (order.empty()) {
        error = "no slice of the database in " + options.folder;
        return false;
    }
    const auto value_after = [&](const Position& next, bool& missing) -> Value {
        Value v = DRAW;
        if (!lower(sets_of_board(next.board), next.side, v)) missing = true;
        return v;
    };
    PlainSearch search;
    std::mt19937_64 random(options.seed);
    int longest = 0;
    for (const Material& m : order) {
        if (stopped(options.stop)) {
            error = "stopped";
            return false;
        }
        const Loaded& slice = loaded[material_key(m)];
        longest = std::max(longest, slice.longest);
        uint64_t faults = 0;
        const auto fault = [&](uint64_t index, const Position& position, const std::string& what) {
            if (++faults <= 10) say(slice_name(m) + " " + std::to_string(index) + " " + to_fen(position) + ": " + what);
        };
        MoveList list;
        for (uint64_t index = 0; index < slice.values.size(); ++index) {
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            const Position position = position_of(sets, side);
            if (index_of(m, sets_of_board(position.board), side) != index) fault(index, position, "numbered apart");
            const Value v = slice.values[index];
            const int count = legal_moves(position, list);
            bool missing = false, draw_after = false, any_loss = false, without_distance = !has_distance(v);
            int shortest_loss = -1, longest_win = -1;
            for (int i = 0; i < count; ++i) {
                const Value after = value_after(play_move(position, list[i]), missing);
                if (!has_distance(after)) without_distance = true;
                if (is_loss(after)) any_loss = true;
                if (!has_distance(after)) {
                } else if (is_loss(after)) {
                    if (shortest_loss < 0 || plies_of(after) < shortest_loss) shortest_loss = plies_of(after);
                } else if (is_win(after)) {
                    longest_win = std::max(longest_win, plies_of(after));
                } else {
                    draw_after = true;
                }
            }
            if (missing) {
                fault(index, position, "a move leads into a slice not in the folder");
                continue;
            }
            // Where a distance is not kept, the result alone: a win has a move
            // to a loss, a loss only moves to wins.
            bool sound = false;
            if (v == DRAW) sound = draw_after && !any_loss;
            else if (without_distance) sound = is_win(v) ? any_loss : !any_loss && !draw_after;
            else if (is_win(v)) sound = shortest_loss == plies_of(v) - 1;
            else sound = shortest_loss < 0 && !draw_after && longest_win == plies_of(v) - 1;
            if (!sound) fault(index, position, value_text(v) + " does not follow from its moves");
        }
        // The plain search: to the longest distance known and beyond on the
        // smallest slices, where a draw is a position undecided that deep.
        const bool whole = m.pieces() <= options.search_pieces;
        const int depth = whole ? longest + 2 : std::min(options.sample_depth, longest + 2);
        const uint64_t searched = whole ? slice.values.size() : std::min<uint64_t>(options.sample, slice.values.size());
        for (uint64_t k = 0; k < searched; ++k) {
            const uint64_t index = whole ? k : random() % slice.values.size();
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            const Position position = position_of(sets, side);
            const Value v = slice.values[index];
            const Value expected = v != DRAW && has_distance(v) && plies_of(v) <= depth ? v : DRAW;
            const Value found = search.solve(position, depth);
            // Without a distance, a result found within the depth must be the one kept.
            if (!has_distance(v) ? found != DRAW && is_win(found) != is_win(v) : found != expected)
                fault(index, position,
                      "the database says " + value_text(v) + ", a search to " + std::to_string(depth) + " plies " +
                          value_text(found));
        }
        figures.slices += 1;
        figures.positions += slice.values.size();
        figures.searched += searched;
        figures.faults += faults;
        say(slice_name(m) + ": " + std::to_string(slice.values.size()) + " positions checked by their moves, " +
            std::to_string(searched) + " searched to " + std::to_string(depth) + " plies, " + std::to_string(faults) +
            (faults == 1 ? " fault" : " faults"));
    }
    return true;
}

}  // namespace tavrin::host::egdb
