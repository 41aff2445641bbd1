/*
 * Turns the words after a command's name into an Arguments value and reads typed values out of it.
 * parse_arguments checks the words against the command's option table and keeps each value as
 * plain text; the read functions convert that text later, when the command asks for it. The
 * number, choice and shard readers leave the caller's variable alone and return true when the
 * option is absent, so the caller sets the default beforehand. A false return comes with a reason
 * in `error`, ready for one of the two functions that print errors.
 */
#include "cli/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/builtin.h"
#include "host/echo.h"
#include "host/text_file.h"

namespace tavrin::cli {
namespace {

// Looks at the first two characters only, so "-3", "-.5" and also "-3x" pass; the full check of
// the number is left to the reader of the value. The cast keeps isdigit defined for bytes above
// 127.
bool is_negative_number(const char* text) {
    return text[0] == '-' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.');
}

// A lone "-" and negative numbers are not option words, so they can stand as operands.
bool is_option_word(const char* text) { return text[0] == '-' && text[1] != '\0' && !is_negative_number(text); }

// The whole word must match, so neither a shortened name nor "--name=value" finds the entry for
// "--name".
const OptionEntry* find_option(const CommandEntry& command, const char* name) {
    for (const OptionEntry& option : command.options)
        if (std::strcmp(option.name, name) == 0) return &option;
    return nullptr;
}

std::string bad_value(const char* name, const char* text, const std::string& allowed) {
    return "bad value " + host::quoted_input(text) + " for " + name + ": " + allowed;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "12", "-3": digits only, with a sign; no blanks, no other base.
bool is_decimal_integer(const char* text) {
    if (*text == '-' || *text == '+') ++text;
    // Refuses an empty text and a sign with nothing after it.
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text)
        if (!is_digit(*text)) return false;
    return true;
}

// "1", "0.25", ".5", "-1": digits with at most one point, and a sign.
bool is_decimal_number(const char* text) {
    if (*text == '-' || *text == '+') ++text;
    int digits = 0, points = 0;
    // The first point is passed over and a second one refuses the text, as in "1.2.3". Exponents,
    // hexadecimal and "inf", which strtod would accept, are refused here too.
    for (; *text != '\0'; ++text) {
        if (is_digit(*text)) ++digits;
        else if (*text == '.' && points++ == 0) continue;
        else return false;
    }
    // Without a digit, "." or "-" would pass as a number.
    return digits > 0;
}

std::string number_text(double value) {
    char text[32];
    // %g drops trailing zeros, so a limit of 60 reads "60" and not "60.000000".
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Prints `text` as one paragraph, its words in lines of at most USAGE_WIDTH
// columns, each indented by `indent` spaces.
void print_wrapped(FILE* out, const char* text, int indent) {
    // `indent` must be below USAGE_WIDTH, since the difference is made unsigned.
    const size_t width = static_cast<size_t>(USAGE_WIDTH - indent);
    std::string line, word;
    // Moves the finished word into the line, printing the line first if the word no longer fits;
    // the 1 is the space between them. With a width of 10, "search" and "depth" need 6 + 1 + 5 =
    // 12, so "depth" starts a new line. A word longer than the width is not split and gets a line
    // to itself. An empty word is ignored, so runs of blanks collapse into one.
    const auto flush_word = [&] {
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            std::fprintf(out, "%*s%s\n", indent, "", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ' ' || *c == '\n') flush_word();
        else word += *c;
    }
    // The last word has no blank after it to push it out.
    flush_word();
    if (!line.empty()) std::fprintf(out, "%*s%s\n", indent, "", line.c_str());
}

// Prints `text`, each line indented by `indent` spaces.
void print_indented(FILE* out, const char* text, int indent) {
    const char* line = text;
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        const int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        std::fprintf(out, "%*s%.*s\n", indent, "", length, line);
        // After a last line without a newline this lands on the terminating zero, which ends the
        // loop.
        line = end ? end + 1 : line + length;
    }
}

}  // namespace

const char* Arguments::value(const char* name) const {
    // The search runs on after a match, so the last of several occurrences wins. The pointer
    // returned refers to text held in `options` and is good only while that entry lives unchanged.
    const char* found = nullptr;
    for (const auto& [option, text] : options)
        if (option == name) found = text.c_str();
    return found;
}

std::vector<std::string> Arguments::values(const char* name) const {
    std::vector<std::string> found;
    for (const auto& [option, text] : options)
        if (option == name) found.push_back(text);
    return found;
}

// An option that takes no value is stored with an empty text, so presence is judged by the pointer
// and not by the content.
bool Arguments::flag(const char* name) const { return value(name) != nullptr; }

ParseOutcome parse_arguments(const CommandEntry& command, int argc, char** argv, Arguments& arguments,
                             std::string& error) {
    // Filled aside and moved to the caller only on success; after an error or a help request
    // `arguments` is unchanged, its command included, so a caller that reports the error sets the
    // command itself.
    Arguments read;
    read.command = &command;
    bool options_ended = false;
    // Help is looked for before anything is checked, so "--bogus --help" shows the usage instead
    // of an error. After "--" the word is an ordinary operand.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) break;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return ParseOutcome::help;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        // Only the first "--" is dropped; a second one is kept as an operand.
        if (!options_ended && std::strcmp(word, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (options_ended || !is_option_word(word)) {
            read.operands.emplace_back(word);
            continue;
        }
        const OptionEntry* option = find_option(command, word);
        if (option == nullptr) {
            error = "unknown option " + host::quoted_input(word);
            return ParseOutcome::error;
        }
        if (!option->repeatable && read.flag(option->name)) {
            error = std::string(option->name) + " is given twice";
            return ParseOutcome::error;
        }
        std::string value;
        // Only a word that starts with two dashes is refused as a value: "--depth --fen" fails
        // here, while "--depth -5" goes through and is left to the range check of the reader.
        if (option->value != nullptr) {
            // An option word where the value should be means the value was left out.
            if (i + 1 >= argc || (is_option_word(argv[i + 1]) && std::strncmp(argv[i + 1], "--", 2) == 0)) {
                error = std::string(option->name) + " needs a value (" + option->value + ")";
                return ParseOutcome::error;
            }
            // Steps past the value, so that the loop does not take it for an operand.
            value = argv[++i];
        }
        read.options.emplace_back(option->name, value);
    }
    const int count = static_cast<int>(read.operands.size());
    // A negative max_operands means no limit. The operand at that index is the first one too many:
    // with a maximum of 1 and three operands, the second is named.
    if (count > command.max_operands && command.max_operands >= 0) {
        error = "unexpected argument " + host::quoted_input(read.operands[static_cast<size_t>(command.max_operands)]);
        return ParseOutcome::error;
    }
    if (count < command.min_operands) {
        error = std::string("missing ") + command.operands;
        return ParseOutcome::error;
    }
    arguments = std::move(read);
    return ParseOutcome::run;
}

void print_usage(FILE* out, const CommandEntry& command) {
    // `operands` and `details` may be empty but not null, as both are dereferenced; an option's
    // `value` is null when it takes none.
    std::fprintf(out, "usage: tavrin %s%s%s%s\n\n", command.name, command.options.empty() ? "" : " [OPTIONS]",
                 *command.operands ? " " : "", command.operands);
    std::fprintf(out, "%s\n", command.summary);
    if (!command.options.empty()) {
        std::fprintf(out, "\noptions:\n");
        for (const OptionEntry& option : command.options) {
            // Internal options are still accepted by parse_arguments; they are only left out of
            // the usage.
            if (option.internal) continue;
            std::fprintf(out, "  %s%s%s\n", option.name, option.value ? " " : "", option.value ? option.value : "");
            print_wrapped(out, option.help, 6);
        }
        std::fprintf(out, "  -h, --help\n      this text\n");
    }
    if (*command.details) {
        std::fprintf(out, "\n");
        print_indented(out, command.details, 0);
    }
}

// Returns the exit status, so a command can end with `return usage_error(...)`.
int usage_error(const Arguments& arguments, const std::string& message) {
    const char* name = arguments.command ? arguments.command->name : "";
    std::fprintf(stderr, "tavrin %s: %s (tavrin %s --help shows the usage)\n", name, message.c_str(), name);
    return 2;
}

int command_error(const Arguments& arguments, const std::string& message, int status) {
    std::fprintf(stderr, "tavrin %s: %s\n", arguments.command ? arguments.command->name : "", message.c_str());
    return status;
}

bool read_seconds(const Arguments& arguments, const char* name, double low, double high, double& value,
                  std::string& error) {
    const char* text = arguments.value(name);
    if (text == nullptr) return true;
    char* end = nullptr;
    const double parsed = is_decimal_number(text) ? std::strtod(text, &end) : 0;
    // `end` stays null when strtod was not called, so the format test must come first to keep
    // `*end` from being read. A run of digits too long for a double becomes infinite and is
    // refused by isfinite.
    if (!is_decimal_number(text) || *end != '\0' || !std::isfinite(parsed) || parsed < low || parsed > high) {
        error = bad_value(name, text, "seconds from " + number_text(low) + " to " + number_text(high));
        // A decimal comma, as many keyboards write it: say how to write it.
        std::string pointed = text;
        for (char& c : pointed)
            if (c == ',') c = '.';
        // "0,5" gets the hint "0.5"; "1,000,5" would have two points and gets none, nor does a
        // number that is merely out of range.
        if (pointed != text && is_decimal_number(pointed.c_str()))
            error += "; write the decimal point as '.', e.g. " + host::quoted_input(pointed.c_str());
        return false;
    }
    value = parsed;
    return true;
}

bool read_count(const Arguments& arguments, const char* name, int64_t low, int64_t high, int64_t& value,
                std::string& error) {
    const char* text = arguments.value(name);
    if (text == nullptr) return true;
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success, so a value
    // left by an earlier call would refuse a good number.
    errno = 0;
    const long long parsed = is_decimal_integer(text) ? std::strtoll(text, &end, 10) : 0;
    if (!is_decimal_integer(text) || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
        error = bad_value(name, text, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return false;
    }
    value = parsed;
    return true;
}

bool read_count(const Arguments& arguments, const char* name, int low, int high, int& value, std::string& error) {
    // Starts from the caller's value, so an absent option writes the same number back; a value
    // read lies between two ints, so narrowing it loses nothing.
    int64_t wide = value;
    if (!read_count(arguments, name, int64_t{low}, int64_t{high}, wide, error)) return false;
    value = static_cast<int>(wide);
    return true;
}

bool read_search_depth(const Arguments& arguments, int low, int& depth, std::string& error) {
    if (read_count(arguments, "--depth", low, builtin::MAX_DEPTH, depth, error)) return true;
    const char* text = arguments.value("--depth");
    // `text` is not null here, because read_count fails only on an option that was given. The
    // explanation is added only for whole numbers from 0 to low - 1: with `low` 4, "2" gets it,
    // while "-2" and "abc" get the plain range message.
    if (is_decimal_integer(text) && std::strtoll(text, nullptr, 10) < low && std::strtoll(text, nullptr, 10) >= 0)
        error += low == FIRST_SEARCH_DEPTH
                     ? "; the engine's first iteration already searches to depth " + std::to_string(low)
                     : "; each move's position is searched a ply less, and the engine's first iteration "
                       "already searches to depth " +
                           std::to_string(FIRST_SEARCH_DEPTH);
    return false;
}

bool read_choice(const Arguments& arguments, const char* name, std::span<const char* const> choices, std::string& value,
                 std::string& error) {
    const char* text = arguments.value(name);
    if (text == nullptr) return true;
    std::string allowed;
    // The list of allowed values is built while comparing and is complete only if nothing matched,
    // which is the one case that uses it.
    for (const char* choice : choices) {
        if (std::strcmp(choice, text) == 0) {
            value = text;
            return true;
        }
        allowed += (allowed.empty() ? "" : " or ") + std::string("'") + choice + "'";
    }
    error = bad_value(name, text, allowed);
    return false;
}

bool read_shard(const Arguments& arguments, int& shard, int& shards, std::string& error) {
    const char* text = arguments.value("--shard");
    if (text == nullptr) return true;
    int k = 0, n = 0, used = 0;
    // %n stores how many characters were consumed and does not count towards the result of 2. For
    // "2/8x" `used` is 3 and text[3] is 'x', so the text is refused; "2/8" ends there and passes,
    // and "9/8" fails on k > n.
    if (std::sscanf(text, "%d/%d%n", &k, &n, &used) != 2 || text[used] != '\0' || n < 1 || n > 100000 || k < 1 ||
        k > n) {
        error = std::string("bad value '") + text + "' for --shard: K/N with N from 1 to 100000 and K from 1 to N";
        return false;
    }
    shard = k;
    shards = n;
    return true;
}

bool read_position(const Arguments& arguments, host::Position& position, std::string& error) {
    const char* fen = arguments.value("--fen");
    if (!host::parse_game_fen(fen ? fen : host::START_FEN, position, error)) {
        // The parser's own reason is already in `error` and becomes the tail of the new message.
        error = "bad value " + host::quoted_input(fen ? fen : "") + " for --fen: " + error;
        return false;
    }
    return true;
}

bool read_database(const Arguments& arguments, std::unique_ptr<host::egdb::Database>& database, std::string& error) {
    // Lets go of any database the caller held, so that every failure below leaves a null pointer.
    database.reset();
    const char* dir = arguments.value("--egdb");
    if (arguments.flag("--no-egdb")) {
        if (dir == nullptr) return true;
        error = "give --egdb or --no-egdb, not both";
        return false;
    }
    std::string why;
    // The default folder is used only when it holds a database; a folder
    // named must.
    if (dir != nullptr && std::string_view(dir).empty()) {
        error = "--egdb needs a folder";
        return false;
    }
    database = host::egdb::open_database(dir != nullptr ? dir : "", why);
    // Without a named folder a failed open is no error: the reason is dropped and the result is
    // true with a null database, so callers must test the pointer as well.
    if (database == nullptr && dir != nullptr) {
        error = "--egdb: " + why;
        return false;
    }
    return true;
}

bool read_hash(const Arguments& arguments, int& megabytes, std::string& error) {
    // Far beyond what any engine uses, but within what the text command carries.
    constexpr int LARGEST_ASKED = 1 << 20;
    if (!read_count(arguments, "--hash", 1, LARGEST_ASKED, megabytes, error)) return false;
    // The engine takes these in silence; the user should know.
    constexpr int SMALLEST_TABLE_MB = 3;
    // The number is passed on unchanged; these messages only tell the user what the engine will
    // make of it. "--hash 2" prints that 3 is used and still leaves 2 in `megabytes`. A caller's
    // default of 0 is not checked when the option is absent, and the test for a positive number
    // keeps it from causing a message. `arguments.command` must be set here.
    if (megabytes > builtin::HASH_MB_MAX)
        std::fprintf(stderr, "tavrin %s: --hash %d is above the engine's largest table; it uses %d\n",
                     arguments.command->name, megabytes, builtin::HASH_MB_MAX);
    else if (megabytes > 0 && megabytes < SMALLEST_TABLE_MB)
        std::fprintf(stderr, "tavrin %s: --hash %d is below the engine's smallest table; it uses %d\n",
                     arguments.command->name, megabytes, SMALLEST_TABLE_MB);
    return true;
}

}  // namespace tavrin::cli
