// The command line of every tavrin command read the same way: a table of the
// command's options and arguments, from which come both the checks (an
// unknown option, a stray argument, a missing value) and the usage text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/egdb_probe.h"
#include "host/pdn.h"
#include "host/position_text.h"

namespace tavrin::cli {

struct OptionEntry {
    const char* name;   // "--time"
    const char* value;  // what the value is, "S" or "FILE"; null for a flag
    const char* help;   // what it does, with its default and range; the usage wraps it
    bool repeatable = false;
    bool internal = false;  // passed by tavrin to itself, left out of the usage
};

struct Arguments;

struct CommandEntry {
    const char* name;
    const char* summary;             // one line in the list of commands
    const char* operands;            // the words after the options in the usage line, "" for none
    int min_operands, max_operands;  // max_operands -1 for any number
    std::span<const OptionEntry> options;
    const char* details;  // more about the command and an example or two
    int (*run)(const Arguments& arguments);
};

// The command line of one command, checked against its entry in the table.
struct Arguments {
    const CommandEntry* command = nullptr;
    std::vector<std::pair<std::string, std::string>> options;  // in order; a flag's value is empty
    std::vector<std::string> operands;

    // The value of an option (the last when repeated), or null when absent.
    const char* value(const char* name) const;
    std::vector<std::string> values(const char* name) const;
    bool flag(const char* name) const;
};

enum class ParseOutcome { run, help, error };

// Reads argv against the command's entry. --help or -h anywhere asks for the
// usage. An argument starting with '-' (but not a negative number) is an
// option; "--" ends the options.
ParseOutcome parse_arguments(const CommandEntry& command, int argc, char** argv, Arguments& arguments,
                             std::string& error);

// The usage of a command, every line within USAGE_WIDTH columns.
inline constexpr int USAGE_WIDTH = 80;
void print_usage(FILE* out, const CommandEntry& command);

// "tavrin CMD: MESSAGE (tavrin CMD --help shows the usage)" on standard error,
// for every error in what the command line gives; returns 2.
int usage_error(const Arguments& arguments, const std::string& message);
// "tavrin CMD: MESSAGE" on standard error; returns `status`.
int command_error(const Arguments& arguments, const std::string& message, int status);

// Option values, written in decimal. Each leaves `value` as it is when the
// option is absent and fails with a reason naming the option, the value (cut
// to a line's worth) and the allowed range.
bool read_seconds(const Arguments& arguments, const char* name, double low, double high, double& value,
                  std::string& error);
// 64 bits wide on every build: long has 32 on Windows and 32-bit Linux, too
// few for a seed up to 2^32 - 1 or a node count.
bool read_count(const Arguments& arguments, const char* name, int64_t low, int64_t high, int64_t& value,
                std::string& error);
bool read_count(const Arguments& arguments, const char* name, int low, int high, int& value, std::string& error);
bool read_choice(const Arguments& arguments, const char* name, std::span<const char* const> choices, std::string& value,
                 std::string& error);

// The engine's search begins with an iteration of this depth, so a smaller
// --depth would search as deep all the same: it is refused with the reason.
inline constexpr int FIRST_SEARCH_DEPTH = 3;
// --depth D of a search, from `low` (FIRST_SEARCH_DEPTH, or more where the
// search starts a ply below the position given) to the engine's deepest.
bool read_search_depth(const Arguments& arguments, int low, int& depth, std::string& error);

// --shard K/N: this run is shard K of N; `shard` and `shards` stay as they
// are when the option is absent.
bool read_shard(const Arguments& arguments, int& shard, int& shards, std::string& error);

// The position of --fen, or the start position; a position no game can
// reach is refused with the reason.
bool read_position(const Arguments& arguments, host::Position& position, std::string& error);

// The hash size of --hash (absent: 0, the engine's own), with a note on
// standard error when the engine's limit lowers it.
bool read_hash(const Arguments& arguments, int& megabytes, std::string& error);

// The options that say which engine and which position, shared by the
// commands that take them.
inline constexpr OptionEntry FEN_OPTION = {
    "--fen", "FEN",
    "the position, e.g. W:W21,22,K29:B1,2,K5 (side to move, White's and Black's squares, "
    "K for a king; squares as numbers 1..32 or a1..h8); default: the start position"};
inline constexpr OptionEntry ENGINE_OPTION = {
    "--engine", "PATH", "the engine: 'builtin' (the default, built into tavrin) or the path of an engine library"};
inline constexpr OptionEntry HASH_OPTION = {
    "--hash", "MB",
    "transposition table size sent as 'set hashsize MB'; the engine uses 3 to 128 "
    "(smaller values count as 3, larger as 128) and makes the table the largest prime number "
    "of entries at or below (MB - 2) x 87381; default: none sent, the engine's own table of "
    "199999 entries (get hashsize answers 2), between the sizes of 4 and 5, which no value gives"};
// The engine's table before any 'set hashsize', as the help of --hash gives it.
inline constexpr int ENGINE_DEFAULT_TABLE_ENTRIES = 199999;

inline constexpr OptionEntry MAX_TIME_OPTION = {
    "--max-time", "S",
    "hard limit of an engine move: its stop flag is raised after S seconds, 0 to 1000000; "
    "default three times --time and at least --time + 1; 0 turns it off"};
inline constexpr OptionEntry MAX_MOVES_OPTION = {
    "--max-moves", "N", "a draw after N moves by each side, 0 to 100000, 0 for no cap (default 200)"};
inline constexpr OptionEntry EGDB_OPTION = {
    "--egdb", "DIR",
    "the endgame database's folder (default: the user's, as 'tavrin egdb --help' names it, "
    "when it holds one)"};
inline constexpr OptionEntry NO_EGDB_OPTION = {"--no-egdb", nullptr, "use no endgame database"};

// The endgame database of --egdb DIR, or of the default folder when that
// holds one; null with --no-egdb or without one. False with the reason when
// DIR holds none or both options are given.
bool read_database(const Arguments& arguments, std::unique_ptr<host::egdb::Database>& database, std::string& error);

inline constexpr OptionEntry ALGEBRAIC_OPTION = {"--algebraic", nullptr,
                                                 "write the PDN moves as c3-d4 instead of 22-18"};

}  // namespace tavrin::cli
