#include "host/egdb_build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <bit>
#include <climits>
#include <map>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "board/legal_moves.h"
#include "host/egdb_file.h"
#include "host/text_file.h"

namespace tavrin::host::egdb {
namespace {

bool stopped(const int* stop) { return stop != nullptr && std::atomic_ref<const int>(*stop).load() != 0; }

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int longest_of(const std::vector<Value>& values) {
    Value top = DRAW;
    for (const Value v : values)
        if (has_distance(v)) top = std::max(top, v);
    return top == DRAW ? 0 : plies_of(top);
}

void count_results(const std::vector<Value>& values, BuildReport& report) {
    for (const Value v : values) {
        if (v == DRAW) ++report.draws;
        else if (is_win(v)) ++report.wins;
        else ++report.losses;
    }
}

}  // namespace

const Slice* SolvedSlices::find(const Material& material) const {
    const auto found = slices_.find(material_key(stored_material(material) ? material : mirror_material(material)));
    return found == slices_.end() ? nullptr : &found->second;
}

Value SolvedSlices::value_of(const PieceSets& sets, int side) const {
    const Material m = material_of(sets);
    if (stored_material(m)) return slices_.at(material_key(m)).values[index_of(m, sets, side)];
    const Material twin = mirror_material(m);
    return slices_.at(material_key(twin)).values[index_of(twin, mirror_sets(sets), opponent(side))];
}

void give_pseudo_distances(std::vector<Value>& values) {
    for (Value& v : values) {
        if (v == WIN_NO_DISTANCE) v = value_of_plies(1);
        else if (v == LOSS_NO_DISTANCE) v = value_of_plies(2);
    }
}

void SolvedSlices::add(Slice slice) {
    longest_ = std::max(longest_, slice.longest);
    const int key = material_key(slice.material);
    slices_[key] = std::move(slice);
}

namespace {

// What a position's moves lead to, gathered over its moves.
struct Outlook {
    int shortest_loss = INT_MAX, longest_win = -1;
    bool undecided = false, draw = false;

    void add(Value v, bool same_slice) {
        if (v == DRAW) (same_slice ? undecided : draw) = true;
        else if (is_loss(v)) shortest_loss = std::min(shortest_loss, plies_of(v));
        else longest_win = std::max(longest_win, plies_of(v));
    }
    // In pass n a win is decided once a move leads to a loss within n - 1
    // plies: a position lost within n - 1 plies is decided by then, so a move
    // still undecided cannot win sooner. With every move decided the value
    // follows at once.
    Value decided(int pass) const {
        if (shortest_loss != INT_MAX && (shortest_loss <= pass - 1 || !undecided))
            return value_of_plies(shortest_loss + 1);
        if (shortest_loss == INT_MAX && !undecided && !draw) return value_of_plies(longest_win + 1);
        return DRAW;
    }
};

// A position the first pass left undecided: what its moves into other
// slices give, and where its moves within the slice start in the list. Kept
// small, for the largest slices hold hundreds of millions.
struct Pending {
    uint32_t index;
    uint32_t first;  // in the list of moves within the slice
    int16_t shortest_loss, longest_win;
    uint8_t count;
    bool draw;

    Outlook outside() const {
        Outlook o;
        o.shortest_loss = shortest_loss < 0 ? INT_MAX : shortest_loss;
        o.longest_win = longest_win;
        o.draw = draw;
        return o;
    }
};

// Moves within the slice kept for the passes after the first, so that they
// are looked up rather than generated again: 1 GB unless said otherwise
// (64 MB in a 32-bit process), generated past that. A build shares 3 GB
// among the slices it solves side by side.
constexpr size_t DEFAULT_KEPT_BYTES = sizeof(void*) > 4 ? size_t{1} << 30 : size_t{1} << 26;
constexpr size_t BUILD_KEPT_BYTES = sizeof(void*) > 4 ? size_t{3} << 30 : size_t{1} << 26;

size_t kept_bytes_of(const BuildOptions& options) {
    if (options.kept_bytes != 0) return options.kept_bytes;
    return std::min(DEFAULT_KEPT_BYTES, BUILD_KEPT_BYTES / static_cast<size_t>(std::max(1, options.jobs)));
}

}  // namespace

// Calls `visit` with every position of the slice from which a move that
// neither captures nor crowns may lead to `sets`, `side` to move: the
// mover's kings stepped back along each free diagonal, its men one square
// back. Some of them may have no such move (a capture was due): visiting
// too many costs only time.
template <class Visit>
void for_each_predecessor(const PieceSets& sets, int side, Visit&& visit) {
    const int mover = opponent(side);
    const uint32_t own = side_pieces(sets, mover), occupied = sets.white | sets.black;
    for (uint32_t left = own; left != 0; left &= left - 1) {
        const uint32_t from = left & (0u - left);
        const int cell = PLAYABLE[std::countr_zero(from)];
        const bool king = (sets.kings & from) != 0;
        // White men move towards the lower cells, Black men towards the higher.
        static constexpr int DIRECTIONS[4] = {4, 5, -4, -5};
        for (const int direction : DIRECTIONS) {
            if (!king && (mover == WHITE) != (direction > 0)) continue;
            for (int at = cell + direction; is_playable_cell(at); at += direction) {
                const uint32_t to = 1u << playable_index(at);
                if ((occupied & to) != 0) break;
                PieceSets before = sets;
                (mover == WHITE ? before.white : before.black) ^= from | to;
                if (king) before.kings ^= from | to;
                visit(before, mover);
                if (!king) break;
            }
        }
    }
}

// Pass after pass, every position not yet decided looks at its moves; what
// no pass decides is a draw. After the first pass, the moves within the
// slice are looked up from those kept, or, past the memory allowed for
// them, generated again for the positions that may have changed: those a
// move leads from into a position decided in the pass before, and those
// whose shortest loss found becomes short enough to decide them.
bool solve_slice(const Material& material, const SolvedSlices& below, Slice& slice, SolveFigures& figures,
                 const int* stop, size_t kept_bytes) {
    const auto start = std::chrono::steady_clock::now();
    if (kept_bytes == 0) kept_bytes = DEFAULT_KEPT_BYTES;
    slice.material = material;
    slice.values.assign(static_cast<size_t>(slice_size(material)), DRAW);
    slice.captures.assign(slice.values.size(), false);
    std::vector<Value>& values = slice.values;
    int longest = 0, outside_longest = 0;  // the longest distance within the slice, and of its exits
    MoveList list;
    std::vector<Pending> pending;
    std::vector<uint32_t> inside;
    bool keep = values.size() <= UINT32_MAX;
    // Without the moves kept: the positions to look at in the next pass, and
    // for a pass to come those whose shortest loss decides them then.
    bool tracked = false, tracking = false;
    std::vector<uint64_t> marked, marked_next;
    std::map<int, std::vector<uint32_t>> wakes;
    const auto kept_too_much = [&] {
        return inside.size() >= UINT32_MAX ||
               inside.size() * sizeof(uint32_t) + pending.size() * sizeof(Pending) > kept_bytes;
    };
    const auto decide = [&](uint64_t index, Value v) {
        values[index] = v;
        longest = std::max(longest, plies_of(v));
    };
    // Looks at a position not yet decided; true when it is decided.
    const auto look = [&](uint64_t index, int pass, bool first_pass) {
        int side = WHITE;
        const PieceSets sets = position_at(material, index, side);
        const int count = generate_legal_moves(sets, list, side);
        if (first_pass && count > 0 && capture_count(list[0]) > 0) slice.captures[index] = true;
        Outlook all, outside;
        const uint64_t first = inside.size();
        const bool keeping = keep && first_pass;
        for (int i = 0; i < count; ++i) {
            const PieceSets after = sets_after_move(sets, list[i]);
            const int other = opponent(side);
            if (side_pieces(after, other) == 0) {  // no pieces left: lost
                all.add(value_of_plies(0), false);
                outside.add(value_of_plies(0), false);
                continue;
            }
            const Material m = material_of(after);
            if (m == material) {
                const uint64_t child = index_of(m, after, other);
                all.add(values[child], true);
                if (keeping) inside.push_back(static_cast<uint32_t>(child));
            } else {
                const Value v = below.value_of(after, other);
                if (v != DRAW) outside_longest = std::max(outside_longest, plies_of(v));
                all.add(v, false);
                outside.add(v, false);
            }
        }
        if (const Value v = all.decided(pass); v != DRAW) {
            decide(index, v);
            inside.resize(first);
            if (tracking)
                for_each_predecessor(sets, side, [&](const PieceSets& before, int mover) {
                    const uint64_t at = index_of(material, before, mover);
                    marked_next[at / 64] |= uint64_t{1} << (at % 64);
                });
            return true;
        }
        if (keeping) {
            pending.push_back({static_cast<uint32_t>(index), static_cast<uint32_t>(first),
                               static_cast<int16_t>(outside.shortest_loss == INT_MAX ? -1 : outside.shortest_loss),
                               static_cast<int16_t>(outside.longest_win), static_cast<uint8_t>(inside.size() - first),
                               outside.draw});
        }
        if (tracking && all.shortest_loss != INT_MAX)
            wakes[all.shortest_loss + 1].push_back(static_cast<uint32_t>(index));
        return false;
    };
    for (int pass = 1;; ++pass) {
        if (stopped(stop)) return false;
        bool changed = false;
        if (!keep) {
            // Marks gathered over a whole pass let the next look at them alone.
            tracking = true;
            marked_next.assign((values.size() + 63) / 64, 0);
        }
        if (pass == 1 || (!keep && !tracked)) {
            for (uint64_t index = 0; index < values.size(); ++index) {
                if (index % 65536 == 0 && stopped(stop)) return false;
                if (values[index] != DRAW) continue;
                if (look(index, pass, pass == 1)) changed = true;
                if (keep && kept_too_much()) {
                    keep = false;
                    pending = {};
                    inside = {};
                }
            }
        } else if (keep) {
            size_t kept = 0;
            for (const Pending& p : pending) {
                Outlook all = p.outside();
                for (uint32_t k = 0; k < p.count; ++k) all.add(values[inside[p.first + k]], true);
                if (const Value v = all.decided(pass); v != DRAW) {
                    decide(p.index, v);
                    changed = true;
                } else {
                    pending[kept++] = p;
                }
            }
            pending.resize(kept);
        } else {
            if (const auto due = wakes.find(pass); due != wakes.end()) {
                for (const uint32_t index : due->second) marked[index / 64] |= uint64_t{1} << (index % 64);
                wakes.erase(due);
            }
            for (size_t word = 0; word < marked.size(); ++word) {
                if (word % 1024 == 0 && stopped(stop)) return false;
                for (uint64_t bits = marked[word]; bits != 0; bits &= bits - 1) {
                    const uint64_t index = word * 64 + static_cast<uint64_t>(std::countr_zero(bits));
                    if (values[index] == DRAW && look(index, pass, false)) changed = true;
                }
            }
        }
        figures.passes = pass;
        if (tracking) {
            marked.swap(marked_next);
            const bool any = std::any_of(marked.begin(), marked.end(), [](uint64_t w) { return w != 0; });
            tracked = true;
            // Nothing marked and no shortest loss to come: nothing can change.
            if (!any && (wakes.empty() || wakes.rbegin()->first <= pass)) break;
            continue;
        }
        // Past the longest loss known, within the slice and among its exits,
        // a pass that changes nothing is the last.
        if (!changed && pass - 1 >= std::max(longest, outside_longest)) break;
    }
    slice.longest = longest;
    figures.seconds = seconds_since(start);
    return true;
}

namespace {

// The memory a build holds at most, besides the moves kept: the values of
// every slice of fewer pieces, and of the top piece count those of two
// groups, the one solved and the one its crownings lead into.
uint64_t values_bytes(int pieces) {
    uint64_t fewer = 0, top = 0, previous = 0, group = 0;
    int men = -1;
    for (const Material& m : slices_up_to(pieces)) {
        if (!stored_material(m)) continue;
        if (m.pieces() < pieces) {
            fewer += slice_size(m);
            continue;
        }
        if (m.men() != men) {
            previous = group;
            group = 0;
            men = m.men();
        }
        group += slice_size(m);
        top = std::max(top, previous + group);
    }
    return (fewer + top) * sizeof(Value);
}

}  // namespace

uint64_t build_memory(int pieces, int jobs) {
    // The list of moves kept may double its room as it grows.
    BuildOptions options;
    options.jobs = jobs;
    return values_bytes(pieces) + static_cast<uint64_t>(std::max(1, jobs)) * kept_bytes_of(options) * 3 / 2;
}

bool build_database(const BuildOptions& options, std::string& error) {
    if constexpr (sizeof(void*) == 4) {
        if (values_bytes(options.pieces) > (uint64_t{1} << 30)) {
            error = "the slices of " + std::to_string(options.pieces) + " pieces need " +
                    std::to_string(values_bytes(options.pieces) >> 20) +
                    " MB of memory at once, more than a 32-bit process has: build them with the 64-bit tavrin";
            return false;
        }
    }
    std::error_code code;
    std::filesystem::create_directories(path_of(options.folder), code);
    if (code) {
        error = "cannot make the folder " + options.folder + ": " + code.message();
        return false;
    }
    std::vector<Material> order;
    for (const Material& m : slices_up_to(options.pieces))
        if (stored_material(m)) order.push_back(m);
    uint64_t left = 0;
    for (const Material& m : order) left += slice_size(m);
    uint64_t solved_positions = 0;
    double solving_seconds = 0;
    SolvedSlices solved;
    std::mutex lock;
    bool failed = false;
    const LowerValue lower = [&](const PieceSets& sets, int side, Value& v) {
        if (solved.find(material_of(sets)) == nullptr) return false;
        v = solved.value_of(sets, side);
        return true;
    };
    for (size_t first = 0; first < order.size();) {
        // A group of slices with as many pieces and men leads only into
        // earlier groups: its slices are solved side by side.
        size_t end = first;
        while (end < order.size() && order[end].pieces() == order[first].pieces() &&
               order[end].men() == order[first].men())
            ++end;
        std::vector<Slice> group(end - first);
        std::atomic<size_t> next{first};
        auto work = [&] {
            for (size_t at; (at = next.fetch_add(1)) < end;) {
                const Material& material = order[at];
                const bool results_only = material.pieces() > options.distance_pieces;
                BuildReport report;
                report.material = material;
                report.number = static_cast<int>(at + 1);
                report.slices = static_cast<int>(order.size());
                report.positions = slice_size(material);
                Slice& slice = group[at - first];
                std::string problem;
                if (load_slice(options.folder, material, slice.values, lower, problem)) {
                    slice.material = material;
                    give_pseudo_distances(slice.values);
                    slice.longest = longest_of(slice.values);
                    report.kept = true;
                } else {
                    std::error_code exists_code;
                    if (std::filesystem::exists(path_of(slice_path(options.folder, material)), exists_code))
                        report.refused = problem;
                    if (!solve_slice(material, solved, slice, report.figures, options.stop, kept_bytes_of(options)))
                        return;
                    if (!write_slice(options.folder, material, slice.values, slice.captures, results_only, problem)) {
                        const std::lock_guard<std::mutex> guard(lock);
                        failed = true;
                        error = problem;
                        return;
                    }
                    slice.captures = {};
                }
                count_results(slice.values, report);
                std::error_code size_code;
                report.file_bytes =
                    std::filesystem::file_size(path_of(slice_path(options.folder, material)), size_code);
                const std::lock_guard<std::mutex> guard(lock);
                left -= report.positions;
                if (!report.kept) {
                    solved_positions += report.positions;
                    solving_seconds += report.figures.seconds;
                }
                if (solving_seconds > 0)
                    report.eta_seconds = static_cast<double>(left) * solving_seconds /
                                         static_cast<double>(solved_positions) / options.jobs;
                if (options.on_slice) options.on_slice(report);
            }
        };
        std::vector<std::thread> threads;
        const size_t workers = std::min<size_t>(static_cast<size_t>(std::max(1, options.jobs)), end - first);
        for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
        work();
        for (std::thread& thread : threads) thread.join();
        if (failed) return false;
        if (stopped(options.stop)) {
            error = "stopped: the slices finished are kept";
            return false;
        }
        // Of the most pieces, the next group leads only into this one (by
        // crownings): those before it are needed no more.
        if (order[first].pieces() == options.pieces)
            for (size_t k = 0; k < first; ++k)
                if (order[k].pieces() == options.pieces && order[k].men() < order[first].men()) solved.drop(order[k]);
        for (Slice& slice : group) solved.add(std::move(slice));
        first = end;
    }
    return true;
}

}  // namespace tavrin::host::egdb
