// tavrin command: one text command to the engine's enginecommand.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "host/engine_library.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The words after the options, joined by spaces, go to enginecommand; its
// reply and result are printed. Exit status 0 when the engine answers 1,
// 1 when it refuses or does not know the command.
int command_main(const Arguments& arguments) {
    std::string text;
    for (const std::string& word : arguments.operands) text += (text.empty() ? "" : " ") + word;
    EngineLibrary engine;
    std::string error;
    // A library that does not load is no fault of the command line.
    if (!load_engine(arguments.value("--engine"), engine, error)) return command_error(arguments, error, 2);
    char reply[TAVRIN_REPLY_MAX + 1] = "";
    const int result = engine.enginecommand(text.c_str(), reply);
    std::printf("reply: %s\nresult: %d\n", reply, result);
    // A board program shows the page of that name from its engines folder;
    // none comes with the engine.
    if (text == "help" && result == 1)
        std::printf(
            "(the name of the help page a board program would open; the engine ships none: "
            "'tavrin help command' and docs/c-interface.md list its commands)\n");
    return result == 1 ? 0 : 1;
}

constexpr OptionEntry OPTIONS[] = {ENGINE_OPTION};

}  // namespace

constexpr const char DETAILS[] =
    "The engine knows: name, about, help (answered with the name of a help page,\n"
    "missing.htm: a board program opens that page, and none comes with Tavrin),\n"
    "get hashsize, set hashsize N,\n"
    "get protocolversion, get gametype (and refuses get book / set book).\n"
    "Exit status 0 when the engine answers with result 1, 1 when it answers 0.\n"
    "Put -- before a text that starts with '-'. The engine lives as long as this\n"
    "command: a setting such as set hashsize lasts for this one call only (play,\n"
    "match and analyse take --hash for that).\n\n"
    "examples:\n"
    "  tavrin command name\n"
    "  tavrin command --engine build/libtavrin.so about";

const CommandEntry command_command = {.name = "command",
                                      .summary = "send one text command to the engine",
                                      .operands = "TEXT...",
                                      .min_operands = 1,
                                      .max_operands = -1,
                                      .options = OPTIONS,
                                      .details = DETAILS,
                                      .run = command_main};

}  // namespace tavrin::cli
