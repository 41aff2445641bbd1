#include "host/levels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "board/square_numbers.h"
#include "engine/builtin.h"
#include "host/engine_calls.h"
#include "host/engine_search.h"
#include "host/game.h"
#include "host/status_line.h"

namespace tavrin::host {
namespace {

// The rules of levels 1 to 7. Below four plies the host searches itself (the
// engine's iterations start at three plies after the move); captures are
// always followed to their end, so even level 1 sees a piece it hangs.
constexpr LevelRule RULES[FULL_LEVEL - 1] = {
    {1, 250, 150, 150},  // 1: one ply, a wide choice, often a random move
    {2, 200, 100, 110},  // 2
    {4, 110, 50, 60},    // 3
    {5, 50, 25, 15},     // 4
    {7, 30, 15, 5},      // 5
    // 6 and 7: the engine's own pick at a capped depth; a search of each
    // move that deep would not fit a short move time.
    {9, 0, 1, 0},
    {12, 0, 1, 0},
};

constexpr int WIN = 5000;
// Captures extend the host's own search for at most this many plies beyond its depth.
constexpr int CAPTURE_PLIES = 16;
// Forced replies are played through before the engine searches, since it
// scores a position with one legal move as even; at most this many.
constexpr int FORCED_PLIES = 32;

// splitmix64: small, and the same draws on every build.
class Draws {
public:
    explicit Draws(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    int below(int count) { return static_cast<int>(next() % static_cast<uint64_t>(count)); }

private:
    uint64_t state_;
};

// Raises its own flag when the budget has run out or the caller's flag is
// raised, so that one flag stops the engine's searches for either reason.
class Deadline {
public:
    Deadline(double seconds, const int* outer)
        : outer_(outer),
          end_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9)))) {
        // Raised at once when already over: the engine reads only the flag.
        if (over()) flag_ = 1;
        watcher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!done_) {
                if (over()) {
                    __atomic_store_n(&flag_, 1, __ATOMIC_RELAXED);
                    return;
                }
                finished_.wait_for(lock, std::chrono::milliseconds(1));
            }
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    const int* flag() const { return &flag_; }
    // Read from the choosing thread too, which may get there before the watcher.
    bool passed() const { return builtin::stop_raised(&flag_) || over(); }

private:
    bool over() const { return std::chrono::steady_clock::now() >= end_ || builtin::stop_raised(outer_); }

    const int* outer_;
    const std::chrono::steady_clock::time_point end_;
    int flag_ = 0;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;
};

// Negamax over the legal moves, the evaluation at the leaves once no capture
// is due.
int host_search(const Position& position, int depth, int alpha, int beta, int extension) {
    MoveList list;
    const int count = legal_moves(position, list);
    if (count == 0) return -WIN;
    const bool captures = capture_count(list[0]) > 0;
    if (depth <= 0 && (!captures || extension <= 0)) return builtin::evaluate(position.board, position.side);
    for (int i = 0; i < count; ++i) {
        const int value = -host_search(play_move(position, list[i]), depth - 1, -beta, -alpha,
                                       depth <= 0 ? extension - 1 : extension);
        if (value >= beta) return value;
        alpha = std::max(alpha, value);
    }
    return alpha;
}

// The mover's value of the position after its move, searched `plies` deep
// counting the move; false when the stop flag ended the search.
bool move_value(const Position& after, int plies, const int* stop, int& value) {
    if (plies < 4) {
        value = -host_search(after, plies - 1, -WIN - 1, WIN + 1, CAPTURE_PLIES);
        return true;
    }
    Position position = after;
    int sign = -1;  // the side to move in `position` is the mover's opponent
    for (int k = 0; k < FORCED_PLIES; ++k) {
        MoveList list;
        const int count = legal_moves(position, list);
        if (count == 0) {
            value = sign * -WIN;
            return true;
        }
        if (count > 1) break;
        position = play_move(position, list[0]);
        sign = -sign;
    }
    builtin::SearchRequest request;
    request.depth = plies - 1;
    request.seed = ANALYSIS_SEED;
    request.stop = stop;
    Board board = position.board;
    const builtin::SearchResult searched = builtin::search(board, position.side, request);
    if (searched.stopped) return false;
    value = sign * searched.score;
    return true;
}

// The engine's own search of the position, as getmove's (by time) or to a depth.
bool full_engine_move(const Position& position, const LevelRequest& request, LevelMove& chosen) {
    builtin::SearchRequest search;
    search.depth = request.depth;
    search.seconds = request.depth > 0 ? builtin::NO_TIME_LIMIT : request.seconds;
    search.seed = request.depth > 0 ? static_cast<int64_t>(ANALYSIS_SEED) : builtin::CLOCK_KEYS;
    search.stop = request.stop;
    Board board = position.board;
    const builtin::SearchResult searched = builtin::search(board, position.side, search);
    const std::optional<Move> move = builtin_move_played(position, board, searched);
    if (!move) return false;
    chosen.move = *move;
    chosen.value = chosen.best = searched.score;
    chosen.candidates = 1;
    StatusLine line;
    // Stopped in its first iteration of three plies, the engine plays the
    // move of its one-ply search before it.
    if (parse_status_line(searched.status, line)) chosen.plies = searched.stopped && line.depth < 3 ? 1 : line.depth;
    return true;
}

}  // namespace

const LevelRule& level_rule(int level) { return RULES[std::clamp(level, MIN_LEVEL, FULL_LEVEL - 1) - 1]; }

bool choose_level_move(const Position& position, const LevelRequest& request, LevelMove& chosen) {
    chosen = {};
    MoveList list;
    const int count = legal_moves(position, list);
    if (count == 0) return false;
    if (count == 1) {
        chosen.move = list[0];
        chosen.forced = true;
        chosen.candidates = 1;
        return true;
    }
    if (request.level >= FULL_LEVEL) return full_engine_move(position, request, chosen);

    const LevelRule& rule = level_rule(request.level);
    const Deadline deadline(request.seconds, request.stop);
    if (rule.margin == 0) {
        LevelRequest capped = request;
        capped.depth = rule.plies;
        capped.stop = deadline.flag();
        return full_engine_move(position, capped, chosen);
    }
    std::vector<Position> after;
    for (int i = 0; i < count; ++i) after.push_back(play_move(position, list[i]));
    std::vector<int> values(count), deeper(count);
    // One ply always: it costs next to nothing, so a move is there however
    // short the budget. Then one ply deeper at a time while the budget lasts;
    // an unfinished pass is dropped, every move judged to the same depth.
    for (int i = 0; i < count; ++i) move_value(after[i], 1, nullptr, values[i]);
    chosen.plies = 1;
    for (int plies = 2; plies <= rule.plies && !deadline.passed(); ++plies) {
        bool finished = true;
        for (int i = 0; i < count && finished; ++i) finished = move_value(after[i], plies, deadline.flag(), deeper[i]);
        if (!finished || deadline.passed()) break;
        values = deeper;
        chosen.plies = plies;
    }

    const int best = *std::max_element(values.begin(), values.end());
    std::vector<int> candidates;
    for (int i = 0; i < count; ++i)
        if (values[i] >= best - rule.margin) candidates.push_back(i);
    Draws draws(request.seed);
    int pick;
    if (draws.below(1000) < rule.blunder) {
        pick = draws.below(count);
        chosen.blunder = true;
    } else {
        std::vector<double> weights;
        double total = 0;
        for (const int i : candidates) {
            weights.push_back(std::exp(-static_cast<double>(best - values[i]) / rule.temperature));
            total += weights.back();
        }
        double at = draws.unit() * total;
        size_t k = 0;
        while (k + 1 < candidates.size() && at >= weights[k]) at -= weights[k++];
        pick = candidates[k];
    }
    chosen.move = list[pick];
    chosen.value = values[pick];
    chosen.best = best;
    chosen.candidates = static_cast<int>(candidates.size());
    return true;
}

bool random_move(const Position& position, uint64_t seed, Move& move) {
    MoveList list;
    const int count = legal_moves(position, list);
    if (count == 0) return false;
    Draws draws(seed);
    move = list[draws.below(count)];
    return true;
}

uint64_t move_seed(uint64_t game_seed, uint64_t round, uint64_t ply) {
    Draws draws(game_seed);
    uint64_t seed = draws.next() ^ (round * 0xd1b54a32d192ed03ULL);
    Draws mixed(seed);
    return mixed.next() ^ (ply * 0x9e3779b97f4a7c15ULL);
}

bool level_answer(const Position& position, const LevelRequest& request, EngineAnswer& answer, LevelMove& chosen,
                  std::string& error) {
    const auto started = std::chrono::steady_clock::now();
    if (!choose_level_move(position, request, chosen)) {
        error = "no legal move";
        return false;
    }
    char move[NOTATION_SIZE];
    move_notation(chosen.move, move);
    char line[160];
    std::snprintf(line, sizeof line, "[done] [depth %d] [move %s] [time %.2f] [eval %d] [nodes 0] [PV %s]",
                  chosen.plies, move, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                  chosen.value, move);
    answer.move = chosen.move;
    answer.result_code = 3;
    answer.status = line;
    return true;
}

}  // namespace tavrin::host
