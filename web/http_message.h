// One HTTP request and its answer as the routes see them: plain values, kept
// apart from the library that reads and writes them on the connection.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::web {

struct HttpRequest {
    std::string method;  // "GET"
    std::string target;  // as sent: "/api/sessions/ID/pdn?notation=numeric"
    std::string host;    // the Host header
    std::string origin;  // the Origin header, empty when absent
    std::string content_type;
    // A page's tab token (the X-Tavrin-Tab header), which its socket granted;
    // none from a client that is no page.
    std::optional<std::string> tab;
    bool chunked = false;  // a Transfer-Encoding header was sent
    unsigned long long content_length = 0;
    bool upgrade = false;  // asks for a WebSocket
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond the type and length
    bool close = false;                                        // the connection ends after this answer
};

}  // namespace tavrin::web
