#include <cstdio>

#include "cli/soak.h"

// The memory run reads the resident set from /proc and limits the address
// space with setrlimit: Linux only.
#if defined(_WIN32)

int tavrin::cli::soak_memory(const host::EngineLibrary&, const SoakMemory&, FILE* out) {
    std::fprintf(out, "memory: the memory run needs Linux (/proc and address-space limits)\n");
    return 2;
}

#else

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "engine/builtin.h"
#include "host/game.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The "set hashsize" values cycled through: small and large, the largest
// among them, in an order that makes each size follow a different one.
constexpr int HASH_SIZES[] = {3, 16, 128, 4, 64, 8, 32, 5, 100};
constexpr int HASH_SIZE_COUNT = sizeof HASH_SIZES / sizeof HASH_SIZES[0];
constexpr int GAME_PLIES = 80;

// Fields of /proc/self/statm in kilobytes: 0 the whole address space, 1 the
// resident set.
long statm_kb(int field) {
    FILE* in = std::fopen("/proc/self/statm", "r");
    if (in == nullptr) return -1;
    long values[2] = {-1, -1};
    const int read = std::fscanf(in, "%ld %ld", &values[0], &values[1]);
    std::fclose(in);
    return read == 2 ? values[field] * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Size of the table that a "set hashsize" value asks for.
long table_kb(int mb) {
    return static_cast<long>(mb - 2) * builtin::HASH_ENTRIES_PER_MB * builtin::table_figures().entry_bytes / 1024;
}

std::string command_reply(const EngineLibrary& engine, const std::string& command) {
    char reply[TAVRIN_REPLY_MAX + 1] = "";
    engine.enginecommand(command.c_str(), reply);
    return reply;
}

struct SizeRecord {
    long first_kb = -1, max_kb = 0, last_kb = 0;
};

// The next position of a walk of engine games: the engine's own moves,
// starting afresh from a random opening at the end of a game.
struct GameWalk {
    std::mt19937 random;
    Position position;
    int plies = GAME_PLIES;

    std::string step(const EngineLibrary& engine, double seconds) {
        MoveList list;
        if (plies >= GAME_PLIES || legal_moves(position, list) == 0) {
            position = random_opening(random, 6);
            plies = 0;
        }
        ++plies;
        Move played;
        const std::string fault = play_checked_move(engine, seconds, position, played);
        if (fault.empty()) position = play_move(position, played);
        return fault;
    }
};

// Move requests for the largest table with the address space limited so that
// it cannot be had: the engine must fall back to a smaller table and still
// play. Returns what went wrong, or an empty text.
std::string try_failed_allocation(const EngineLibrary& engine, GameWalk& walk, FILE* out) {
    rlimit saved;
    if (getrlimit(RLIMIT_AS, &saved) != 0) return "cannot read the address-space limit";
    for (const long headroom_mb : {48L, 8L}) {
        // A small table first, so that the headroom is not the old table's.
        command_reply(engine, "set hashsize 3");
        const std::string small_fault = walk.step(engine, 0.0);
        if (!small_fault.empty()) return small_fault;
        command_reply(engine, "set hashsize 128");
        rlimit limited = saved;
        limited.rlim_cur = static_cast<rlim_t>((statm_kb(0) + headroom_mb * 1024) * 1024);
        if (setrlimit(RLIMIT_AS, &limited) != 0) return "cannot limit the address space";
        const std::string fault = walk.step(engine, 0.0);
        setrlimit(RLIMIT_AS, &saved);
        if (!fault.empty()) return fault + " (address space limited)";
        if (engine.handle == nullptr)
            std::fprintf(out,
                         "memory: with %ld MB of address space to spare the 128 MB setting "
                         "(%d entries) got a table of %d entries\n",
                         headroom_mb, builtin::table_figures().entries, builtin::table_figures().allocated);
        else
            std::fprintf(out, "memory: with %ld MB of address space to spare the 128 MB setting played a legal move\n",
                         headroom_mb);
    }
    const std::string fault = walk.step(engine, 0.0);
    if (!fault.empty()) return fault + " (after the limit was lifted)";
    if (engine.handle == nullptr && builtin::table_figures().allocated != builtin::table_figures().entries)
        return "the full table is not allocated again once memory is there";
    return {};
}

}  // namespace

int soak_memory(const EngineLibrary& engine, const SoakMemory& options, FILE* out) {
#if defined(__GLIBC__)
    // By default glibc, once a table of up to 32 MB has been freed, serves
    // tables of that size from its heap and keeps them there when they are
    // freed: the process would stay as large as the largest such table. A
    // fixed threshold gives every table its own mapping, returned when freed,
    // so that what is measured is the engine and not that heuristic.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    GameWalk walk{std::mt19937(options.seed), {}, GAME_PLIES};
    std::map<int, SizeRecord> sizes;
    const long start_kb = statm_kb(1);
    long call = 0;
    for (; call < options.calls && !builtin::stop_raised(options.stop); ++call) {
        const int mb = HASH_SIZES[call % HASH_SIZE_COUNT];
        command_reply(engine, "set hashsize " + std::to_string(mb));
        if (mb == 128 && call < HASH_SIZE_COUNT && command_reply(engine, "get hashsize") != "125") {
            std::fprintf(out, "memory: after set hashsize 128, get hashsize replies '%s', not 125\n",
                         command_reply(engine, "get hashsize").c_str());
            return 1;
        }
        const std::string fault = walk.step(engine, options.seconds);
        if (!fault.empty()) {
            std::fprintf(out, "memory: call %ld, hash size %d: %s\nposition before: %s\n", call, mb, fault.c_str(),
                         to_fen(walk.position).c_str());
            return 1;
        }
        // Two cycles settle the allocator; from then on each size must
        // come back to the memory it had the first time.
        const long rss_kb = statm_kb(1);
        SizeRecord& record = sizes[mb];
        record.last_kb = rss_kb;
        if (call < 2 * HASH_SIZE_COUNT) continue;
        if (record.first_kb < 0) record.first_kb = rss_kb;
        if (rss_kb > record.max_kb) record.max_kb = rss_kb;
        if (rss_kb > record.first_kb + options.margin_kb) {
            std::fprintf(out,
                         "memory: call %ld, hash size %d: resident %ld kB, %ld kB more than at its first request\n",
                         call, mb, rss_kb, rss_kb - record.first_kb);
            return 1;
        }
        if (rss_kb > start_kb + table_kb(mb) + options.margin_kb) {
            std::fprintf(out,
                         "memory: call %ld, hash size %d: resident %ld kB, more than the %ld kB of the start "
                         "and the table's %ld kB\n",
                         call, mb, rss_kb, start_kb, table_kb(mb));
            return 1;
        }
    }
    const bool stopped = call < options.calls;
    if (stopped)
        std::fprintf(out,
                     "memory: stopped after %ld of %ld move requests, no fault found; resident %ld kB at the start\n",
                     call, options.calls, start_kb);
    else std::fprintf(out, "memory: %ld move requests, resident %ld kB at the start\n", options.calls, start_kb);
    std::fprintf(out, "  hash MB   table kB   resident kB: first      max     last\n");
    for (const auto& [mb, record] : sizes)
        std::fprintf(out, "  %7d %10ld %21ld %8ld %8ld\n", mb, table_kb(mb), record.first_kb, record.max_kb,
                     record.last_kb);
    if (stopped) return 130;  // the allocation check is skipped
    const std::string fault = try_failed_allocation(engine, walk, out);
    if (!fault.empty()) {
        std::fprintf(out, "memory: %s\n", fault.c_str());
        return 1;
    }
    return 0;
}

}  // namespace tavrin::cli

#endif
