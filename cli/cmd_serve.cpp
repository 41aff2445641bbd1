// tavrin serve: the board in a browser, served by this program.
#include <cstdio>
#include <string>

#include "cli/cli.h"

#if defined(TAVRIN_WEB)
#include <pthread.h>
#include <signal.h>
#include <spawn.h>

#include <csignal>
#include <thread>

#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "web/engine_service.h"
#include "web/server.h"

extern char** environ;
#endif

namespace tavrin::cli {
namespace {

#if !defined(TAVRIN_WEB)

int serve_main(const Arguments& arguments) {
    return command_error(arguments, "this tavrin was built without its web server (cpp-httplib and nlohmann-json were not found)", 2);
}

#else

std::string page_url(const std::string& host, int port) {
    // A server on every address is opened here through the loopback one.
    const std::string shown = host == "0.0.0.0" || host == "::" ? "127.0.0.1" : host;
    const bool ipv6 = shown.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + shown + "]" : shown) + ":" + std::to_string(port) + "/";
}

void open_browser(const std::string& url) {
    pid_t pid;
    char program[] = "xdg-open";
    std::string argument = url;
    char* arguments[] = {program, argument.data(), nullptr};
    if (posix_spawnp(&pid, program, nullptr, nullptr, arguments, environ) != 0)
        std::printf("No browser could be started: open %s yourself.\n", url.c_str());
}

int serve_main(const Arguments& arguments) {
    int port = 8080;
    std::string error;
    if (!read_count(arguments, "--port", 0, 65535, port, error)) return usage_error(arguments, error);
    const std::string address = arguments.value("--host") ? arguments.value("--host") : "127.0.0.1";
    host::EngineLibrary engine;
    if (!host::load_engine(arguments.value("--engine"), engine, error)) return usage_error(arguments, error);
    const std::string name = host::engine_name(engine, "engine");

    // Ctrl-C and SIGTERM are taken by one thread, which stops the engine and
    // then the server; every other thread inherits the blocked mask. A shell
    // ignores Ctrl-C for the jobs it starts in the background: the signal
    // must reach sigwait all the same.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    web::EngineService service(engine);
    web::Server server(service, name);
    port = server.bind(address, port, error);
    if (port == 0) return command_error(arguments, error, 1);
    const std::string url = page_url(address, port);
    std::printf("%s serves its board at %s  (Ctrl-C stops it)\n", name.c_str(), url.c_str());
    if (!web::is_loopback_host(address))
        std::printf("Warning: anyone who can reach port %d of this computer can use the engine.\n", port);
    std::fflush(stdout);
    if (arguments.flag("--open")) open_browser(url);

    std::thread stopper([&] {
        int received = 0;
        sigwait(&signals, &received);
        service.shut_down();
        server.stop();
    });
    server.run();
    pthread_kill(stopper.native_handle(), SIGTERM);  // when the server ended by itself
    stopper.join();
    std::printf("\nStopped.\n");
    return 0;
}

#endif

constexpr OptionEntry OPTIONS[] = {
    {"--port", "P", "the port to listen on, 0 to 65535 (0: any free port); default 8080"},
    {"--host", "ADDRESS", "the address to listen on; default 127.0.0.1, this computer only. Any other "
                          "address lets everyone who can reach it use the engine"},
    ENGINE_OPTION,
    {"--open", nullptr, "open the page in the system's web browser"},
};

}  // namespace

const CommandEntry serve_command = {
    "serve", "play and analyse on a board in a web browser", "", 0, 0, OPTIONS,
    "Starts a web server for the board and prints the address to open. The page\n"
    "plays against the engine (each side human or engine), analyses, gives hints,\n"
    "takes moves back, sets up positions and loads and saves PDN. Each browser tab\n"
    "holds a game of its own; the engine serves one search at a time. Ctrl-C stops\n"
    "the server, the engine first.\n\n"
    "examples:\n"
    "  tavrin serve\n"
    "  tavrin serve --port 9000 --open",
    serve_main};

}  // namespace tavrin::cli
