// The server's actions, any bytes as their bodies, on a live game of the
// server's API called in-process. Each input is a fresh game: a series of
// requests, one a line,
//   ACTION[?QUERY] BODY     POST to the game's ACTION ("move", "pdn", ...)
//   GET [ACTION[?QUERY]]    its state, or its PDN ("pdn?notation=algebraic")
//   pdn-file[?QUERY] TEXT   a PDN file: TEXT is the rest of the input
// No page watches the game, so the engine never searches and every answer
// follows from the input alone. After each request: the answer is JSON (a
// PDN for the PDN), never a 5xx, and a refusal says why and changes nothing;
// the game's moves replay legally from its start to the position shown.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "host/engine_library.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "web/api.h"

using namespace tavrin;
using web::Json;

namespace {

constexpr int MAX_REQUESTS = 64;

struct Server {
    host::EngineLibrary library;
    std::unique_ptr<web::EngineService> engine;

    Server() {
        std::string error;
        FUZZ_CHECK(host::load_engine(nullptr, library, error));
        engine = std::make_unique<web::EngineService>(library);
    }
};

web::HttpRequest request(std::string method, std::string target, std::string_view body,
                         std::string_view type = "application/json") {
    web::HttpRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.host = "127.0.0.1:8080";
    request.content_type = type;
    request.content_length = body.size();
    request.body = body;
    return request;
}

Json parsed(const std::string& text) {
    Json json = Json::parse(text, nullptr, false);
    FUZZ_CHECK(!json.is_discarded());
    return json;
}

void check_refusal(const Json& answer) {
    FUZZ_CHECK(answer.is_object());
    const auto error = answer.find("error");
    FUZZ_CHECK(error != answer.end() && error->is_string());
    fuzz::check_message(error->get<std::string>());
}

void check_answer(const web::HttpResponse& response) {
    FUZZ_CHECK(response.status >= 200 && response.status < 500);
    if (response.content_type.starts_with("application/x-pdn")) {
        FUZZ_CHECK(response.status == 200);
        return;
    }
    FUZZ_CHECK(response.content_type == "application/json");
    const Json answer = parsed(response.body);
    if (response.status >= 400) check_refusal(answer);
    else FUZZ_CHECK(answer.is_object());
}

// The game as its state tells it agrees with its record: the PDN it saves
// reads back as a game of the same start and moves, whose position at the
// ply shown is the one shown, and whose end is the one the state gives.
void check_game(web::Session& session, const Json& state) {
    const Json& moves = state["moves"];
    const int ply = state["ply"].get<int>();
    FUZZ_CHECK(ply >= 0 && static_cast<size_t>(ply) <= moves.size());

    std::vector<host::GameRecord> records;
    std::string error;
    const std::string saved = session.pdn(false);
    if (!host::read_pdn(saved, host::DEFAULT_MOVE_CAP, records, error)) {
        std::fprintf(stderr, "the game saved does not read back: %s\n%s\n", error.c_str(), saved.c_str());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(records.size() == 1);
    const host::Game& game = records[0].game;
    FUZZ_CHECK(game.moves.size() == moves.size());
    for (size_t i = 0; i < game.moves.size(); ++i)
        FUZZ_CHECK(host::record_move_text(game.positions[i], game.moves[i], false) == moves[i]["numeric"]);
    const host::Position& shown = game.positions[static_cast<size_t>(ply)];
    FUZZ_CHECK(host::to_fen(shown) == state["position"]["fen"]);
    host::Position legal;
    FUZZ_CHECK(host::parse_game_fen(host::to_fen(shown), legal, error));
    // The rules end a game by themselves; a person ends one by resigning, by
    // a draw agreed or on time, and then the result saved is the state's.
    const Json& outcome = state["outcome"];
    if (game.outcome != host::Outcome::ongoing) FUZZ_CHECK(!outcome.is_null());
    else if (!outcome.is_null()) FUZZ_CHECK(outcome["result"] == host::outcome_text(host::record_outcome(records[0])));

    const Json& offered = state["legal"];
    MoveList list;
    const int count = host::legal_moves(shown, list);
    FUZZ_CHECK(offered.empty() || offered.size() == static_cast<size_t>(count));
}

// The first request of `input`; returns the input left after it. `checked`
// is the game's state as last checked, and becomes its state after the
// request: the game is checked again only when its state changed, as a
// game's state and its record are the costly part of each request.
std::string_view perform(web::Api& api, web::Session& session, std::string_view input, Json& checked) {
    const std::string base = "/api/sessions/" + session.id();
    const size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    const std::string_view body = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    const bool file = word.starts_with("pdn-file");
    int status = 200;
    if (word == "GET") {
        const web::HttpResponse response =
            api.answer(request("GET", body.empty() ? base : base + "/" + std::string(body), {}));
        check_answer(response);
        status = response.status;
    } else {
        const std::string_view text = !file ? body : blank == std::string_view::npos ? rest : input.substr(blank + 1);
        const web::HttpResponse response = api.answer(
            request("POST", base + "/" + std::string(word), text, file ? "application/x-pdn" : "application/json"));
        check_answer(response);
        status = response.status;
    }
    Json state = session.state();
    // A refusal changes nothing; the game checked before holds still.
    if (status >= 400 && !file) FUZZ_CHECK(state == checked);
    else if (state != checked) check_game(session, state);
    checked = std::move(state);
    return file ? std::string_view() : rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    // The games of the inputs before would fill one server's table (a game
    // with moves is never dropped to make room): each input has its own.
    web::Api api(*server.engine, "fuzz engine", web::ServerLimits{}, web::ServerLog{});
    api.listen_at("127.0.0.1", 8080);
    const web::HttpResponse created = api.answer(request("POST", "/api/sessions", "{}"));
    FUZZ_CHECK(created.status == 201);
    const std::string id = parsed(created.body)["id"].get<std::string>();
    web::HttpResponse refusal;
    const auto session = api.socket_session(request("GET", "/api/sessions/" + id + "/socket", {}), refusal);
    FUZZ_CHECK(session != nullptr);

    Json checked = session->state();
    check_game(*session, checked);
    std::string_view input = fuzz::text_of(data, size);
    for (int count = 0; count < MAX_REQUESTS && !input.empty(); ++count) input = perform(api, *session, input, checked);
    return 0;
}
