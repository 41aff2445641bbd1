// A page's part against a running `tavrin serve`: a game of its own with its
// WebSocket open for the states, the actions sent as POSTs.
//   tavrin_web_client PORT play     plays White's moves, picked from the legal
//                                   ones by a seeded rule, against the engine;
//                                   prints the plies and the result and exits
//                                   0 when the game has ended
//   tavrin_web_client PORT analyse  starts an analysis, prints "analysing" once
//                                   the engine is at it, and waits until the
//                                   server closes the socket
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/web/test_client.h"

using tavrin::web::Json;
using namespace tavrin::web::testing;

namespace {

constexpr auto STATE_WAIT = std::chrono::minutes(2);

// An action of the game; false, said on stderr, when it was refused.
bool act(int port, const std::string& id, const std::string& action, const Json& body) {
    const HttpAnswer answer = http_call(port, {"POST", "/api/sessions/" + id + "/" + action, body.dump()});
    if (answer.status == 200) return true;
    std::fprintf(stderr, "web client: %s refused (HTTP %d): %s\n", action.c_str(), answer.status, answer.body.c_str());
    return false;
}

int play(int port, const std::string& id, TestSocket& page) {
    if (!act(port, id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}})) return 1;
    uint32_t seed = 2463534242u;
    size_t moved_at = SIZE_MAX;  // the ply of White's last move, not to play it twice
    for (int states = 0; states < 5000; ++states) {
        const auto message = page.next_of("state", STATE_WAIT);
        if (!message) {
            std::fprintf(stderr, "web client: no state for two minutes\n");
            return 1;
        }
        const Json& state = (*message)["state"];
        const size_t plies = state["moves"].size();
        if (!state["outcome"].is_null()) {
            std::printf("web client: the game ended after %zu plies: %s, %s\n", plies,
                        state["outcome"]["result"].get<std::string>().c_str(),
                        state["outcome"]["reason"].get<std::string>().c_str());
            return 0;
        }
        if (state["players"]["black"] != "engine" || state["position"]["side"] != "white" || state["legal"].empty() ||
            moved_at == plies)
            continue;
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        const Json& move = state["legal"][seed % state["legal"].size()];
        if (!act(port, id, "move", {{"squares", move["path"]}})) return 1;
        moved_at = plies;
    }
    std::fprintf(stderr, "web client: the game did not end\n");
    return 1;
}

int analyse(int port, const std::string& id, TestSocket& page) {
    if (!act(port, id, "analysis", {{"on", true}})) return 1;
    for (;;) {
        const auto message = page.next_of("state", STATE_WAIT);
        if (!message) {
            std::fprintf(stderr, "web client: no analysis\n");
            return 1;
        }
        const Json& search = (*message)["state"]["search"];
        if (!search.is_null() && search["state"] == "running" && !search["lines"].empty()) break;
    }
    std::printf("analysing\n");
    std::fflush(stdout);
    page.wait_closed(std::chrono::hours(1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "play") != 0 && std::strcmp(argv[2], "analyse") != 0)) {
        std::fprintf(stderr, "usage: tavrin_web_client PORT play|analyse\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const HttpAnswer created = http_call(port, {"POST", "/api/sessions", "{}"});
    const std::string id = created.status == 201 ? created.json().value("id", "") : "";
    if (id.empty()) {
        std::fprintf(stderr, "web client: no game created (HTTP %d)\n", created.status);
        return 1;
    }
    TestSocket page(port, id);
    if (!page.connected()) {
        std::fprintf(stderr, "web client: the game's WebSocket did not open\n");
        return 1;
    }
    return std::strcmp(argv[2], "play") == 0 ? play(port, id, page) : analyse(port, id, page);
}
