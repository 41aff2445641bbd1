#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "host/engine_library.h"

namespace tavrin::cli {

using namespace tavrin::host;

// tavrin command [--engine PATH] "TEXT": one text to enginecommand, its reply
// and its result.
int command_main(int argc, char** argv) {
    std::string text;
    const char* engine_path = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--engine" && i + 1 < argc) {
            engine_path = argv[++i];
        } else {
            if (!text.empty()) text += ' ';
            text += arg;
        }
    }
    EngineLibrary engine;
    std::string error;
    if (!load_engine(engine_path, engine, error)) {
        std::fprintf(stderr, "tavrin command: %s\n", error.c_str());
        return 2;
    }
    char reply[TAVRIN_REPLY_MAX + 1] = "";
    const int result = engine.enginecommand(text.c_str(), reply);
    std::printf("reply: %s\nresult: %d\n", reply, result);
    return 0;
}

}  // namespace tavrin::cli
