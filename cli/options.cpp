#include "cli/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace tavrin::cli {


const char* option_value(int argc, char** argv, const char* name) {
    for (int i = 0; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

bool has_flag(int argc, char** argv, const char* name) {
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

bool parse_int(const char* text, int64_t min, int64_t max, int64_t& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
    value = parsed;
    return true;
}

bool parse_seconds(const char* text, double& seconds) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 1e6) return false;
    seconds = parsed;
    return true;
}

bool check_options(const char* command, int argc, char** argv,
                   std::initializer_list<const char*> with_value,
                   std::initializer_list<const char*> flags) {
    for (int i = 0; i < argc; ++i) {
        bool known = false;
        for (const char* name : with_value)
            if (std::strcmp(argv[i], name) == 0) {
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "tavrin %s: %s needs a value\n", command, name);
                    return false;
                }
                ++i;
                known = true;
                break;
            }
        for (const char* name : flags)
            if (!known && std::strcmp(argv[i], name) == 0) known = true;
        if (!known) {
            std::fprintf(stderr, "tavrin %s: unknown argument '%s'\n", command, argv[i]);
            return false;
        }
    }
    return true;
}

}  // namespace tavrin::cli
