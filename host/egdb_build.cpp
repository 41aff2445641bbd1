#include "host/egdb_build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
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
    for (const Value v : values) top = std::max(top, v);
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

int material_key(const Material& m) {
    return m.white_men << 12 | m.white_kings << 8 | m.black_men << 4 | m.black_kings;
}

const Slice* SolvedSlices::find(const Material& material) const {
    const auto found = slices_.find(material_key(material));
    return found == slices_.end() ? nullptr : &found->second;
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
// slices give, and where its moves within the slice start in the list.
struct Pending {
    uint64_t index;
    Outlook outside;
    uint64_t first;  // in the list of moves within the slice
    uint32_t count;
};

// Moves within the slice kept for the passes after the first, so that they
// are looked up rather than generated again; past this many (1 GB, more
// than the largest slice of 5 pieces needs; 64 MB in a 32-bit process),
// generated.
constexpr size_t MAX_KEPT_MOVES = sizeof(void*) > 4 ? size_t{1} << 28 : size_t{1} << 24;

}  // namespace

// Pass after pass, every position not yet decided looks at its moves; what
// no pass decides is a draw.
bool solve_slice(const Material& material, const SolvedSlices& below, Slice& slice, SolveFigures& figures,
                 const int* stop) {
    const auto start = std::chrono::steady_clock::now();
    slice.material = material;
    slice.values.assign(static_cast<size_t>(slice_size(material)), DRAW);
    std::vector<Value>& values = slice.values;
    int longest = 0;
    MoveList list;
    std::vector<Pending> pending;
    std::vector<uint32_t> inside;
    bool keep = values.size() <= UINT32_MAX;
    const auto decide = [&](uint64_t index, Value v) {
        values[index] = v;
        longest = std::max(longest, plies_of(v));
    };
    for (int pass = 1;; ++pass) {
        if (stopped(stop)) return false;
        bool changed = false;
        if (pass == 1 || !keep) {
            for (uint64_t index = 0; index < values.size(); ++index) {
                if (index % 65536 == 0 && stopped(stop)) return false;
                if (values[index] != DRAW) continue;
                int side = WHITE;
                const PieceSets sets = position_at(material, index, side);
                const int count = generate_legal_moves(sets, list, side);
                Outlook all, outside;
                const uint64_t first = inside.size();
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
                        if (keep && pass == 1) inside.push_back(static_cast<uint32_t>(child));
                    } else {
                        const Value v = below.find(m)->values[index_of(m, after, other)];
                        all.add(v, false);
                        outside.add(v, false);
                    }
                }
                if (const Value v = all.decided(pass); v != DRAW) {
                    decide(index, v);
                    changed = true;
                    inside.resize(first);
                } else if (keep && pass == 1) {
                    pending.push_back({index, outside, first, static_cast<uint32_t>(inside.size() - first)});
                }
                if (inside.size() > MAX_KEPT_MOVES) {
                    keep = false;
                    pending = {};
                    inside = {};
                }
            }
        } else {
            size_t kept = 0;
            for (const Pending& p : pending) {
                Outlook all = p.outside;
                for (uint32_t k = 0; k < p.count; ++k) all.add(values[inside[p.first + k]], true);
                if (const Value v = all.decided(pass); v != DRAW) {
                    decide(p.index, v);
                    changed = true;
                } else {
                    pending[kept++] = p;
                }
            }
            pending.resize(kept);
        }
        figures.passes = pass;
        // Past the longest loss known, a pass that changes nothing is the last.
        if (!changed && pass - 1 >= std::max(longest, below.longest())) break;
    }
    slice.longest = longest;
    figures.seconds = seconds_since(start);
    return true;
}

bool build_database(const BuildOptions& options, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(path_of(options.folder), code);
    if (code) {
        error = "cannot make the folder " + options.folder + ": " + code.message();
        return false;
    }
    const std::vector<Material> order = slices_up_to(options.pieces);
    uint64_t left = 0;
    for (const Material& m : order) left += slice_size(m);
    uint64_t solved_positions = 0;
    double solving_seconds = 0;
    SolvedSlices solved;
    std::mutex lock;
    bool failed = false;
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
                BuildReport report;
                report.material = order[at];
                report.number = static_cast<int>(at + 1);
                report.slices = static_cast<int>(order.size());
                report.positions = slice_size(order[at]);
                Slice& slice = group[at - first];
                std::string problem;
                if (load_slice(options.folder, order[at], slice.values, problem)) {
                    slice.material = order[at];
                    slice.longest = longest_of(slice.values);
                    report.kept = true;
                } else {
                    std::error_code exists_code;
                    if (std::filesystem::exists(path_of(slice_path(options.folder, order[at])), exists_code))
                        report.refused = problem;
                    if (!solve_slice(order[at], solved, slice, report.figures, options.stop)) return;
                    if (!write_slice(options.folder, order[at], slice.values, problem)) {
                        const std::lock_guard<std::mutex> guard(lock);
                        failed = true;
                        error = problem;
                        return;
                    }
                }
                count_results(slice.values, report);
                std::error_code size_code;
                report.file_bytes =
                    std::filesystem::file_size(path_of(slice_path(options.folder, order[at])), size_code);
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
        for (Slice& slice : group) solved.add(std::move(slice));
        first = end;
    }
    return true;
}

}  // namespace tavrin::host::egdb
