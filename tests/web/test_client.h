// A client of the web server for its tests, as a browser tab is one: HTTP
// requests on connections of their own, and a page's WebSocket that gathers
// the messages it receives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "web/game_json.h"

namespace tavrin::web::testing {

struct HttpAnswer {
    int status = 0;                              // 0: no answer came
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    Json json() const { return Json::parse(body, nullptr, false); }
    std::string header(const std::string& name) const;
};

struct HttpCall {
    HttpCall(std::string call_method, std::string call_target, std::string call_body = "")
        : method(std::move(call_method)), target(std::move(call_target)), body(std::move(call_body)) {}

    std::string method;
    std::string target;
    std::string body;
    std::string content_type = "application/json";
    std::string host;  // default: 127.0.0.1:PORT
    std::vector<std::pair<std::string, std::string>> headers;
};

HttpAnswer http_call(int port, const HttpCall& call);

// Sends `request` as it stands on a connection of its own and returns all
// that comes back until the server closes it or `limit` passes.
std::string raw_exchange(int port, const std::string& request,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// A connection that sends what it is given, when it is given it.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool send(const std::string& bytes);

private:
    int socket_ = -1;
};

// A page's WebSocket on the game `id`.
class TestSocket {
public:
    TestSocket(int port, const std::string& id);
    ~TestSocket();
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;

    bool connected() const { return connected_; }

    void send(const std::string& text);
    void send(const Json& message) { send(message.dump()); }
    // The next message, or nothing when none comes in time or the socket closed.
    std::optional<Json> next(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The next message of this kind; the others before it are skipped.
    std::optional<Json> next_of(const std::string& kind, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until the server has closed the socket; its close code and reason.
    bool wait_closed(std::chrono::milliseconds limit = std::chrono::seconds(30));
    int close_code();
    std::string close_reason();
    // Ends the connection without a close handshake, as a tab that is killed.
    void drop();

private:
    struct Link;
    std::unique_ptr<Link> link_;
    bool connected_ = false;
    std::thread thread_;
};

}  // namespace tavrin::web::testing
