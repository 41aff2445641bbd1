// The HTTP side of `tavrin serve`: the embedded page, the JSON API of the
// games and their event streams.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "web/engine_service.h"

namespace tavrin::web {

struct ServerLimits {
    size_t max_sessions = 16;
    std::chrono::seconds idle{30 * 60};  // an unwatched game is dropped after this
    size_t max_body = 2 << 20;           // bytes; a PDN file is the largest body
    int streams_per_session = 2;         // a duplicated tab shares its game
    std::chrono::milliseconds heartbeat{2000};  // how soon a closed tab is noticed
};

class Server {
public:
    Server(EngineService& engine, std::string engine_name, ServerLimits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the address (port 0: any free port). Returns the port, or 0 with
    // the reason. On a loopback address requests must name it as their host,
    // so that no other web site can reach the server through the browser.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop() is called from another thread.
    void run();
    // Ends the event streams, then the listener; may be called from any thread.
    void stop();

private:
    struct Routes;
    std::unique_ptr<Routes> routes_;
};

bool is_loopback_host(const std::string& host);

}  // namespace tavrin::web
