/*
 * Loads the slices of the database found in a folder, from the fewest pieces up, and tests their
 * values in two independent ways: against the values its moves lead to, and against a fresh search
 * to the end. The work is cut into jobs, which threads draw from a shared counter. The loaded
 * values, the order of slices and the lists of positions to search are complete before a thread
 * starts and are only read from then on, so they need no lock. Counts and output are shared, and
 * are touched under one mutex as jobs finish.
 */
#include "host/egdb_verify.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "board/legal_moves.h"
#include "host/egdb_build.h"
#include "host/egdb_file.h"
#include "host/egdb_search.h"
#include "host/game.h"
#include "host/text_file.h"

namespace tavrin::host::egdb {
namespace {

// The flag is a plain int that may change while the threads run, hence the atomic read. A null
// pointer means the check cannot be stopped.
bool stopped(const int* stop) { return stop != nullptr && std::atomic_ref<const int>(*stop).load() != 0; }

std::string value_text(Value v) {
    if (v == DRAW) return "draw";
    const std::string result = is_win(v) ? "win" : "loss";
    return has_distance(v) ? result + " in " + std::to_string(plies_of(v)) : result;
}

// Reduces a value to its sign, so that a win in 7 and a win without distance compare as equal.
int result_of(Value v) { return v == DRAW ? 0 : is_win(v) ? 1 : -1; }

// Positions a job takes at once: checked by their moves, searched.
constexpr uint64_t MOVES_CHUNK = uint64_t{1} << 18;
// Far smaller than the chunk of the other check, as searching a position to the end costs much
// more than looking at its moves once.
constexpr uint64_t SEARCH_CHUNK = uint64_t{1} << 12;
// Applied twice: a job keeps at most this many lines, and `tell` prints at most this many over all
// the jobs of one check of a slice.
constexpr size_t FAULT_LINES = 10;  // told of each slice by each check
// The plain search forgets what it knows past this many positions (each
// job its own), which bounds the memory of a sample of the largest slices.
constexpr size_t SEARCH_MEMORY = size_t{1} << 23;

// A share of a slice's work, and what it found.
struct Job {
    size_t slice;
    // Which check the job runs; also the index of that check's line count in `tell`.
    bool search;
    uint64_t begin, end;  // positions, or places in the slice's list of positions searched
    // Counts every fault, also those past the limit on `lines`.
    uint64_t faults = 0;
    std::vector<std::string> lines;
};

struct Loaded {
    Material material;
    std::vector<Value> values;
};

}  // namespace

// Returns true even when faults were found, so the caller has to read `figures`. They are added
// to, not reset; after a stop they hold the slices told until then.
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
            // Mirroring swaps the colours, so the side to move swaps with them and the value still
            // speaks for the same player.
            side = opponent(side);
        }
        const auto found = loaded.find(material_key(m));
        if (found == loaded.end()) return false;
        v = found->second.values[index_of(m, at, side)];
        return true;
    };
    // Serves both the loading of later slices and the look-up after a move. A side without pieces
    // has lost in 0 plies, which is answered here without a slice.
    const LowerValue lower = [&](const PieceSets& sets, int side, Value& v) {
        if (side_pieces(sets, side) == 0) {
            v = value_of_plies(0);
            return true;
        }
        return value_in(sets, side, v);
    };
    std::vector<Material> order;
    // `lower` can answer only from slices already loaded, and a capture leads to fewer pieces, so
    // the small slices must come first.
    for (int pieces = 2; pieces <= 2 * PIECES_PER_SIDE; ++pieces) {
        bool any = false;
        for (const Material& m : slices_up_to(pieces)) {
            if (m.pieces() != pieces || !stored_material(m)) continue;
            Loaded slice{m, {}};
            std::string problem;
            if (!load_slice(options.folder, m, slice.values, lower, problem)) {
                // A file that is there but does not load is a fault. One that is absent is passed
                // over; moves leading into it are reported later, by the check of the slice they
                // start from.
                if (std::filesystem::exists(path_of(slice_path(options.folder, m)))) {
                    ++figures.faults;
                    say(slice_name(m) + ": " + problem);
                }
                continue;
            }
            any = true;
            order.push_back(m);
            loaded[material_key(m)] = std::move(slice);
        }
        // A piece count without any loaded slice ends the loading; larger counts are not tried.
        if (!any) break;
    }
    if (order.empty()) {
        error = "no slice of the database in " + options.folder;
        return false;
    }
    // `missing` is set but never cleared here, so one flag gathers the outcome over all moves of a
    // position. The draw returned with it is a filler that must not be judged.
    const auto value_after = [&](const Position& next, bool& missing) -> Value {
        Value v = DRAW;
        if (!lower(sets_of_board(next.board), next.side, v)) missing = true;
        return v;
    };
    // The positions searched of each slice: all of the small ones, a sample
    // of the others drawn from a seed of the slice's own, so that the jobs
    // may take the slices in any order.
    std::vector<std::vector<uint64_t>> searched(order.size());
    // Filled slice by slice, so the jobs of a slice lie side by side. `first_job` and `tell`
    // depend on that.
    std::vector<Job> jobs;
    for (size_t s = 0; s < order.size(); ++s) {
        const Material& m = order[s];
        const uint64_t size = loaded.at(material_key(m)).values.size();
        // A slice of 600000 positions gives three jobs here: 0 to 262144, on to 524288, then the
        // remaining 75712.
        for (uint64_t begin = 0; begin < size; begin += MOVES_CHUNK)
            jobs.push_back({s, false, begin, std::min(size, begin + MOVES_CHUNK), 0, {}});
        if (m.pieces() <= options.search_pieces) {
            searched[s].resize(size);
            for (uint64_t i = 0; i < size; ++i) searched[s][i] = i;
        } else {
            std::mt19937_64 random(options.seed * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(material_key(m)));
            const uint64_t count = std::min(options.sample, size);
            // Drawn with replacement: a position may come up twice, and is then searched and
            // counted twice.
            for (uint64_t k = 0; k < count; ++k) searched[s].push_back(random() % size);
        }
        for (uint64_t begin = 0; begin < searched[s].size(); begin += SEARCH_CHUNK)
            jobs.push_back({s, true, begin, std::min<uint64_t>(searched[s].size(), begin + SEARCH_CHUNK), 0, {}});
    }

    const auto check_by_moves = [&](Job& job) {
        const Material& m = order[job.slice];
        const Loaded& slice = loaded.at(material_key(m));
        MoveList list;
        for (uint64_t index = job.begin; index < job.end; ++index) {
            // Jobs start at multiples of the chunk, so a full one looks at the flag four times,
            // the first before any work.
            if (index % 65536 == 0 && stopped(options.stop)) return;
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            const Position position = position_of_sets(sets, side);
            const auto fault = [&](const std::string& what) {
                if (++job.faults <= FAULT_LINES)
                    job.lines.push_back(slice_name(m) + " " + std::to_string(index) + " " + to_fen(position) + ": " +
                                        what);
            };
            // Index to position and back must return the same number, or the value read below
            // would belong to another position.
            if (index_of(m, sets_of_board(position.board), side) != index) fault("numbered apart");
            const Value v = slice.values[index];
            const int count = legal_moves(position, list);
            bool missing = false, draw_after = false, loss_after = false;
            // Stays true only while the position and all its moves have distances; one value
            // without makes the comparison fall back to results.
            bool distances = has_distance(v);
            int shortest_loss = -1, longest_win = -1;
            for (int i = 0; i < count; ++i) {
                const Value after = value_after(play_move(position, list[i]), missing);
                distances = distances && has_distance(after);
                // `after` is the opponent's value: a loss there is a win for the side moving here.
                if (is_loss(after)) {
                    loss_after = true;
                    if (shortest_loss < 0 || plies_of(after) < shortest_loss) shortest_loss = plies_of(after);
                } else if (is_win(after)) {
                    longest_win = std::max(longest_win, plies_of(after));
                } else {
                    draw_after = true;
                }
            }
            // With a value unknown the flags below are incomplete, so no verdict is given on the
            // stored value.
            if (missing) {
                fault("a move leads into a slice not in the folder");
                continue;
            }
            // Where a value on either side of a move has no distance, the
            // results alone are compared.
            bool sound = false;
            // A win in 5 needs a shortest loss of 4 among its moves; a loss in 4 needs only wins,
            // the longest in 3. Without a move `longest_win` stays -1, which fits a loss in 0 and
            // nothing else with a distance; a draw fails, as it needs a move to a draw.
            if (v == DRAW) sound = draw_after && !loss_after;
            else if (is_win(v)) sound = loss_after && (!distances || shortest_loss == plies_of(v) - 1);
            else sound = !loss_after && !draw_after && (!distances || longest_win == plies_of(v) - 1);
            if (!sound) fault(value_text(v) + " does not follow from its moves");
        }
    };
    const auto check_by_search = [&](Job& job, PlainSearch& search) {
        const Material& m = order[job.slice];
        const Loaded& slice = loaded.at(material_key(m));
        for (uint64_t k = job.begin; k < job.end; ++k) {
            // Asked before each position, as a single search can be long.
            if (stopped(options.stop)) return;
            const uint64_t index = searched[job.slice][k];
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            const Position position = position_of_sets(sets, side);
            const Value v = slice.values[index];
            // A value without distance is compared by its result alone.
            const Value found = has_distance(v) ? search.solve(position) : search.solve_result(position);
            if (has_distance(v) ? found != v : result_of(found) != result_of(v)) {
                if (++job.faults <= FAULT_LINES)
                    job.lines.push_back(slice_name(m) + " " + std::to_string(index) + " " + to_fen(position) +
                                        ": the database says " + value_text(v) + ", a plain search " +
                                        value_text(found));
            }
            // Tested between positions, so one search may grow past the bound. Forgetting costs
            // time, not correctness.
            if (search.remembered() > SEARCH_MEMORY) search.forget();
        }
    };

    // The jobs are taken in order by the threads; a slice is told once all
    // its jobs are done, after the slices before it.
    std::mutex lock;
    std::vector<size_t> left(order.size(), 0);
    for (const Job& job : jobs) ++left[job.slice];
    std::vector<size_t> first_job(order.size(), 0);
    // Walking backwards leaves the lowest job number of each slice as the last one written.
    for (size_t j = jobs.size(); j-- > 0;) first_job[jobs[j].slice] = j;
    size_t told = 0;
    // To be called with `lock` held. If the second slice finishes first, the loop halts at the
    // first one, and both are told when that is done.
    const auto tell = [&] {
        for (; told < order.size() && left[told] == 0; ++told) {
            const Material& m = order[told];
            uint64_t faults = 0;
            size_t lines[2] = {0, 0};  // of each check
            for (size_t j = first_job[told]; j < jobs.size() && jobs[j].slice == told; ++j) {
                faults += jobs[j].faults;
                // Three jobs may hold thirty lines between them; taking the first ten in job order
                // gives the same text for any number of threads.
                for (const std::string& line : jobs[j].lines)
                    if (lines[jobs[j].search]++ < FAULT_LINES) say(line);
            }
            const uint64_t positions = loaded.at(material_key(m)).values.size();
            figures.slices += 1;
            figures.positions += positions;
            figures.searched += searched[told].size();
            figures.faults += faults;
            say(slice_name(m) + ": " + std::to_string(positions) + " positions checked by their moves, " +
                std::to_string(searched[told].size()) + " searched to the end, " + std::to_string(faults) +
                (faults == 1 ? " fault" : " faults"));
        }
    };
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // One per thread, kept across its jobs, so positions settled in one job help the next
        // without locking.
        PlainSearch search;
        for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
            if (stopped(options.stop)) return;
            Job& job = jobs[j];
            if (job.search) check_by_search(job, search);
            else check_by_moves(job);
            // A job cut short must not lower `left`, or a half-checked slice would be told as
            // complete.
            if (stopped(options.stop)) return;
            // Guards `left`, `told`, `figures` and the calls to on_line. It also makes the faults
            // and lines a thread wrote in its job visible to whichever thread tells the slice.
            const std::lock_guard<std::mutex> guard(lock);
            --left[job.slice];
            tell();
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so 4 jobs start three threads, and zero or less starts none.
    for (int t = 1; t < std::max(1, options.jobs); ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    if (stopped(options.stop)) {
        error = "stopped";
        return false;
    }
    return true;
}

}  // namespace tavrin::host::egdb
