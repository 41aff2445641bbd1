// The command line of every command: help, unknown options, stray arguments
// and bad values, read from the commands' own tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"
#include "engine/builtin.h"
#include "engine/tavrin.h"
#include "host/text_file.h"
#include "search/driver.h"

namespace tavrin::cli {
namespace {

// Tests the command line in layers. The parse helper shows what parse_arguments makes of the words
// from a command's option table, read_seconds and its kin then turn the stored text into values
// and check the ranges, and run_command shows what the user sees of both. Parsing therefore
// accepts a value that is out of range, and the refusal comes from the reader. The test of the
// default hash table changes the built-in engine's own table and sets it back when it is done.
ParseOutcome parse(const CommandEntry& command, std::vector<std::string> words, Arguments& arguments,
                   std::string& error) {
    // Holds only the words after the command name, with no closing null pointer, so the count
    // passed along is what bounds it. words is a copy, which gives parse_arguments writable
    // characters, and the pointers are good only until this function returns.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return parse_arguments(command, static_cast<int>(argv.size()), argv.data(), arguments, error);
}

// Catches the usage text in memory, since print_usage writes to a FILE.
std::string usage_of(const CommandEntry& command) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    print_usage(out, command);
    // The stream has to be closed before text and size are read: they are only brought up to date
    // by a flush or a close.
    std::fclose(out);
    std::string usage(text, size);
    // The buffer was allocated by open_memstream and belongs to the caller, so it is freed once
    // the string has its copy.
    std::free(text);
    return usage;
}

TEST(CommandLine, EveryCommandHasHelpAndRefusesStrangers) {
    // A new command has to be counted here; the loop below then covers it without further changes.
    ASSERT_EQ(all_commands().size(), 16u);
    for (const CommandEntry* command : all_commands()) {
        SCOPED_TRACE(command->name);
        // The lookup must return the very same entry, so tests that go by name and tests that go
        // by pointer read one table.
        EXPECT_EQ(find_command(command->name), command);
        Arguments arguments;
        // One string serves all the parses below, and the exact comparisons hold only if each
        // message replaces the one before it.
        std::string error;
        for (const char* help : {"--help", "-h"})
            EXPECT_EQ(parse(*command, {help}, arguments, error), ParseOutcome::help);
        // Help wins wherever it stands, even after a word the command would send on.
        EXPECT_EQ(parse(*command, {"name", "--help"}, arguments, error), ParseOutcome::help);

        // A slip for --fen: the unknown option must be what is reported, not the word after it.
        EXPECT_EQ(parse(*command, {"--fem", "B:W22:B18"}, arguments, error), ParseOutcome::error);
        EXPECT_EQ(error, "unknown option '--fem'");
        // Only a command that takes no operands can call a bare word unexpected; for the others it
        // may be a valid operand.
        if (command->max_operands == 0) {
            EXPECT_EQ(parse(*command, {"B:W22:B18"}, arguments, error), ParseOutcome::error);
            EXPECT_EQ(error, "unexpected argument 'B:W22:B18'");
        }
        // The usage names every option but those tavrin passes to itself, and
        // shows an example of the command, in lines of a terminal's width.
        const std::string usage = usage_of(*command);
        // An equality of two conditions: a public option missing from the usage fails, and so does
        // an internal one that shows up. The two leading spaces look for the name as an indented
        // entry.
        for (const OptionEntry& option : command->options)
            EXPECT_EQ(usage.find(std::string("  ") + option.name) != std::string::npos, !option.internal)
                << option.name;
        size_t start = 0;
        // Measures each line without its newline: for "ab" and "cde" on two lines the widths are 2
        // and 3, and start moves just past each newline.
        for (size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, static_cast<size_t>(USAGE_WIDTH)) << usage.substr(start, end - start);
        EXPECT_NE(usage.find(std::string("tavrin ") + command->name), std::string::npos) << usage;
        EXPECT_NE(usage.find("example"), std::string::npos) << usage;
    }
    // A name close to a real one is not guessed at; the lookup gives null.
    EXPECT_EQ(find_command("undoo"), nullptr);
}

// First a table of what parsing accepts and refuses, then a look at what it stored. Whether an
// option may be repeated depends on the command's table: --engine may for match, --fen may not for
// moves.
TEST(CommandLine, OptionsValuesAndOperands) {
    const struct {
        const char* command;
        std::vector<std::string> words;
        ParseOutcome outcome;
        // Compared whole, and empty where the parse succeeds. A word is quoted up to 60 characters
        // and then cut with dots, so the long unknown option shows its two dashes and 58 letters.
        std::string error;
    } cases[] = {
        {"command", {"--engine"}, ParseOutcome::error, "--engine needs a value (PATH)"},
        {"command", {"--engine", "--fen", "x"}, ParseOutcome::error, "--engine needs a value (PATH)"},
        {"command", {"--engine", "a.so"}, ParseOutcome::error, "missing TEXT..."},
        {"command", {"set", "hashsize", "-5"}, ParseOutcome::run, ""},  // a negative number is a word
        {"command", {"--", "--name"}, ParseOutcome::run, ""},
        {"moves", {"--fen", "W:W22:B18", "--fen", "B:W22:B18"}, ParseOutcome::error, "--fen is given twice"},
        {"match", {"--engine", "a.so", "--engine", "b.so"}, ParseOutcome::run, ""},
        {"legal", {}, ParseOutcome::error, "missing MOVE"},
        {"legal", {"c3", "d4"}, ParseOutcome::run, ""},
        {"board",
         {std::string(200, 'w')},
         ParseOutcome::error,
         "unexpected argument '" + std::string(60, 'w') + "...'"},
        {"board",
         {"--" + std::string(200, 'w')},
         ParseOutcome::error,
         "unknown option '--" + std::string(58, 'w') + "...'"},
        {"match-stats", {}, ParseOutcome::error, "missing FILE.pdn..."},
        {"perft", {"--divide", "--depth", "3"}, ParseOutcome::run, ""},
        {"perft", {"--distinct", "--jobs", "4", "--depth", "3"}, ParseOutcome::run, ""},
        {"perft", {"--jobs"}, ParseOutcome::error, "--jobs needs a value (N)"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that nothing stored by one command line can help the next.
        Arguments arguments;
        std::string error;
        EXPECT_EQ(parse(*find_command(c.command), c.words, arguments, error), c.outcome) << c.command << " " << error;
        EXPECT_EQ(error, c.error) << c.command;
    }
    Arguments arguments;
    std::string error;
    ASSERT_EQ(parse(*find_command("command"), {"--engine", "x.so", "set", "hashsize", "-5"}, arguments, error),
              ParseOutcome::run);
    EXPECT_STREQ(arguments.value("--engine"), "x.so");
    // --engine takes x.so as its value and the other words stay operands in their order, with -5
    // among them rather than taken for an option.
    EXPECT_EQ(arguments.operands, (std::vector<std::string>{"set", "hashsize", "-5"}));
    ASSERT_EQ(parse(*find_command("match"), {"--engine", "a.so", "--engine", "b.so"}, arguments, error),
              ParseOutcome::run);
    // Both values are kept in the order given. arguments was used for the parse before, so the
    // exact list also shows that x.so is gone.
    EXPECT_EQ(arguments.values("--engine"), (std::vector<std::string>{"a.so", "b.so"}));
}

TEST(CommandLine, BadValuesNameTheOptionTheValueAndTheRange) {
    const struct {
        std::vector<std::string> words;
        // The beginning of the message; some entries leave off the range that another case already
        // gives.
        std::string error;
    } cases[] = {
        {{"--time", "abc"}, "bad value 'abc' for --time: seconds from 0 to 1000000"},
        {{"--time", "-1"}, "bad value '-1' for --time: seconds from 0 to 1000000"},
        // Decimal only: no other base, no blanks, no infinity.
        {{"--time", "0x10"}, "bad value '0x10' for --time: seconds from 0 to 1000000"},
        {{"--time", " 5"}, "bad value ' 5' for --time"},
        {{"--time", "1e3"}, "bad value '1e3' for --time"},
        {{"--time", "inf"}, "bad value 'inf' for --time"},
        {{"--time", "1.5.2"}, "bad value '1.5.2' for --time"},
        {{"--time", "0,5"},
         "bad value '0,5' for --time: seconds from 0 to 1000000; write the decimal point as '.', e.g. '0.5'"},
        {{"--time", "1,5,2"}, "bad value '1,5,2' for --time: seconds from 0 to 1000000"},
        {{"--depth", "0x7"}, "bad value '0x7' for --depth: a whole number from 1 to 49"},
        {{"--depth", " 7"}, "bad value ' 7' for --depth"},
        {{"--depth", "50"}, "bad value '50' for --depth: a whole number from 1 to 49"},
        {{"--depth", "7x"}, "bad value '7x' for --depth: a whole number from 1 to 49"},
        {{"--hash", "0"}, "bad value '0' for --hash: a whole number from 1 to 1048576"},
        {{"--fen", "W:W22,1:B9"}, "bad value 'W:W22,1:B9' for --fen: impossible position: White man on 1"},
        {{"--fen", "X:W22:B9"}, "bad value 'X:W22:B9' for --fen: side to move must be W or B"},
        {{"--fen", "W:W:B"}, "bad value 'W:W:B' for --fen: impossible position: there are no pieces on the board"},
        // A long value is repeated up to a line's worth.
        {{"--time", std::string(100000, '7')}, "bad value '" + std::string(60, '7') + "...' for --time"},
    };
    for (const auto& c : cases) {
        Arguments arguments;
        std::string error;
        // Parsing must succeed even with these values, as it only looks at the shape of the line;
        // otherwise the readers below would not be tested.
        ASSERT_EQ(parse(analyse_command, c.words, arguments, error), ParseOutcome::run) << error;
        double seconds = 1;
        long depth = 0;
        int hash = 0;
        host::Position position;
        // The chain stops at the first reader that fails, so error is the message of that one.
        // Each case has one bad value, and the readers of options not given must succeed: a bad
        // --fen is reached only after the other three have passed. The range of --depth is the one
        // passed here, from 1, not the narrower one the command applies itself.
        const bool read = read_seconds(arguments, "--time", 0, 1e6, seconds, error) &&
                          read_count(arguments, "--depth", 1L, 49L, depth, error) &&
                          read_hash(arguments, hash, error) && read_position(arguments, position, error);
        EXPECT_FALSE(read) << c.words[0];
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // error begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The engine's first iteration is already that deep: a shallower --depth
// would be a promise the search does not keep, so it is refused with why.
TEST(CommandLine, ADepthBelowTheEnginesFirstIterationIsRefusedWithTheReason) {
    // Checked by the compiler, so the two constants cannot drift apart unnoticed. The numbers in
    // the table below are written out and have to follow by hand if the depth changes.
    static_assert(FIRST_SEARCH_DEPTH == START_DEPTH, "the host's lowest depth is the engine's first iteration");
    const struct {
        const CommandEntry* command;
        std::vector<std::string> words;
        const char* error;  // empty: accepted
    } cases[] = {
        {&analyse_command,
         {"--depth", "1"},
         "bad value '1' for --depth: a whole number from 3 to 49; the engine's first"},
        {&analyse_command,
         {"--depth", "2"},
         "bad value '2' for --depth: a whole number from 3 to 49; the engine's first"},
        {&analyse_command, {"--depth", "3"}, ""},
        {&analyse_command,
         {"--all-moves", "--depth", "3"},
         "bad value '3' for --depth: a whole number from 4 to 49; each move's position is searched a ply less"},
        {&analyse_command, {"--depth", "50"}, "bad value '50' for --depth: a whole number from 3 to 49"},
        {&annotate_command, {"-", "--depth", "2"}, "bad value '2' for --depth: a whole number from 3 to 49; the"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.words;
        // Puts a small position in front, so the words become --fen, W:W31:B5 and then the case's
        // own.
        words.insert(words.begin(), {"--fen", "W:W31:B5"});
        // annotate is run without a position, so the two words just put in front are taken off
        // again and its - comes first once more.
        if (c.command == &annotate_command) words.erase(words.begin(), words.begin() + 2);
        const CommandRun run = run_command(*c.command, words);
        SCOPED_TRACE(c.words.back());
        // An empty error marks a case that must be accepted and really searched.
        if (*c.error == '\0') {
            EXPECT_EQ(run.status, 0) << run.err;
            // The first iteration the engine reports is the depth asked for.
            EXPECT_NE(run.out.find("[thinking] [depth 3]"), std::string::npos) << run.out;
            // With depth 3 the first iteration is also the last, so no deeper one may be reported.
            EXPECT_EQ(run.out.find("[depth 4]"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        }
    }
}

// The help of --hash says that its default, the engine's own table, is of
// a size between those of 4 and 5 that no value sets.
TEST(CommandLine, TheDefaultHashTableIsOneNoHashValueGives) {
    // The table is state of the built-in engine that outlives this test, so its size is noted here
    // and set again at the end.
    const int saved = builtin::table_figures().entries;
    char reply[TAVRIN_REPLY_MAX + 1] = "";
    // Not a plain query: each call changes the engine's table to that size and then reads how many
    // entries it got.
    const auto entries_of = [&reply](int megabytes) {
        EXPECT_EQ(enginecommand(("set hashsize " + std::to_string(megabytes)).c_str(), reply), 1);
        return builtin::table_figures().entries;
    };
    // Tries each megabyte value from 3 up to the highest, because sizes next to the default alone
    // would not show that no larger value gives it.
    for (int megabytes = 3; megabytes <= builtin::HASH_MB_MAX; ++megabytes)
        EXPECT_NE(entries_of(megabytes), ENGINE_DEFAULT_TABLE_ENTRIES) << megabytes;
    EXPECT_LT(entries_of(4), ENGINE_DEFAULT_TABLE_ENTRIES);
    EXPECT_GT(entries_of(5), ENGINE_DEFAULT_TABLE_ENTRIES);
    // Set by number of entries, as no megabyte value leads here, and needed because the calls
    // above left the table at the size for 5.
    builtin::set_table_entries(ENGINE_DEFAULT_TABLE_ENTRIES);
    ASSERT_EQ(enginecommand("get hashsize", reply), 1);
    // The reply is 2 although this table is larger than the one that 4 sets, so the figure must
    // not be compared with the megabytes given to set hashsize.
    EXPECT_STREQ(reply, "2") << "the default table's size as get hashsize gives it";
    // Ties the number written in the help text to the constant: changing one without the other
    // fails here.
    EXPECT_NE(std::string(HASH_OPTION.help).find(std::to_string(ENGINE_DEFAULT_TABLE_ENTRIES) + " entries"),
              std::string::npos);
    builtin::set_table_entries(saved);
}

// The engine answers help with the name of a page that does not come with
// it: the reply is explained, other replies are left as they are.
TEST(CommandLine, TheEnginesHelpReplyIsExplained) {
    const CommandRun help = run_command(command_command, {"help"});
    EXPECT_EQ(help.status, 0);
    // Must stand at the very start, which fixes the order: the reply, the result, then the
    // explanation in brackets.
    EXPECT_EQ(help.out.rfind("reply: missing.htm\nresult: 1\n(the name of the help page", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("the engine ships none"), std::string::npos) << help.out;
    // The counterpart: a reply that is not the help page's name must come without the explanation.
    const CommandRun name = run_command(command_command, {"name"});
    EXPECT_EQ(name.out.find("help page"), std::string::npos) << name.out;
}

// What is wrong inside a file (a game, an engine library) is no fault of
// the command line: the message names it without the usage hint, and a
// broken last game, the one --load takes by default, points to --game.
TEST(CommandLine, AFilesFaultIsNamedWithoutTheUsageHint) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavrin-file-faults-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string games = (folder / "games.pdn").string(), not_library = (folder / "engine.so").string();
    std::string error;
    // The first game is sound. In the second, 18-14 moves White's man again when it is Black's
    // turn, so the game that --load takes by default is the broken one.
    ASSERT_TRUE(host::replace_text_file(games, "1. 22-18 11-15 *\n\n1. 22-18 18-14 *\n", error)) << error;
    // The file exists and has the right ending but is plain text, so loading fails because of its
    // content and not because of a missing path.
    ASSERT_TRUE(host::replace_text_file(not_library, "not a library\n", error)) << error;
    const struct {
        const CommandEntry* command;
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {&play_command, {"--load", games}, "that is the last of the file's 2 games: --game N loads another"},
        {&play_command, {"--engine", not_library}, "cannot load the engine library"},
        {&command_command, {"--engine", not_library, "name"}, "cannot load the engine library"},
        {&legal_command, {"--engine", not_library, "c3-d4"}, "cannot load the engine library"},
        {&soak_command, {"--engine", not_library}, "cannot load the engine library"},
        {&match_command, {"--engine", not_library}, "cannot load the engine library"},
    };
    for (const auto& c : cases) {
        // Uses the first two words as a label, so every case in the table needs at least two.
        SCOPED_TRACE(c.words.front() + " " + c.words[1]);
        const CommandRun run = run_command(*c.command, c.words);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // These words belong to the usage hint, which is for faults of the command line itself.
        EXPECT_EQ(run.err.find("shows the usage"), std::string::npos) << run.err;
    }
    // The same broken game, now asked for by its number: advice to pick another with --game would
    // be out of place.
    const CommandRun second = run_command(play_command, {"--load", games, "--game", "2"});
    EXPECT_EQ(second.err.find("--game N"), std::string::npos) << "the game asked for is no default: " << second.err;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrin::cli
