// The connections of `tavrin serve`: HTTP requests answered by the routes of
// web/api.h, and one WebSocket per page, on which the game's state goes out
// at every change. Asynchronous, on a few threads: every read has a deadline,
// so a slow or silent client costs a socket, never a thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "web/api.h"
#include "web/engine_service.h"
#include "web/game_store.h"
#include "web/server_log.h"

namespace tavrin::web {

class Server {
public:
    // With a store, the games are saved there as they go; with a database,
    // their endings are looked up in it. Both must outlive the server.
    Server(EngineService& engine, std::string engine_name, ServerLimits limits = {}, ServerLog log = {},
           GameStore* store = nullptr, host::egdb::Database* database = nullptr);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on the address (port 0: any free port). Returns the port, or 0
    // with the reason ("port 8080 is in use: try --port 0"). The port is this
    // server's alone: a second server on it is refused, not let share it.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop() is called, on limits.threads threads (this one among them).
    void run();
    // Closes the listener and every connection, the pages told that the
    // server is stopping; run() returns soon after. May be called from any
    // thread, before run() too.
    void stop();
    // Called on the background thread before each piece of work done there
    // (a PDN text read): a test holds it to see the other pages answered.
    void set_work_hook(std::function<void()> hook);

    struct Impl;  // server.cpp's own

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin::web
