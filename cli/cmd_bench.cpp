/*
 * Runs a fixed benchmark: each built-in position is parsed, searched by the built-in engine with
 * one shared request, and reported on a line of its own with nodes, time and speed. The node
 * counts add up to a signature that depends on the search's behaviour and not on the machine's
 * speed, while the times are for information only. With an expected count given, the signature
 * also decides the exit status, so a script can detect a changed search. The table size and the
 * seed are set before the first search, because both can influence how many nodes it visits.
 */
#include <cinttypes>
#include <cstdio>

#include "cli/cli.h"
#include "engine/builtin.h"
#include "host/position_text.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The depth is the full one; --quick subtracts from it at run time, so the table itself holds a
// single set of depths.
struct BenchPosition {
    const char* fen;
    int depth;
};

// Openings, middle games, forced captures and king endings, each searched to
// a fixed depth with the same keys, so the total node count changes exactly
// when the search's behaviour does.
constexpr BenchPosition BENCH_POSITIONS[] = {
    {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12", 15},
    {"B:W18,21,22,23,24,25,26,27,28,29,30,32:B1,2,3,4,5,6,7,8,9,10,11,12", 15},
    {"W:W19,21,22,23,24,25,26,27,28,29,30,31:B1,2,3,4,5,6,7,8,9,10,11,15", 15},
    {"B:W17,21,22,23,24,25,26,27,28,29,31,32:B1,2,3,4,5,6,7,8,10,11,12,14", 15},
    {"W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14", 15},
    {"B:W15,20,22,23,25,26,28,29,31:B2,3,4,6,8,10,11,12,13", 15},
    {"W:W16,19,21,25,26,27,30,32:B3,4,6,7,9,10,14,17", 15},
    {"B:W18,19,22,24,26,27,29,30,31:B1,3,5,6,9,10,12,13,16", 15},
    {"W:W14,20,21,23,26,28,31:B2,4,7,8,11,15,16", 15},
    {"B:W20,21,22,25,28,29:B6,7,11,14,15,16", 15},
    {"W:W18,24,25,30:B9,10,13,14", 15},
    {"B:WK15,K20:BK1,5,6", 15},
    {"W:WK32:BK5,K12", 15},
    {"W:WK18,25,26,30:B7,8,11,K3", 13},
    {"B:W22,23,K4:B13,K29", 15},
    {"B:W21,25,26,29:BK8,11,12", 15},
    {"W:W22,23,24,27,28,32:B9,10,11,14,15,16", 15},
    {"B:W17,22,23,26,27,31:B5,6,9,13,14,15", 15},
    {"W:WK29,21,22,26:BK4,9,10,12", 15},
    {"W:W25,26,K31:B8,12,K1", 15},
};

// --quick: the same positions this many plies shallower, for builds run under
// emulation (Wine), with a signature of its own (bench/signature-quick).
constexpr int QUICK_DEPTH_REDUCTION = 4;

constexpr uint32_t BENCH_SEED = 20261215;
// Changing this number, the seed, a position or a depth can change the total, and the stored
// signatures then have to be made again.
constexpr int BENCH_TT_SIZE = 199999;

int bench_main(const Arguments& arguments) {
    // -1 means that no count was asked for. The range given to read_count starts at 0, so a user
    // cannot enter it, and an expected count of 0 is still compared.
    int64_t expected = -1;
    std::string error;
    if (!read_count(arguments, "--expect", 0, INT64_MAX, expected, error)) return usage_error(arguments, error);
    const int depth_reduction = arguments.flag("--quick") ? QUICK_DEPTH_REDUCTION : 0;
    builtin::set_table_entries(BENCH_TT_SIZE);
    // Each position gets the keys a fresh process draws from the seed, so
    // any line can be repeated alone with `tavrin analyse --seed`.
    builtin::SearchRequest request;
    request.seed = BENCH_SEED;

    int64_t total_nodes = 0;
    double total_seconds = 0;
    int number = 0;
    for (const auto& entry : BENCH_POSITIONS) {
        Position position;
        // A position that does not parse ends the run with status 2, apart from the 1 that a
        // differing signature gives.
        if (!parse_fen(entry.fen, position, error)) {
            return command_error(arguments, std::string("bad built-in position ") + entry.fen + ": " + error, 2);
        }
        // Only the depth changes from one position to the next. With --quick a depth of 15 becomes
        // 11 and the single 13 becomes 9.
        request.depth = entry.depth - depth_reduction;
        const builtin::SearchResult result = builtin::search(position.board, position.side, request);
        const int64_t nodes = result.nodes;
        const double seconds = result.seconds;
        total_nodes += nodes;
        total_seconds += seconds;
        // The depth printed is the reduced one actually searched. A search too short for the clock
        // counts as 1e-9 s, which keeps the division defined.
        std::printf("%2d  depth %2d  nodes %12" PRId64 "  %8.3f s  %10.0f nodes/s  %s\n", ++number, request.depth,
                    nodes, seconds, nodes / (seconds > 0 ? seconds : 1e-9), entry.fen);
    }
    std::printf("Total time     : %.3f s\n", total_seconds);
    std::printf("Nodes/second   : %.0f\n", total_nodes / (total_seconds > 0 ? total_seconds : 1e-9));
    std::printf("Nodes searched : %" PRId64 "\n", total_nodes);
    // The totals are already on stdout at this point, so a run that fails the comparison still
    // shows its new signature; the complaint goes to stderr and does not mix with it.
    if (expected >= 0 && expected != total_nodes) {
        std::fprintf(stderr, "tavrin bench: signature %" PRId64 " differs from the expected %" PRId64 "\n", total_nodes,
                     expected);
        return 1;
    }
    return 0;
}

constexpr OptionEntry OPTIONS[] = {
    {"--expect", "N", "fail (exit status 1) unless the total node count is N"},
    {"--quick", nullptr, "search each position 4 plies less deep (signature: bench/signature-quick)"},
};

}  // namespace

constexpr const char DETAILS[] =
    "Twenty positions, each searched to a fixed depth with the same keys; the\n"
    "last line, Nodes searched, is the search's signature (bench/signature).\n\n"
    "examples:\n"
    "  tavrin bench\n"
    "  tavrin bench --expect $(cat bench/signature)\n"
    "  tavrin bench --quick --expect $(cat bench/signature-quick)";

const CommandEntry bench_command = {.name = "bench",
                                    .summary = "search a fixed set of positions and print the signature",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = bench_main};

}  // namespace tavrin::cli
