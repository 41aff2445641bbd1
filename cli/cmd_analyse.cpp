#include <climits>
#include <cstdint>
#include <cstdio>

#include "board/make_move.h"
#include "cli/cli.h"
#include "engine/commands.h"
#include "engine/move_request.h"
#include "hash/keys.h"
#include "cli/options.h"
#include "cli/board_view.h"
#include "search/alpha_beta.h"
#include "search/driver.h"

namespace tavrin::cli {

using namespace tavrin::host;

// tavrin analyse: one search as a move request runs it, with its status lines.
int analyse_main(int argc, char** argv) {
    if (!check_options("analyse", argc, argv, {"--fen", "--time", "--depth", "--seed", "--hash"}, {}))
        return 2;
    Position position;
    if (!position_from_args(argc, argv, position)) return 2;

    double seconds = 1.0;
    int64_t depth = 0, seed = -1, hash = 0;
    const char* time_text = option_value(argc, argv, "--time");
    const char* depth_text = option_value(argc, argv, "--depth");
    const char* seed_text = option_value(argc, argv, "--seed");
    const char* hash_text = option_value(argc, argv, "--hash");
    if ((time_text && !parse_seconds(time_text, seconds)) ||
        (depth_text && !parse_int(depth_text, 1, DEPTH_LIMIT - 1, depth)) ||
        (seed_text && !parse_int(seed_text, 0, UINT32_MAX, seed)) ||
        (hash_text && !parse_int(hash_text, 1, 1 << 20, hash))) {
        std::fprintf(stderr, "tavrin analyse: bad value (--time SECONDS, --depth 1..49, --seed 0..%u, --hash MB)\n",
                     UINT32_MAX);
        return 2;
    }
    if (hash_text) {
        char reply[TAVRIN_REPLY_MAX + 1];
        char command[64];
        std::snprintf(command, sizeof command, "set hashsize %d", static_cast<int>(hash));
        engine_command(command, reply);
    }
    // With a depth and no time, the depth alone ends the search.
    const int budget_ms = depth_text && !time_text ? INT_MAX : budget_milliseconds(seconds);

    if (seed >= 0) init_keys_with_seed(static_cast<uint32_t>(seed));
    else init_keys();
    const int stop = 0;
    play_now = &stop;
    SearchLimits limits;
    limits.max_depth = static_cast<int>(depth);
    char status[STATUS_LINE_MAX + 1];
    print_board(stdout, position);
    std::fflush(stdout);
    Board board = position.board;
    const int score = find_best_move(board, position.side, budget_ms, status, limits);
    std::printf("\nscore %d\n", score);
    return 0;
}

}  // namespace tavrin::cli
