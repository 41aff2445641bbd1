// Reading the options of a subcommand: "--name VALUE" pairs and flags.
#pragma once

#include <string>

namespace tavrin::cli {

struct OptionCursor {
    int argc;
    char** argv;
    int index = 0;  // the option being read
};

// True when argv[index] is `name`. For an option with a value, the value is
// taken into `value` and the cursor moves past it; a missing value is an
// error. The caller advances past a flag itself.
bool option_is(const OptionCursor& cursor, const char* name);
bool take_value(OptionCursor& cursor, const char* name, std::string& value, std::string& error);

// Numbers from option values, each with a one-line reason on failure.
bool parse_seconds(const std::string& text, const char* name, double& seconds, std::string& error);
bool parse_count(const std::string& text, const char* name, int low, int high, int& count,
                 std::string& error);

}  // namespace tavrin::cli
