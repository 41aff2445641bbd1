// tavrin serve: the board in a browser, served by this program.
#include <cstdio>
#include <string>

#include "cli/cli.h"

#if defined(TAVRIN_WEB)
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/egdb_probe.h"
#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "web/api.h"
#include "web/engine_service.h"
#include "web/game_store.h"
#include "web/server.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif
#endif

namespace tavrin::cli {
namespace {

constexpr int DEFAULT_PORT = 8080;

#if !defined(TAVRIN_WEB)

int serve_main(const Arguments& arguments) {
    return command_error(arguments,
                         "this tavrin was built without its web server (Boost and nlohmann-json were not found)", 2);
}

#else

struct ServeSettings {
    std::string host = "127.0.0.1";
    int port = DEFAULT_PORT;
    const char* engine = nullptr;  // the built-in one
    std::string games;             // the games file; empty for the user's data folder's
    std::string egdb;              // the endgame database's folder; empty for the user's
    bool no_egdb = false;
    bool open = false;
    bool verbose = false;
    bool double_clicked = false;  // in a window of its own, started from Explorer
};

// The server's own lines on the terminal. Standard output itself goes nowhere
// while the server runs: the engine echoes every status line there, as may
// any engine library, which would flood the terminal. The server keeps those
// lines for the pages, and shows them here tagged by game when verbose.
class ServerConsole {
public:
    ServerConsole() {
        std::fflush(stdout);
#if defined(_WIN32)
        saved_ = _dup(_fileno(stdout));
        const int nowhere = _open("NUL", _O_WRONLY);
        if (saved_ >= 0 && nowhere >= 0 && _dup2(nowhere, _fileno(stdout)) == 0) out_ = _fdopen(saved_, "w");
        if (nowhere >= 0) _close(nowhere);
#else
        saved_ = dup(STDOUT_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && nowhere >= 0 && dup2(nowhere, STDOUT_FILENO) >= 0) out_ = fdopen(saved_, "w");
        if (nowhere >= 0) close(nowhere);
#endif
        if (out_ == nullptr) out_ = stdout;  // nothing to redirect: the lines go as they would
    }
    ~ServerConsole() {
        if (out_ == stdout) return;
        std::fflush(stdout);
        std::fflush(out_);
#if defined(_WIN32)
        _dup2(saved_, _fileno(stdout));
#else
        dup2(saved_, STDOUT_FILENO);
#endif
        std::fclose(out_);
    }
    ServerConsole(const ServerConsole&) = delete;
    ServerConsole& operator=(const ServerConsole&) = delete;

    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::fprintf(out_, "%s\n", text.c_str());
        std::fflush(out_);
    }

private:
    std::mutex mutex_;
    int saved_ = -1;
    FILE* out_ = nullptr;
};

std::string page_url(const std::string& host, int port) {
    // A server on every address is opened here through the loopback one.
    const std::string shown = host == "0.0.0.0" || host == "::" ? "127.0.0.1" : host;
    const bool ipv6 = shown.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + shown + "]" : shown) + ":" + std::to_string(port) + "/";
}

void say_open_yourself(ServerConsole& console, const std::string& url) {
    console.line("No web browser could be started: open " + url + " in one yourself.");
}

// What a stop signal does once the server is there: a signal that comes
// before is kept and acted on then. The stop runs under the lock, so that
// forget() waits for one under way to end.
class StopAction {
public:
    void when_asked(std::function<void()> stop) {
        std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
        if (asked_ && stop_) stop_();
    }
    // Before what the stop touches is gone: a later signal does nothing.
    void forget() {
        std::lock_guard lock(mutex_);
        stop_ = nullptr;
    }

protected:
    void ask() {
        std::lock_guard lock(mutex_);
        if (asked_) return;
        asked_ = true;
        if (stop_) stop_();
    }

private:
    std::mutex mutex_;
    std::function<void()> stop_;
    bool asked_ = false;
};

#if defined(_WIN32)

void open_browser(const std::shared_ptr<ServerConsole>& console, const std::string& url) {
    const std::wstring wide(url.begin(), url.end());  // the address is ASCII
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (started <= 32) say_open_yourself(*console, url);
}

// Ctrl-C, Ctrl-Break and the closing of the console window: the console
// calls the handler on a thread of its own.
class StopSignals : public StopAction {
public:
    StopSignals() {
        current_.store(this);
        SetConsoleCtrlHandler(on_event, TRUE);
    }
    ~StopSignals() {
        finished_.store(true);
        SetConsoleCtrlHandler(on_event, FALSE);
        current_.store(nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static BOOL WINAPI on_event(DWORD event) {
        StopSignals* signals = current_.load();
        if (signals == nullptr) return FALSE;
        signals->ask();
        // A closing window ends the process as soon as this returns: the
        // server is given a few seconds to stop the engine and the pages.
        if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
            for (int wait = 0; wait < 40 && !signals->finished_.load(); ++wait) Sleep(100);
        return TRUE;
    }

    static inline std::atomic<StopSignals*> current_{nullptr};
    std::atomic<bool> finished_{false};
};

#else

// xdg-open returns once the browser is asked to open the page; it fails when
// the desktop has none, which is learnt only when it ends.
void open_browser(const std::shared_ptr<ServerConsole>& console, const std::string& url) {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    char program[] = "xdg-open";
    std::string argument = url;
    char* arguments[] = {program, argument.data(), nullptr};
    const int failed = posix_spawnp(&pid, program, &quiet, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed != 0) return say_open_yourself(*console, url);
    // Not joined: a desktop without a launcher may keep xdg-open until the
    // browser ends.
    std::thread([console, url, pid] {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            say_open_yourself(*console, url);
    }).detach();
}

// Ctrl-C and SIGTERM are taken by one thread, which stops the engine and then
// the server. They are blocked before any other thread starts, so that every
// thread inherits the mask. A shell ignores Ctrl-C for the jobs it starts in
// the background: the signal must reach sigwait all the same.
class StopSignals : public StopAction {
public:
    StopSignals() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        thread_ = std::thread([this] {
            int received = 0;
            sigwait(&signals_, &received);
            ask();
        });
    }
    ~StopSignals() {
        forget();
        pthread_kill(thread_.native_handle(), SIGTERM);  // when the server ended by itself
        thread_.join();
        pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    sigset_t signals_;
    std::thread thread_;
};

#endif

int run_server(const ServeSettings& settings, const Arguments& arguments) {
    std::string error;
    host::EngineLibrary engine;
    if (!host::load_engine(settings.engine, engine, error)) return command_error(arguments, error, 2);
    const std::string name = host::engine_name(engine, "engine");

    // The database is opened once and shared by every game. Missing from the
    // user's folder, the board goes on without it; a folder named that holds
    // none is a mistake to be told.
    std::unique_ptr<host::egdb::Database> database;
    if (!settings.no_egdb) {
        std::string why;
        database = host::egdb::open_database(settings.egdb, why);
        if (!database && !settings.egdb.empty()) return command_error(arguments, why, 2);
    }

    // Before any thread starts, the store's writer among them: they inherit
    // the blocked stop signals.
    StopSignals signals;
    // A games file that cannot be kept (unreadable, or no PDN) is left as it
    // is, and the server does not start: the board would lose its games.
    const std::string games = settings.games.empty() ? web::default_games_path(error) : settings.games;
    if (games.empty()) return command_error(arguments, error, 2);
    const auto store = web::GameStore::open(games, error);
    if (!store)
        return command_error(
            arguments,
            "cannot keep the board's games: " + error + "; move the file away or name another with --games FILE", 2);

    const auto console = std::make_shared<ServerConsole>();
    web::ServerLog log{[console](const std::string& line) { console->line(line); }, settings.verbose};
    web::EngineService service(engine);
    web::Server server(service, name, {}, log, store.get(), database.get());
    int port = server.bind(settings.host, settings.port, error);
    // A second double-click finds the first one's port taken: any other will do.
    if (port == 0 && settings.double_clicked) port = server.bind(settings.host, 0, error);
    if (port == 0) {
        service.shut_down();
        return command_error(arguments, error, 1);
    }
    const std::string url = page_url(settings.host, port);
    if (settings.double_clicked)
        console->line("The board is open at " + url + " in your web browser; closing this window stops it.");
    else console->line(name + " serves its board at " + url + "  (Ctrl-C stops it)");
    console->line("The games are kept in " + store->path());
    if (database)
        console->line("The endgame database of up to " + std::to_string(database->pieces()) + " pieces is in " +
                      database->folder());
    if (!web::is_loopback_address(settings.host))
        console->line("Warning: anyone who can reach port " + std::to_string(port) +
                      " of this computer can use the engine.");
    if (settings.open) open_browser(console, url);

    signals.when_asked([&] {
        service.shut_down();
        server.stop();
    });
    server.run();
    signals.forget();
    service.shut_down();
    console->line("Stopped.");
    return 0;
}

int serve_main(const Arguments& arguments) {
    ServeSettings settings;
    std::string error;
    if (!read_count(arguments, "--port", 0, 65535, settings.port, error)) return usage_error(arguments, error);
    if (const char* host = arguments.value("--host")) settings.host = host;
    settings.engine = arguments.value("--engine");
    if (const char* games = arguments.value("--games")) settings.games = games;
    if (const char* egdb = arguments.value("--egdb")) settings.egdb = egdb;
    settings.no_egdb = arguments.flag("--no-egdb");
    if (settings.no_egdb && !settings.egdb.empty())
        return usage_error(arguments, "--egdb and --no-egdb exclude each other");
    settings.open = arguments.flag("--open");
    settings.verbose = arguments.flag("--verbose");
    return run_server(settings, arguments);
}

#endif

constexpr OptionEntry OPTIONS[] = {
    {"--port", "P", "the port to listen on, 0 to 65535 (0: any free port); default 8080"},
    {"--host", "ADDRESS",
     "the address to listen on; default 127.0.0.1, this computer only. Any other "
     "address lets everyone who can reach it use the engine"},
    ENGINE_OPTION,
    {"--games", "FILE",
     "the PDN file the board keeps its games in, saved after every move; default "
     "$XDG_DATA_HOME/tavrin/games.pdn or ~/.local/share/tavrin/games.pdn (%APPDATA%\\Tavrin\\games.pdn "
     "on Windows). Games in it that the board did not write are kept as they are; a file that is not PDN is "
     "never overwritten: the server does not start"},
    {"--egdb", "DIR",
     "the endgame database's folder (tavrin egdb build); default $XDG_DATA_HOME/tavrin/egdb or "
     "~/.local/share/tavrin/egdb (%APPDATA%\\Tavrin\\egdb on Windows), used when it holds one. The board "
     "shows the database's value of the position and the engine plays its moves there"},
    {"--no-egdb", nullptr, "use no endgame database"},
    {"--open", nullptr, "open the page in the system's web browser"},
    {"--verbose", nullptr, "show the engine's lines too, each tagged with its game"},
};

}  // namespace

constexpr const char DETAILS[] =
    "Starts a web server for the board and prints the address to open. The page\n"
    "plays against the engine (each side human or engine), analyses, gives hints,\n"
    "takes moves back, sets up positions and loads and saves PDN. Each browser tab\n"
    "holds a game of its own; the engine serves one search at a time. Every game\n"
    "is saved as it goes in the games file (--games), so that a page gets its game\n"
    "back after a restart and lists the earlier ones under \"My games\". The terminal\n"
    "shows each game started and ended. With an endgame database (--egdb), the\n"
    "board shows the value of a position it holds, and the engine plays its moves.\n"
    "Ctrl-C stops the server, the engine first.\n"
    "On Windows, tavrin.exe started by a double-click runs 'serve --open'.\n\n"
    "examples:\n"
    "  tavrin serve\n"
    "  tavrin serve --port 9000 --open\n"
    "  tavrin serve --games ~/checkers/board-games.pdn\n"
    "  tavrin serve --egdb ~/checkers/egdb";

const CommandEntry serve_command = {.name = "serve",
                                    .summary = "play and analyse on a board in a web browser",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = serve_main};

int serve_double_clicked() {
#if defined(TAVRIN_WEB)
    ServeSettings settings;
    settings.open = true;
    settings.double_clicked = true;
    Arguments arguments;
    arguments.command = &serve_command;
    const int status = run_server(settings, arguments);
#else
    const int status = serve_main(Arguments{&serve_command, {}, {}});
#endif
    if (status != 0) {
        std::fprintf(stderr, "Press Enter to close this window.\n");
        std::getchar();
    }
    return status;
}

}  // namespace tavrin::cli
