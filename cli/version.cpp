// tavrin --version. The version is the one in the engine's name, the single
// place it is kept; the build reads it from there too.
#include <cstdio>
#include <string_view>

#include "cli/cli.h"
#include "engine/builtin.h"

namespace tavrin::cli {

int print_version() {
    const std::string_view name = builtin::engine_name();
    const std::string_view version = name.substr(name.rfind('v') + 1);
    std::printf("tavrin %.*s\nengine: %s\n", static_cast<int>(version.size()), version.data(), builtin::engine_name());
    return 0;
}

}  // namespace tavrin::cli
