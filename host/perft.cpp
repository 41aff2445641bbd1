#include "host/perft.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "board/legal_moves.h"
#include "host/game.h"

namespace tavrin::host {
namespace {

bool same_sets(const PieceSets& a, const PieceSets& b) {
    return a.white == b.white && a.black == b.black && a.kings == b.kings;
}

// Two moves can lead to one position only when both take the same pieces,
// so only captures of as many pieces are compared, and a capture of one piece
// never is: a single jump over a given piece to a given square has one route,
// and it cannot end on its own origin, so two of them that differ leave
// different squares empty or filled. Two captures of several pieces may meet
// by another route, or by another piece running a ring back to its own
// square over the same pieces.
//
// Keeps the first of each set of moves with one result: children[k] is the
// position after list[kept[k]]; routes[k], when given, counts the moves that
// lead there. Returns the number kept.
int keep_distinct(const PieceSets& sets, const MoveList& list, int count, PieceSets* children, int* kept, int* routes) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const PieceSets next = sets_after_move(sets, list[i]);
        const int taken = capture_count(list[i]);
        int k = 0;
        if (taken >= 2)
            while (k < n && !(capture_count(list[kept[k]]) == taken && same_sets(children[k], next))) ++k;
        else k = n;
        if (k < n) {
            if (routes) ++routes[k];
            continue;
        }
        children[n] = next;
        kept[n] = i;
        if (routes) routes[n] = 1;
        ++n;
    }
    return n;
}

// The last ply: the distinct results of the moves, the sets made only for
// the captures of several pieces, the only ones that can meet.
int count_distinct_moves(const PieceSets& sets, int side) {
    MoveList list;
    const int count = generate_legal_moves(sets, list, side);
    if (count < 2 || capture_count(list[0]) == 0) return count;
    PieceSets seen[MAX_MOVES];
    int taken_of[MAX_MOVES];
    int n = 0;
    int distinct = 0;
    for (int i = 0; i < count; ++i) {
        const int taken = capture_count(list[i]);
        if (taken < 2) {
            ++distinct;
            continue;
        }
        const PieceSets next = sets_after_move(sets, list[i]);
        int k = 0;
        while (k < n && !(taken_of[k] == taken && same_sets(seen[k], next))) ++k;
        if (k < n) continue;
        seen[n] = next;
        taken_of[n] = taken;
        ++n;
        ++distinct;
    }
    return distinct;
}

uint64_t distinct_leaves(const PieceSets& sets, int side, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return static_cast<uint64_t>(count_distinct_moves(sets, side));
    MoveList list;
    const int count = generate_legal_moves(sets, list, side);
    PieceSets children[MAX_MOVES];
    int kept[MAX_MOVES];
    const int n = keep_distinct(sets, list, count, children, kept, nullptr);
    uint64_t leaves = 0;
    for (int k = 0; k < n; ++k) leaves += distinct_leaves(children[k], opponent(side), depth - 1);
    return leaves;
}

uint64_t leaves_below(const Position& position, int depth, PerftCount count) {
    if (count == PerftCount::every_move) return perft(position.board, position.side, depth);
    return distinct_leaves(sets_of_board(position.board), position.side, depth);
}

// The children of a node that its count adds up: every legal move's for the
// engine's count, one per result for the distinct count.
int children_of(const Position& position, PerftCount count, MoveList& list) {
    if (count == PerftCount::every_move) return legal_moves(position, list);
    return distinct_moves(position, list);
}

struct Subtree {
    Position position;
    size_t owner;  // the line of the result it adds to
};

// Below this many plies a subtree is one thread's work: splitting it further
// would make more tasks than time.
constexpr int SPLIT_MIN_PLIES = 5;
// Tasks per thread, so that the threads end together although the subtrees
// differ in size.
constexpr size_t TASKS_PER_JOB = 32;

// The leaves `depth` plies below each subtree, summed by owner into `sums`.
// The work is split by opening the subtrees ply by ply until there are
// enough tasks for the threads; the sums are added in a fixed order, so they
// do not depend on the threads.
void add_leaves(std::vector<Subtree> tasks, int depth, PerftCount count, int jobs, std::vector<uint64_t>& sums) {
    const size_t target = static_cast<size_t>(jobs) * TASKS_PER_JOB;
    while (jobs > 1 && depth >= SPLIT_MIN_PLIES && tasks.size() < target) {
        std::vector<Subtree> opened;
        MoveList list;
        for (const Subtree& task : tasks) {
            const int n = children_of(task.position, count, list);
            for (int i = 0; i < n; ++i) opened.push_back({play_move(task.position, list[i]), task.owner});
        }
        tasks = std::move(opened);
        --depth;
    }
    std::vector<uint64_t> leaves(tasks.size(), 0);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();)
            leaves[i] = leaves_below(tasks[i].position, depth, count);
    };
    std::vector<std::thread> threads;
    const size_t workers = std::min(static_cast<size_t>(std::max(1, jobs)), tasks.size());
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < tasks.size(); ++i) sums[tasks[i].owner] += leaves[i];
}

}  // namespace

int distinct_moves(const Position& position, MoveList& list, int routes[MAX_MOVES]) {
    MoveList all;
    const int count = legal_moves(position, all);
    PieceSets children[MAX_MOVES];
    int kept[MAX_MOVES];
    const int n = keep_distinct(sets_of_board(position.board), all, count, children, kept, routes);
    for (int k = 0; k < n; ++k) list[k] = all[kept[k]];
    return n;
}

uint64_t count_leaves(const Position& position, int depth, PerftCount count, int jobs) {
    if (depth <= 0) return 1;
    std::vector<uint64_t> sums(1, 0);
    add_leaves({{position, 0}}, depth, count, jobs, sums);
    return sums[0];
}

std::vector<DivideLine> divide_leaves(const Position& position, int depth, PerftCount count, int jobs) {
    MoveList list;
    int routes[MAX_MOVES];
    const int n = count == PerftCount::distinct ? distinct_moves(position, list, routes) : legal_moves(position, list);
    std::vector<DivideLine> lines;
    std::vector<Subtree> tasks;
    for (int i = 0; i < n; ++i) {
        lines.push_back({list[i], count == PerftCount::distinct ? routes[i] : 1, 0});
        tasks.push_back({play_move(position, list[i]), static_cast<size_t>(i)});
    }
    std::vector<uint64_t> sums(lines.size(), 0);
    if (depth <= 1) std::fill(sums.begin(), sums.end(), 1);
    else add_leaves(std::move(tasks), depth - 1, count, jobs, sums);
    for (size_t i = 0; i < lines.size(); ++i) lines[i].leaves = sums[i];
    return lines;
}

}  // namespace tavrin::host
