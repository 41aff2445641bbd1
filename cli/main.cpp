// tavrin: a command-line host for the engine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/console.h"
#include "host/echo.h"
#include "host/text_file.h"

namespace {

using tavrin::cli::CommandEntry;
using tavrin::cli::find_command;

void print_commands(FILE* out) {
    std::fprintf(out, "usage: tavrin COMMAND [OPTIONS]\n\ncommands:\n");
    for (const CommandEntry* command : tavrin::cli::all_commands())
        std::fprintf(out, "  %-12s %s\n", command->name, command->summary);
    std::fprintf(out,
                 "\n'tavrin help COMMAND' or 'tavrin COMMAND --help' shows a command's options;\n"
                 "'tavrin --version' (or 'tavrin version', 'tavrin -v') the version.\n"
                 "Squares are numbers 1..32 or algebraic a1..h8; a position is given as FEN,\n"
                 "e.g. W:W21,22,K29:B1,2,K5. Try: tavrin play\n");
}

int unknown_command(const char* name) {
    std::fprintf(stderr, "tavrin: unknown command '%s' (tavrin help lists the commands)\n",
                 tavrin::host::echoed(name).c_str());
    return 2;
}

bool is_version_word(const char* word) {
    return std::strcmp(word, "--version") == 0 || std::strcmp(word, "version") == 0 || std::strcmp(word, "-v") == 0 ||
           std::strcmp(word, "-V") == 0;
}

bool is_help_word(const char* word) {
    return std::strcmp(word, "help") == 0 || std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

// tavrin help [COMMAND], tavrin --help [COMMAND]: the list of commands, or
// one command's usage ("help help" is the list).
int print_help(int argc, char** argv) {
    // argv[1] is the help word and argv[2] the command, so `tavrin help play x` has argc 4 and is
    // refused over argv[3], "x".
    if (argc > 3) {
        std::fprintf(stderr, "tavrin help: unexpected argument '%s' (tavrin help lists the commands)\n",
                     tavrin::host::echoed(argv[3]).c_str());
        return 2;
    }
    // The count is tested first, so argv[2] is read only when present. A bare `tavrin` arrives
    // here too, with argc 1, and gets the list with status 0.
    if (argc < 3 || is_help_word(argv[2])) {
        print_commands(stdout);
        return 0;
    }
    const CommandEntry* command = find_command(argv[2]);
    if (command == nullptr) return unknown_command(argv[2]);
    tavrin::cli::print_usage(stdout, *command);
    return 0;
}

int run_command(int argc, char** argv) {
    // From Explorer there is no command line to type: the board is what a
    // double-click is for. From a terminal the commands are listed.
    if (argc < 2 && tavrin::cli::started_in_own_console()) return tavrin::cli::serve_double_clicked();
    if (argc >= 2 && is_version_word(argv[1])) {
        if (argc == 2) return tavrin::cli::print_version();
        std::fprintf(stderr, "tavrin %s: unexpected argument '%s' (tavrin --version takes none)\n", argv[1],
                     tavrin::host::echoed(argv[2]).c_str());
        return 2;
    }
    if (argc < 2 || is_help_word(argv[1])) return print_help(argc, argv);
    const CommandEntry* command = find_command(argv[1]);
    if (command == nullptr) return unknown_command(argv[1]);
    tavrin::cli::Arguments arguments;
    std::string error;
    switch (tavrin::cli::parse_arguments(*command, argc - 2, argv + 2, arguments, error)) {
        case tavrin::cli::ParseOutcome::help: tavrin::cli::print_usage(stdout, *command); return 0;
        case tavrin::cli::ParseOutcome::error:
            arguments.command = command;
            return tavrin::cli::usage_error(arguments, error);
        case tavrin::cli::ParseOutcome::run: break;
    }
    return command->run(arguments);
}

// Every command ends here: what it printed that never reached standard output
// (a full disk, /dev/full) is an error, whatever the command thought.
int finish(int argc, char** argv, int status) {
    std::string error;
    bool closed = tavrin::host::flush_standard_output(error);
    if (closed && std::fclose(stdout) != 0) {
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        closed = false;
    }
    if (closed) return status;
    const CommandEntry* command = argc >= 2 ? find_command(argv[1]) : nullptr;
    std::fprintf(stderr, "tavrin%s%s: %s\n", command ? " " : "", command ? command->name : "", error.c_str());
    return status != 0 ? status : 2;
}

int run(int argc, char** argv) {
    tavrin::cli::use_utf8_console();
    return finish(argc, argv, run_command(argc, argv));
}

}  // namespace

#if defined(_WIN32)
// The arguments come as the system keeps them, in UTF-16 (linked with
// -municode), and become UTF-8 once: every name inside is UTF-8.
int wmain(int argc, wchar_t** wide_argv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) words.push_back(tavrin::host::utf8_of(std::wstring_view(wide_argv[i])));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
