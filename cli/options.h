// Small helpers for reading subcommand options.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tavrin::cli {


// Value following `name` in argv, or null when the option is absent.
const char* option_value(int argc, char** argv, const char* name);
bool has_flag(int argc, char** argv, const char* name);

// Whole-text conversions; false for anything but a number in range. 64 bits
// wide on every platform: long is 32 bits on Windows and 32-bit Linux.
bool parse_int(const char* text, int64_t min, int64_t max, int64_t& value);
bool parse_seconds(const char* text, double& seconds);

// Checks that every argument is a known option (taking a value when listed in
// `with_value`) or a known flag; prints a one-line error naming the first
// stranger.
bool check_options(const char* command, int argc, char** argv,
                   std::initializer_list<const char*> with_value,
                   std::initializer_list<const char*> flags);

}  // namespace tavrin::cli
