// The routes of `tavrin serve`: the embedded page and the JSON API of the
// games, one table of method, path and handler (api.cpp), as plain functions
// from a request to its answer. A game's actions are POSTs; its WebSocket
// carries the game's state to the page, one way. The connections that carry
// them live in server.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/engine_service.h"
#include "web/http_message.h"
#include "web/server_log.h"
#include "web/session_table.h"

namespace tavrin::web {

struct ServerLimits {
    size_t max_sessions = 16;            // a soft bound (session_table.h)
    std::chrono::seconds idle{30 * 60};  // an unwatched game is dropped after this
    size_t max_body = 2 << 20;           // bytes; a PDN file is the largest body
    int sockets_per_session = 2;         // a duplicated tab shares its game
    // A request's header must have come this long after the connection, or
    // after the answer before it on a kept-alive one; its body this long after.
    std::chrono::milliseconds header_time{10000};
    std::chrono::milliseconds body_time{4000};
    // A WebSocket silent this long is pinged; silent twice as long, closed.
    std::chrono::milliseconds ping_time{10000};
    int threads = 2;  // that run the connections
    // Open connections at once, WebSockets too; 0 for as many as the
    // process's descriptors allow, less a reserve (connection_budget.h).
    size_t max_connections = 0;
};

// The page's WebSocket closes with one of these codes, its reason in words,
// when the server sends it away for good; any other close it may retry.
inline constexpr unsigned short CLOSE_TOO_MANY_TABS = 4429;
inline constexpr unsigned short CLOSE_GAME_DROPPED = 4404;

// A page's actions carry the tab token its WebSocket granted in this header.
// An action that carries one is taken only while that socket watches the
// game: a tab sent away (too many tabs) or cut off would otherwise play on a
// board it no longer sees. A client that is no page sends no such header.
inline constexpr const char* TAB_HEADER = "X-Tavrin-Tab";

class Api {
public:
    // With a store, every game is saved there as it goes (game_store.h).
    // With a database, the games look their endings up in it (session.h).
    Api(EngineService& engine, std::string engine_name, const ServerLimits& limits, ServerLog log,
        GameStore* store = nullptr, host::egdb::Database* database = nullptr);

    const ServerLimits& limits() const { return limits_; }
    // The address the server listens on: a request must name it, or this
    // computer by a loopback name, with the port.
    void listen_at(const std::string& host, int port);

    // A request whose header has come: its refusal (a foreign host, a body in
    // chunks, of the wrong type or too large), or nothing to read its body.
    std::optional<HttpResponse> refuse_early(const HttpRequest& head);
    // The answer to a whole request.
    HttpResponse answer(const HttpRequest& request);
    // Whether the answer takes long work (a PDN text read and replayed), which
    // the server does off the threads that run the connections; answer() does
    // it on whatever thread calls it.
    static bool takes_work(const HttpRequest& request);
    // A WebSocket upgrade: the game whose page opens it, or null with the
    // answer that refuses it.
    std::shared_ptr<Session> socket_session(const HttpRequest& request, HttpResponse& refusal);

    // The reply to any message a page sends on its WebSocket, which takes
    // no actions: {"kind": "error", "error": ...}.
    static std::string socket_refusal();
    // {"kind": "tab", "tab": TOKEN}: the first message of a watching socket.
    static std::string tab_message(const std::string& tab);
    // {"kind": "state", "state": ...}
    static std::string state_message(Session& session);
    // {"kind": "error", "error": ...}
    static std::string error_message(const host::Reason& error);

    // Every failure is answered in JSON with its reason: {"error": text,
    // "error_kind", "error_params"} (game_json.h, put_reason).
    static HttpResponse error_response(int status, const host::Reason& reason);

    void close_all();

private:
    std::shared_ptr<Session> session_at(std::string_view id, HttpResponse& refusal);

    const ServerLimits limits_;
    SessionTable sessions_;
    std::string host_;
    int port_ = 0;
};

// Whether a Host header names this server: localhost, 127.0.0.1, [::1] or
// the address it listens on, with its port (which may be left out only when
// it is 80). A server on every address (0.0.0.0, ::) also takes any address
// in figures: only a name can be made to point here by someone else's DNS.
bool host_allowed(std::string_view header, const std::string& listen_host, int port);

// 127.x.x.x, ::1 or localhost: an address that only this computer reaches.
bool is_loopback_address(const std::string& host);

}  // namespace tavrin::web
