// tavrin egdb: the endgame database, built, checked and looked up.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "host/draw_rules.h"
#include "host/egdb_build.h"
#include "host/egdb_probe.h"
#include "host/egdb_verify.h"
#include "host/notation.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

// Upper limit of --pieces. The option's help text and DETAILS spell out the same limit by hand, so
// they have to change together with it.
constexpr int MAX_PIECES = 6;
constexpr const char* STOP_MESSAGE = "\n[stop] the slice under way is dropped; Ctrl-C again quits\n";

// An explicit --dir wins and default_folder is then not consulted. Otherwise an empty result from
// default_folder is the sign of failure, with the reason left in error.
bool read_folder(const Arguments& arguments, std::string& folder, std::string& error) {
    if (const char* dir = arguments.value("--dir")) {
        folder = dir;
        return true;
    }
    folder = egdb::default_folder(error);
    return !folder.empty();
}

// Three forms by size, with whole seconds cut off and not rounded from one minute up: 8.25 is
// shown with one decimal, 125.9 gives "2 min 05 s", and 3725 gives "1 h 02 min" (3725 / 60 = 62,
// and 62 % 60 = 2).
std::string duration_text(double seconds) {
    char text[32];
    if (seconds < 60) std::snprintf(text, sizeof text, "%.1f s", seconds);
    else if (seconds < 3600)
        std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds) / 60,
                      static_cast<int>(seconds) % 60);
    else
        std::snprintf(text, sizeof text, "%d h %02d min", static_cast<int>(seconds) / 3600,
                      static_cast<int>(seconds) / 60 % 60);
    return text;
}

// Called back by build_database through options.on_slice. The line is put together piece by piece,
// since a slice kept from its file has no passes or solving time to show.
void print_slice(const egdb::BuildReport& r) {
    std::printf("[%d/%d] %-8s %10" PRIu64 " positions  ", r.number, r.slices, egdb::slice_name(r.material).c_str(),
                r.positions);
    if (r.kept) {
        std::printf("kept from its file");
    } else {
        std::printf("%3d passes %7.2f s", r.figures.passes, r.figures.seconds);
        // Very short times give no meaningful rate, and a time of zero would divide by zero, so
        // the rate is left out below a hundredth of a second.
        if (r.figures.seconds >= 0.01)
            std::printf(" %6.2f M positions/s", static_cast<double>(r.positions) / r.figures.seconds / 1e6);
    }
    std::printf("  wins %" PRIu64 " draws %" PRIu64 " losses %" PRIu64 "  %" PRIu64 " bytes", r.wins, r.draws, r.losses,
                r.file_bytes);
    if (r.eta_seconds > 0) std::printf("  left ~%s", duration_text(r.eta_seconds).c_str());
    std::printf("\n");
    // A non-empty refused text adds a second line giving the reason why the slice was made again.
    if (!r.refused.empty()) std::printf("  made again: %s\n", r.refused.c_str());
    // Output to a pipe or a file is usually buffered in blocks; the flush makes each slice visible
    // as soon as it is reported during a long build.
    std::fflush(stdout);
}

int build_main(const Arguments& arguments, const std::string& folder) {
    std::string error;
    egdb::BuildOptions options;
    options.folder = folder;
    // The checks run left to right and stop at the first failure, so error describes the first bad
    // option. An option not given leaves the default that BuildOptions came with.
    if (!read_count(arguments, "--pieces", 2, MAX_PIECES, options.pieces, error) ||
        !read_count(arguments, "--jobs", 1, 64, options.jobs, error))
        return usage_error(arguments, error);
    // One flag shared by two parties: the interrupt target is given its address and the build gets
    // it through options.stop. It is declared outside the block below because it is read again
    // once the build has returned.
    int stop = 0;
    options.stop = &stop;
    options.on_slice = print_slice;
    std::printf("building the slices of 2 to %d pieces in %s (memory: up to about %.1f GB)\n", options.pieces,
                folder.c_str(), static_cast<double>(egdb::build_memory(options.pieces, options.jobs)) / 1e9);
    const auto start = std::chrono::steady_clock::now();
    install_interrupt_handler();
    bool built = false;
    {
        // The block ties the interrupt target's life to the build alone, so it is gone before the
        // result is reported.
        const InterruptTarget interrupt(&stop, STOP_MESSAGE);
        built = egdb::build_database(options, error);
    }
    // 130 is the shell's convention for a program ended by Ctrl-C (128 + signal 2); a build that
    // fails without a stop request gives 1.
    if (!built) return command_error(arguments, error, stop != 0 ? 130 : 1);
    std::printf("done in %s\n",
                duration_text(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()).c_str());
    return 0;
}

int verify_main(const Arguments& arguments, const std::string& folder) {
    std::string error;
    egdb::VerifyOptions options;
    options.folder = folder;
    // The values pass through signed 64-bit variables for read_count. They start from the defaults
    // in VerifyOptions, so an option left out changes nothing, and the lower limit of 0 makes the
    // conversion back to unsigned lossless.
    int64_t sample = static_cast<int64_t>(options.sample), seed = static_cast<int64_t>(options.seed);
    if (!read_count(arguments, "--sample", 0, 1000000000, sample, error) ||
        !read_count(arguments, "--seed", 0, 4294967295, seed, error) ||
        !read_count(arguments, "--jobs", 1, 64, options.jobs, error))
        return usage_error(arguments, error);
    options.sample = static_cast<uint64_t>(sample);
    options.seed = static_cast<uint64_t>(seed);
    int stop = 0;
    options.stop = &stop;
    // The flush lets the lines appear while the check is still running, even when the output is
    // piped.
    options.on_line = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    egdb::VerifyFigures figures;
    install_interrupt_handler();
    bool checked = false;
    {
        const InterruptTarget interrupt(&stop, "\n[stop] verify stops; Ctrl-C again quits\n");
        checked = egdb::verify_database(options, figures, error);
    }
    // This is a check that could not be completed. Faults found by a completed check are not an
    // error here: they are counted in figures and set the exit status at the end.
    if (!checked) return command_error(arguments, error, stop != 0 ? 130 : 1);
    std::printf("%d slices, %" PRIu64 " positions checked, %" PRIu64 " searched: %" PRIu64 " %s\n", figures.slices,
                figures.positions, figures.searched, figures.faults, figures.faults == 1 ? "fault" : "faults");
    return figures.faults == 0 ? 0 : 1;
}

// Looks up one position: the value comes first, then the best moves if the result holds any.
// Nothing is printed to stdout unless the probe succeeds.
int probe_main(const Arguments& arguments, const std::string& folder) {
    Position position;
    std::string error;
    // read_position also succeeds without --fen, as tavrin board shows, so the missing option has
    // to be caught before it; otherwise a position nobody asked about would be probed.
    if (arguments.value("--fen") == nullptr) return usage_error(arguments, "--fen is needed");
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    // The slices cover only material with both sides present, so a one-sided position is turned
    // away before the database is opened.
    if (count_pieces(position.board, WHITE) == 0 || count_pieces(position.board, BLACK) == 0)
        return command_error(arguments, "the database holds positions with pieces of both sides", 1);
    egdb::Database database(folder);
    egdb::ProbeResult result;
    if (!egdb::probe_position(database, position, result, error)) return command_error(arguments, error, 1);
    std::printf("%s\n", value_words_with_rules(position, result.value).c_str());
    // Each move is written twice, in the two forms that move_text gives for true and false, the
    // second in brackets.
    if (!result.best.empty()) {
        std::printf("best:");
        for (const Move& move : result.best)
            std::printf(" %s (%s)", move_text(move, true).c_str(), move_text(move, false).c_str());
        std::printf("\n");
    }
    return 0;
}

// Checks the action and its options before it resolves the folder, so mistakes on the command line
// are reported first. Reading operands[0] relies on min_operands = 1 in egdb_command.
int egdb_main(const Arguments& arguments) {
    const std::string& action = arguments.operands[0];
    if (action != "build" && action != "verify" && action != "probe")
        return usage_error(arguments, "unknown action '" + action + "': build, verify or probe");
    // All three actions share one option list, so an option meant for another action has to be
    // refused here instead of being silently ignored: "egdb probe --pieces 4" answers "--pieces
    // belongs to egdb build". A new option for a single action needs a row in this table.
    const struct {
        const char* option;
        const char* action;
    } own[] = {{"--pieces", "build"}, {"--sample", "verify"}, {"--seed", "verify"}, {"--fen", "probe"}};
    for (const auto& o : own)
        if (arguments.value(o.option) != nullptr && action != o.action)
            return usage_error(arguments, std::string(o.option) + " belongs to egdb " + o.action);
    // --jobs serves two actions and does not fit the table above, which allows one action per
    // option.
    if (arguments.value("--jobs") != nullptr && action == "probe")
        return usage_error(arguments, "--jobs belongs to egdb build and verify");
    std::string folder, error;
    if (!read_folder(arguments, folder, error)) return command_error(arguments, error, 2);
    if (action == "build") return build_main(arguments, folder);
    if (action == "verify") return verify_main(arguments, folder);
    // Only probe can reach this line, since any other word was refused at the top.
    return probe_main(arguments, folder);
}

constexpr OptionEntry OPTIONS[] = {
    {"--dir", "D",
     "the database's folder; default $XDG_DATA_HOME/tavrin/egdb or ~/.local/share/tavrin/egdb "
     "(%APPDATA%\\Tavrin\\egdb on Windows)"},
    {"--pieces", "N", "build: every position of 2 to N pieces, 2 to 6 (default 6)"},
    {"--jobs", "J", "build: slices solved side by side; verify: threads sharing the check; 1 to 64 (default 1)"},
    {"--sample", "N", "verify: positions of each slice of 4 pieces or more searched, 0 to 10^9 (default 200)"},
    {"--seed", "N", "verify: the seed of the sample, 0 to 2^32 - 1 (default 1)"},
    FEN_OPTION,
};

}  // namespace

constexpr const char DETAILS[] =
    "build solves every position of 2 to N pieces with both sides present, either\n"
    "side to move, by the rules of movement alone (no draw by the tournament\n"
    "rules): a win, a loss or a draw for the side to move, with the plies to the\n"
    "end with best play (the winner the shortest, the loser the longest) up to 5\n"
    "pieces, the result alone for 6. Each slice of material is a file, a slice and\n"
    "its mirror (colours swapped) one file; a build stopped (Ctrl-C) goes on from\n"
    "the slices already written. verify checks every position against its moves,\n"
    "and by a plain search to the end every position of up to 3 pieces and a\n"
    "sample of each larger slice (the same lines whatever --jobs). probe gives a\n"
    "position's value in moves of the winner (plies rounded up), a tournament draw\n"
    "rule that could draw a win sooner (counted from the position), and its best\n"
    "moves. annotate, analyse and match --adjudicate use the database of --egdb\n"
    "DIR, or of the default folder below when it holds one.\n\n"
    "examples:\n"
    "  tavrin egdb build --pieces 4 --jobs 2\n"
    "  tavrin egdb verify --jobs 4\n"
    "  tavrin egdb probe --fen W:WK29,K22:BK4";

const CommandEntry egdb_command = {.name = "egdb",
                                   .summary = "build, check and look up the endgame database",
                                   .operands = "build|verify|probe",
                                   .min_operands = 1,
                                   .max_operands = 1,
                                   .options = OPTIONS,
                                   .details = DETAILS,
                                   .run = egdb_main};

}  // namespace tavrin::cli
