// tavrin: a command-line host for the engine.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

constexpr Subcommand SUBCOMMANDS[] = {
    {"play", tavrin::cli::play_main, "play a game on the terminal"},
    {"match", tavrin::cli::match_main, "play a match between two engines"},
    {"analyse", tavrin::cli::analyse_main, "search a position and print the status lines"},
    {"legal", tavrin::cli::legal_main, "check a move and show it whole"},
    {"moves", tavrin::cli::moves_main, "list the legal moves of a position"},
    {"perft", tavrin::cli::perft_main, "count the leaves of the move tree"},
    {"eval", tavrin::cli::eval_main, "show the static evaluation of a position"},
    {"board", tavrin::cli::board_main, "draw a position"},
    {"command", tavrin::cli::command_main, "send one text command to the engine"},
    {"bench", tavrin::cli::bench_main, "search a fixed set of positions and print the signature"},
    {"soak", tavrin::cli::soak_main, "play fast engine games checking every move"},
    {"serve", tavrin::cli::serve_main, "serve a board to play and analyse in a web browser"},
};

void print_usage(FILE* out) {
    std::fprintf(out, "usage: tavrin COMMAND [OPTIONS]\n\ncommands:\n");
    for (const auto& sub : SUBCOMMANDS) std::fprintf(out, "  %-8s %s\n", sub.name, sub.summary);
    std::fprintf(out, "\nSquares are host numbers 1..32 or algebraic (a1..h8); a position is\n"
                      "given as FEN, e.g. W:W21,22,K29:B1,2,K5.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        print_usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const auto& sub : SUBCOMMANDS)
        if (std::strcmp(argv[1], sub.name) == 0) return sub.run(argc - 2, argv + 2);
    std::fprintf(stderr, "tavrin: unknown command '%s'\n", argv[1]);
    print_usage(stderr);
    return 2;
}
