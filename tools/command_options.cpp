/*
 * Matches options at a cursor, takes their values and turns the text into bounded numbers. A
 * failure returns false with a reason in the error string and leaves the output as it was.
 */
#include "command_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavrin::cli {

bool option_is(const OptionCursor& cursor, const char* name) {
    return cursor.index < cursor.argc && std::strcmp(cursor.argv[cursor.index], name) == 0;
}

bool take_value(OptionCursor& cursor, const char* name, std::string& value, std::string& error) {
    if (cursor.index + 1 >= cursor.argc) {
        error = std::string(name) + " needs a value";
        return false;
    }
    // The cursor is left on the value itself, so one more advance reaches the next option.
    value = cursor.argv[++cursor.index];
    return true;
}

bool parse_seconds(const std::string& text, const char* name, double& seconds, std::string& error) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text leaves end on the terminator, so it needs its own test. strtod also reads "nan",
    // which would slip through both range comparisons.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > 1e6) {
        error = std::string(name) + " takes seconds, e.g. 0.5, not '" + text + "'";
        return false;
    }
    seconds = value;
    return true;
}

bool parse_count(const std::string& text, const char* name, int low, int high, int& count,
                 std::string& error) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) {
        error = std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not '" + text + "'";
        return false;
    }
    count = static_cast<int>(value);
    return true;
}

}  // namespace tavrin::cli
