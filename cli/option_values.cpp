/*
 * Finds an option by name in the raw argument list and converts its text. An absent option counts
 * as success, so callers put their default in the value before the call and treat false as a usage
 * error.
 */
#include "cli/option_values.h"

#include "cli/options.h"

namespace tavrin::cli {


bool seconds_option(int argc, char** argv, const char* name, double& value, std::string& error) {
    const char* text = option_value(argc, argv, name);
    if (text == nullptr || parse_seconds(text, value)) return true;
    error = std::string(name) + " takes seconds, e.g. 0.5, not '" + text + "'";
    return false;
}

bool count_option(int argc, char** argv, const char* name, int low, int high, int& value,
                  std::string& error) {
    const char* text = option_value(argc, argv, name);
    int64_t parsed = 0;
    if (text == nullptr) return true;
    if (parse_int(text, low, high, parsed)) {
        // The limits are ints, so a number accepted between them fits the cast.
        value = static_cast<int>(parsed);
        return true;
    }
    error = std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not '" + text + "'";
    return false;
}

// Any text will do, even an empty one, so there is no error to report.
bool text_option(int argc, char** argv, const char* name, std::string& value) {
    const char* text = option_value(argc, argv, name);
    if (text != nullptr) value = text;
    return true;
}

}  // namespace tavrin::cli
