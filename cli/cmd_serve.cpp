// tavrin serve: the board in a browser, served by this program.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/option_values.h"
#include "cli/options.h"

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

#if !defined(TAVRIN_WEB)

int serve_main(int, char**) {
    std::fprintf(stderr, "tavrin serve: this tavrin was built without its web server "
                         "(cpp-httplib and nlohmann-json were not found)\n");
    return 2;
}

#else

namespace {

constexpr const char* USAGE = "usage: tavrin serve [--port 8080] [--host 127.0.0.1] [--engine PATH] [--open]\n";

struct ServeOptions {
    int port = 8080;  // 0: any free port
    std::string host = "127.0.0.1";
    std::string engine_path = "builtin";
    bool open = false;
};

bool parse_serve_options(int argc, char** argv, ServeOptions& options, std::string& error) {
    if (!check_options("serve", argc, argv, {"--port", "--host", "--engine"}, {"--open"}))
        return false;  // the helper has said which argument
    options.open = has_flag(argc, argv, "--open");
    return count_option(argc, argv, "--port", 0, 65535, options.port, error) &&
           text_option(argc, argv, "--host", options.host) &&
           text_option(argc, argv, "--engine", options.engine_path);
}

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

}  // namespace

int serve_main(int argc, char** argv) {
    ServeOptions options;
    std::string error;
    if (!parse_serve_options(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "tavrin serve: %s\n", error.c_str());
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    host::EngineLibrary engine;
    if (!host::load_engine(options.engine_path.c_str(), engine, error)) {
        std::fprintf(stderr, "tavrin serve: %s\n", error.c_str());
        return 2;
    }
    const std::string name = host::engine_name(engine, "engine");

    // Ctrl-C and SIGTERM are taken by one thread, which stops the engine and
    // then the server; every other thread inherits the blocked mask.
    // A shell ignores Ctrl-C for the jobs it starts in the background: the
    // signal must reach sigwait all the same.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    web::EngineService service(engine);
    web::Server server(service, name);
    const int port = server.bind(options.host, options.port, error);
    if (port == 0) {
        std::fprintf(stderr, "tavrin serve: %s\n", error.c_str());
        return 1;
    }
    const std::string url = page_url(options.host, port);
    std::printf("%s serves its board at %s  (Ctrl-C stops it)\n", name.c_str(), url.c_str());
    if (!web::is_loopback_host(options.host))
        std::printf("Warning: anyone who can reach port %d of this computer can use the engine.\n", port);
    std::fflush(stdout);
    if (options.open) open_browser(url);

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

}  // namespace tavrin::cli
