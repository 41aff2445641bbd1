// The command-line host's subcommands. Each takes the arguments after its
// name and returns the process exit status.
#pragma once

namespace tavrin::cli {

int command_main(int argc, char** argv);   // tavrin command "TEXT"
int board_main(int argc, char** argv);     // tavrin board --fen FEN
int moves_main(int argc, char** argv);     // tavrin moves --fen FEN
int perft_main(int argc, char** argv);     // tavrin perft --fen FEN --depth D [--divide]
int legal_main(int argc, char** argv);     // tavrin legal --fen FEN FROM TO
int eval_main(int argc, char** argv);      // tavrin eval --fen FEN
int analyse_main(int argc, char** argv);   // tavrin analyse --fen FEN [--time S] [--depth D] ...
int bench_main(int argc, char** argv);     // tavrin bench
int play_main(int argc, char** argv);      // tavrin play ...
int match_main(int argc, char** argv);     // tavrin match ...
int soak_main(int argc, char** argv);      // tavrin soak --games N --time S
int serve_main(int argc, char** argv);     // tavrin serve [--port P] [--host H] [--engine PATH] [--open]

}  // namespace tavrin::cli
