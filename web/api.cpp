#include "web/api.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <utility>

#include "host/pdn.h"
#include "web/embedded_files.h"
#include "web/pdn_upload.h"
#include "web/request_fields.h"

namespace tavrin::web {
namespace {

constexpr std::string_view JSON_TYPE = "application/json";
// A PDN file sent as it stands, as the body of its own request.
constexpr std::string_view PDN_TYPE = "application/x-pdn";
constexpr size_t SESSION_ID_LENGTH = 32;
constexpr size_t MAX_FEN = 400;
// The stored games listed at once, however many the file holds.
constexpr size_t STORED_GAMES_PAGE = 50;
// More games than a PDN text of the largest body can hold.
constexpr int MAX_GAME_NUMBER = 1000000;

// Sent with every answer: the page runs only its own scripts and styles and
// is shown in no other site's frame.
const std::pair<const char*, const char*> SECURITY_HEADERS[] = {
    {"Content-Security-Policy",
     "default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
};

// Bytes that are not valid UTF-8 become replacement characters; the library's default handler
// would throw on them, and text taken from a PDN or a message may hold any bytes.
std::string json_text(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

HttpResponse respond(int status, std::string_view type, std::string body, const char* cache) {
    HttpResponse response;
    response.status = status;
    response.content_type = type;
    response.body = std::move(body);
    // Games go out as "no-store"; the page's files as "no-cache", which lets a browser keep them
    // but makes it ask again before each use.
    response.headers.emplace_back("Cache-Control", cache);
    for (const auto& [name, value] : SECURITY_HEADERS) response.headers.emplace_back(name, value);
    return response;
}

HttpResponse json_response(int status, const Json& json) {
    return respond(status, JSON_TYPE, json_text(json), "no-store");
}

HttpResponse method_not_allowed(const std::string& allowed) {
    HttpResponse response = Api::error_response(405, {"method_not_allowed"_kind, "method not allowed"});
    response.headers.emplace_back("Allow", allowed);
    return response;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since std::equal reads as many characters of b as a has.
    // The casts keep negative char values out of tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_ip_v4(std::string_view name) {
    int parts = 0;
    while (true) {
        int value = -1;
        const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), value);
        const size_t digits = static_cast<size_t>(end - name.data());
        if (failure != std::errc() || digits == 0 || digits > 3 || value > 255) return false;
        name.remove_prefix(digits);
        if (++parts == 4) return name.empty();
        if (name.empty() || name.front() != '.') return false;
        name.remove_prefix(1);
    }
}

// "[...]" holding only what an IPv6 address in figures may hold.
bool is_ip_v6(std::string_view name) {
    if (name.size() < 4 || name.front() != '[' || name.back() != ']') return false;
    return std::all_of(name.begin() + 1, name.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
}

// The address as a Host header writes it: an IPv6 one in brackets.
std::string host_form(const std::string& address) {
    return address.find(':') != std::string::npos && address.front() != '[' ? "[" + address + "]" : address;
}

// "/a/b?x=1" -> "/a/b" and "x=1".
std::pair<std::string_view, std::string_view> split_target(std::string_view target) {
    // Both parts are views into the target and live no longer than its text. Only the first '?'
    // splits; a later one belongs to the query.
    const size_t mark = target.find('?');
    if (mark == std::string_view::npos) return {target, {}};
    return {target.substr(0, mark), target.substr(mark + 1)};
}

// The value of `name` in a query ("a=1&b=2"), as sent, or nothing.
std::optional<std::string_view> query_value(std::string_view query, std::string_view name) {
    // Takes one pair off the front in each round, and the first pair of that name wins. For "b" in
    // "a=1&b=2", the first round sees "a=1" and removes four characters, the second sees "b=2" and
    // returns "2".
    while (!query.empty()) {
        const size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        const size_t equals = pair.find('=');
        // Without '=' the whole pair is the name, and its value is empty rather than absent:
        // "annotated" alone is found.
        if (pair.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        // The last pair has no '&' after it, so the step is held to what is left; remove_prefix
        // past the end is undefined.
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return std::nullopt;
}

// A whole number from 1 in the query, or none; false when it is not one.
bool query_number(std::string_view query, std::string_view name, std::optional<int>& number) {
    const auto text = query_value(query, name);
    if (!text) return true;
    int value = 0;
    const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (failure != std::errc() || end != text->data() + text->size() || value < 1 || value > MAX_GAME_NUMBER)
        return false;
    number = value;
    return true;
}

bool is_session_id(std::string_view id) {
    // Upper-case hex digits are refused, so an id has just one spelling.
    return id.size() == SESSION_ID_LENGTH && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
           });
}

// ---- The actions on a game ------------------------------------------------

// An action of a game: its reply, and in `answer` what it answers other than
// the game's state (a page of a PDN collection's list).
using Action = Reply (*)(Session&, const Json& body, Json& answer);

Reply move_action(Session& session, const Json& body, Json&) {
    host::MoveEntry entry;
    host::Reason error;
    if (!move_entry_field(body, entry, error)) return {400, error};
    return session.play(entry);
}

// These give the session's methods the one signature that the table of actions holds. The body is
// ignored here, but the caller has already had to parse it.
Reply undo_action(Session& session, const Json&, Json&) { return session.undo(); }
Reply redo_action(Session& session, const Json&, Json&) { return session.redo(); }
Reply hint_action(Session& session, const Json&, Json&) { return session.hint(); }
Reply stop_action(Session& session, const Json&, Json&) { return session.stop_search(); }
Reply resign_action(Session& session, const Json&, Json&) { return session.resign(); }
Reply draw_action(Session& session, const Json&, Json&) { return session.offer_draw(); }
Reply clock_action(Session& session, const Json&, Json&) { return session.check_clock(); }
Reply resume_action(Session& session, const Json&, Json&) { return session.resume(); }

// {"on": B}: the engine plays the endgame database's moves, or searches.
Reply database_moves_action(Session& session, const Json& body, Json&) {
    bool on = false;
    std::string error;
    if (!bool_field(body, "on", on, error)) return {400, request_error(error)};
    return session.set_database_moves(on);
}

Reply show_action(Session& session, const Json& body, Json&) {
    int ply = 0;
    std::string error;
    if (!int_field(body, "ply", 0, 100000, ply, error)) return {400, request_error(error)};
    return session.show(ply);
}

Reply analysis_action(Session& session, const Json& body, Json&) {
    bool on = false;
    std::string error;
    if (!bool_field(body, "on", on, error)) return {400, request_error(error)};
    return session.set_analysis(on);
}

Reply players_action(Session& session, const Json& body, Json&) {
    Players players;
    std::string error;
    if (!player_field(body, "white", players.engine[WHITE], error) ||
        !player_field(body, "black", players.engine[BLACK], error) ||
        !number_field(body, "seconds", players.seconds, error))
        return {400, request_error(error)};
    // Each side's level, 8 (the full engine) when not given.
    for (const auto& [side, name] : {std::pair{WHITE, "white_level"}, std::pair{BLACK, "black_level"}})
        if (body.contains(name) &&
            !int_field(body, name, host::MIN_LEVEL, host::FULL_LEVEL, players.level[side], error))
            return {400, request_error(error)};
    return session.set_players(players);
}

// {} for the start position, {"fen": ...} for a set-up one; with
// {"minutes": M, "increment": S} the game is played on clocks.
Reply new_game_action(Session& session, const Json& body, Json&) {
    std::string fen = host::START_FEN, error;
    if (body.contains("fen") && !string_field(body, "fen", MAX_FEN, fen, error)) return {400, request_error(error)};
    host::TimeControl control;
    if (body.contains("minutes") && !number_field(body, "minutes", control.minutes, error))
        return {400, request_error(error)};
    if (body.contains("increment") && !number_field(body, "increment", control.increment, error))
        return {400, request_error(error)};
    host::Position start;
    host::Reason wrong;
    if (!host::parse_game_fen(fen, start, wrong))
        return {400, {"bad_fen"_kind, "bad FEN: " + wrong.text, {}, {std::move(wrong)}}};
    return session.start_from(start, control);
}

// {"text": PDN, "game": N} loads game N; without "game", a text of several
// games is answered with a page of their list, from game {"from": F} on.
Reply pdn_action(Session& session, const Json& body, Json& answer) {
    std::string text, error;
    if (!string_field(body, "text", SIZE_MAX, text, error)) return {400, request_error(error)};
    PdnChoice choice;
    int value = 0;
    if (body.contains("game")) {
        if (!int_field(body, "game", 1, MAX_GAME_NUMBER, value, error)) return {400, request_error(error)};
        choice.game = value;
    }
    if (body.contains("from")) {
        if (!int_field(body, "from", 1, MAX_GAME_NUMBER, value, error)) return {400, request_error(error)};
        choice.from = value;
    }
    return load_pdn(session, text, choice, answer);
}

// {"on": true, "depth": D} or {"on": false}: the body of a background work
// at a depth, on or off; false with the reason when it is neither.
bool read_work_switch(const Json& body, bool& on, int& depth, std::string& error) {
    on = false;
    depth = 0;
    if (!bool_field(body, "on", on, error)) return false;
    return !on || int_field(body, "depth", MIN_ANNOTATE_DEPTH, MAX_ANNOTATE_DEPTH, depth, error);
}

// Analyses the whole game at a depth, or stops it.
Reply annotate_action(Session& session, const Json& body, Json&) {
    bool on;
    int depth;
    std::string error;
    if (!read_work_switch(body, on, depth, error)) return {400, request_error(error)};
    return session.annotate(on, depth);
}

// Scores every legal move of the position shown at a depth, or stops.
Reply move_scores_action(Session& session, const Json& body, Json&) {
    bool on;
    int depth;
    std::string error;
    if (!read_work_switch(body, on, depth, error)) return {400, request_error(error)};
    return session.score_all_moves(on, depth);
}

// {"text": PDN}: its games that start from a FEN, as puzzles.
Reply puzzles_action(Session& session, const Json& body, Json&) {
    std::string text, error;
    if (!string_field(body, "text", SIZE_MAX, text, error)) return {400, request_error(error)};
    return session.load_puzzles(text);
}

// A move of the puzzle, as /move takes one.
Reply puzzle_move_action(Session& session, const Json& body, Json&) {
    host::MoveEntry entry;
    host::Reason error;
    if (!move_entry_field(body, entry, error)) return {400, error};
    return session.puzzle_move(entry);
}

// {"hint": true}, {"go": N} (from 0) or {"leave": true}.
Reply puzzle_action(Session& session, const Json& body, Json&) {
    std::string error;
    if (body.contains("hint")) return session.puzzle_hint();
    if (body.contains("leave")) return session.leave_puzzles();
    int index = 0;
    if (!int_field(body, "go", 0, MAX_GAME_NUMBER, index, error)) return {400, request_error(error)};
    return session.go_to_puzzle(index);
}

// ---- The routes -------------------------------------------------------------

// What a route's handler is given: the request, and the game its path names.
struct Call {
    const HttpRequest& request;
    std::string_view query;
    Session* session;  // null for a route without "{id}"
    SessionTable& sessions;
    const ServerLimits& limits;
};

using Handler = HttpResponse (*)(const Call&);

HttpResponse answered(const Call& call, const Reply& reply, const Json& answer) {
    if (reply.status != 200) return Api::error_response(reply.status, reply.error);
    return json_response(200, answer.is_null() ? call.session->state() : answer);
}

// An action whose body is a JSON object.
template <Action perform>
HttpResponse json_action(const Call& call) {
    Json body, answer;
    std::string error;
    if (!read_body(call.request.body, body, error)) return Api::error_response(400, request_error(error));
    const Reply reply = perform(*call.session, body, answer);
    return answered(call, reply, answer);
}

HttpResponse new_session(const Call& call) { return json_response(201, call.sessions.create()->state()); }

// {"key": K}: the stored game K as a game of its own (or the one open
// already), saved on under its key.
HttpResponse open_stored_game(const Call& call) {
    Json body;
    std::string key, error;
    if (!read_body(call.request.body, body, error) || !string_field(body, "key", SESSION_ID_LENGTH, key, error))
        return Api::error_response(400, request_error(error));
    host::Reason refusal;
    const auto session = is_session_id(key) ? call.sessions.reopen(key, refusal) : nullptr;
    if (!session)
        return Api::error_response(404, refusal.text.empty()
                                            ? host::Reason{"no_stored_game"_kind, "no such game in the games file"}
                                            : refusal);
    return json_response(201, session->state());
}

// The board's stored games, the newest first, a page at a time from game
// ?from=F (1-based).
HttpResponse stored_games(const Call& call) {
    std::optional<int> from;
    if (!query_number(call.query, "from", from))
        return Api::error_response(400, {"bad_game_number"_kind, "'game' and 'from' are whole numbers from 1"});
    GameStore* store = call.sessions.store();
    size_t total = 0;
    const size_t first = static_cast<size_t>(from.value_or(1) - 1);
    Json games = Json::array();
    if (store != nullptr)
        for (const StoredGame& game : store->list(first, STORED_GAMES_PAGE, total))
            games.push_back({{"key", game.key},
                             {"white", game.white},
                             {"black", game.black},
                             {"result", game.result},
                             {"date", game.date},
                             {"saved", game.saved},
                             {"moves", game.plies},
                             {"readable", game.readable}});
    return json_response(200, {{"games", games},
                               {"from", first + 1},
                               {"page", STORED_GAMES_PAGE},
                               {"total", total},
                               {"stored", store != nullptr}});
}

HttpResponse game_state(const Call& call) { return json_response(200, call.session->state()); }

// The game's WebSocket, which server.cpp opens for a request that asks for
// one; a plain request of it is told so.
HttpResponse game_socket(const Call&) {
    return Api::error_response(426, {"websocket_only"_kind, "open this address as a WebSocket"});
}

HttpResponse save_pdn(const Call& call) {
    const std::string_view notation = query_value(call.query, "notation").value_or("");
    if (!notation.empty() && notation != "numeric" && notation != "algebraic")
        return Api::error_response(400, {"bad_notation"_kind, "notation is 'numeric' or 'algebraic'"});
    const bool annotated = query_value(call.query, "annotated").value_or("") == "1";
    HttpResponse saved = respond(200, "application/x-pdn; charset=utf-8",
                                 call.session->pdn(notation == "algebraic", annotated), "no-store");
    saved.headers.emplace_back("Content-Disposition", "attachment; filename=\"tavrin-game.pdn\"");
    return saved;
}

// The file as it stands, its game or the page of its list chosen in the query.
HttpResponse load_pdn_file(const Call& call) {
    PdnChoice choice;
    std::optional<int> from;
    if (!query_number(call.query, "game", choice.game) || !query_number(call.query, "from", from))
        return Api::error_response(400, {"bad_game_number"_kind, "'game' and 'from' are whole numbers from 1"});
    choice.from = from.value_or(1);
    Json answer;
    const Reply reply = load_pdn(*call.session, call.request.body, choice, answer);
    return answered(call, reply, answer);
}

HttpResponse page_file(const Call& call) {
    const EmbeddedFile* file = find_embedded_file(split_target(call.request.target).first);
    if (file == nullptr) return Api::error_response(404, {"not_found"_kind, "no such page or game"});
    return respond(200, content_type_of(file->path),
                   std::string(reinterpret_cast<const char*>(file->data.data()), file->data.size()), "no-cache");
}

struct Route {
    std::string_view method;
    // "{id}" stands for a game's id; "/{file}" is any file of the page.
    std::string_view path;
    Handler handler;
    // The type a POST's body must have; empty for a GET.
    std::string_view body_type;
    // Long work (a PDN text read and replayed), done off the connections' threads.
    bool takes_work = false;
};

constexpr std::string_view GAME_ID = "{id}";
constexpr std::string_view PAGE_FILE = "/{file}";

// Every request the server answers. A game's actions are POSTs; its
// WebSocket only sends the game's state at every change.
constexpr Route ROUTES[] = {
    {"GET", PAGE_FILE, page_file, {}},
    {"POST", "/api/sessions", new_session, JSON_TYPE},
    {"GET", "/api/games", stored_games, {}},
    {"POST", "/api/games/open", open_stored_game, JSON_TYPE},
    {"GET", "/api/sessions/{id}", game_state, {}},
    {"GET", "/api/sessions/{id}/socket", game_socket, {}},
    {"POST", "/api/sessions/{id}/move", json_action<move_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/undo", json_action<undo_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/redo", json_action<redo_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/show", json_action<show_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/new", json_action<new_game_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/players", json_action<players_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/hint", json_action<hint_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/analysis", json_action<analysis_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/stop", json_action<stop_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/resign", json_action<resign_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/draw", json_action<draw_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/clock", json_action<clock_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/resume", json_action<resume_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/database-moves", json_action<database_moves_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/annotate", json_action<annotate_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/move-scores", json_action<move_scores_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/puzzles", json_action<puzzles_action>, JSON_TYPE, true},
    {"POST", "/api/sessions/{id}/puzzle-move", json_action<puzzle_move_action>, JSON_TYPE},
    {"POST", "/api/sessions/{id}/puzzle", json_action<puzzle_action>, JSON_TYPE},
    {"GET", "/api/sessions/{id}/pdn", save_pdn, {}},
    {"POST", "/api/sessions/{id}/pdn", json_action<pdn_action>, JSON_TYPE, true},
    {"POST", "/api/sessions/{id}/pdn-file", load_pdn_file, PDN_TYPE, true},
};

// Whether `path` is the route's; `id` is then the game's id where the
// route's path has "{id}".
bool path_matches(const Route& route, std::string_view path, std::string_view& id) {
    if (route.path == PAGE_FILE) return !path.starts_with("/api/") && find_embedded_file(path) != nullptr;
    const size_t hole = route.path.find(GAME_ID);
    if (hole == std::string_view::npos) return path == route.path;
    const std::string_view after = route.path.substr(hole + GAME_ID.size());
    if (path.size() != hole + SESSION_ID_LENGTH + after.size() || !path.starts_with(route.path.substr(0, hole)) ||
        !path.ends_with(after) || !is_session_id(path.substr(hole, SESSION_ID_LENGTH)))
        return false;
    id = path.substr(hole, SESSION_ID_LENGTH);
    return true;
}

// The route of the method and path, or null; `allowed` gathers the methods
// of the routes whose path alone is the request's.
const Route* find_route(std::string_view method, std::string_view path, std::string_view& id, std::string* allowed) {
    for (const Route& route : ROUTES) {
        std::string_view found;
        if (!path_matches(route, path, found)) continue;
        if (route.method == method) {
            id = found;
            return &route;
        }
        if (allowed) *allowed += (allowed->empty() ? "" : ", ") + std::string(route.method);
    }
    return nullptr;
}

}  // namespace

bool host_allowed(std::string_view header, const std::string& listen_host, int port) {
    std::string_view name = header;
    std::string_view port_text;
    const size_t colon = header.rfind(':');
    if (colon != std::string_view::npos && header.find(']', colon) == std::string_view::npos) {
        name = header.substr(0, colon);
        port_text = header.substr(colon + 1);
    }
    if (port_text.empty() ? port != 80 : port_text != std::to_string(port)) return false;
    for (const std::string_view known :
         {std::string_view("localhost"), std::string_view("127.0.0.1"), std::string_view("[::1]")})
        if (same_text_ignoring_case(name, known)) return true;
    if (same_text_ignoring_case(name, host_form(listen_host))) return true;
    const bool every_address = listen_host == "0.0.0.0" || listen_host == "::";
    return every_address && (is_ip_v4(name) || is_ip_v6(name));
}

bool is_loopback_address(const std::string& host) {
    // The prefix alone would also take a name such as "127.example.com", so the whole text must be
    // an IPv4 address too.
    return host == "localhost" || host == "::1" || (host.rfind("127.", 0) == 0 && is_ip_v4(host));
}

Api::Api(EngineService& engine, std::string engine_name, const ServerLimits& limits, ServerLog log, GameStore* store,
         host::egdb::Database* database)
    : limits_(limits),
      sessions_(engine, std::move(engine_name), limits.max_sessions, limits.idle, std::move(log), store, database) {}

// Sets both without a lock, so it belongs before any thread handles requests. Until then port_ is
// 0 and a request with an ordinary port is refused.
void Api::listen_at(const std::string& host, int port) {
    host_ = host;
    port_ = port;
}

HttpResponse Api::error_response(int status, const host::Reason& reason) {
    Json answer = Json::object();
    put_reason(answer, "error", reason);
    return json_response(status, answer);
}

std::optional<HttpResponse> Api::refuse_early(const HttpRequest& head) {
    std::optional<HttpResponse> refusal;
    const std::string_view path = split_target(head.target).first;
    std::string_view id;
    const Route* route = find_route(head.method, path, id, nullptr);
    // A POST to no route is still read as JSON, to be told that it is none.
    const std::string_view type = route ? route->body_type : head.method == "POST" ? JSON_TYPE : std::string_view();
    if (!host_allowed(head.host, host_, port_)) {
        refusal =
            error_response(403, {"foreign_host"_kind, "the server answers only requests addressed to this computer"});
    } else if (head.chunked) {
        refusal =
            error_response(411, {"chunked_body"_kind, "send the body with its length (Content-Length), not in chunks"});
    } else if (type == PDN_TYPE && !media_type_is(head.content_type, PDN_TYPE)) {
        refusal = error_response(
            415, {"pdn_content_type"_kind, "send the PDN file as it stands (Content-Type: application/x-pdn)"});
    } else if (type == JSON_TYPE && !media_type_is(head.content_type, JSON_TYPE)) {
        refusal = error_response(
            415, {"json_content_type"_kind, "send the request as JSON (Content-Type: application/json)"});
    }
    if (!refusal && head.content_length > limits_.max_body)
        refusal = error_response(413, {"body_too_large"_kind, "the request body is too large"});
    // Its body is left unread, so the connection cannot carry another request.
    if (refusal && (head.chunked || head.content_length > 0)) refusal->close = true;
    return refusal;
}

std::shared_ptr<Session> Api::session_at(std::string_view id, HttpResponse& refusal) {
    auto session = is_session_id(id) ? sessions_.find(std::string(id)) : nullptr;
    if (!session)
        refusal = error_response(
            404, {"no_such_game"_kind, "no such game: it may have been dropped after a long pause; reload the page"});
    return session;
}

HttpResponse Api::answer(const HttpRequest& request) {
    try {
        sessions_.drop_idle();
        const auto [path, query] = split_target(request.target);
        std::string_view id;
        std::string allowed;
        // HEAD is GET without the body, which the connection leaves out.
        const std::string_view method = request.method == "HEAD" ? std::string_view("GET") : request.method;
        const Route* route = find_route(method, path, id, &allowed);
        if (route == nullptr)
            return allowed.empty() ? error_response(404, {"not_found"_kind, "no such page or game"})
                                   : method_not_allowed(allowed);
        std::shared_ptr<Session> session;
        if (!id.empty()) {
            HttpResponse refusal;
            session = session_at(id, refusal);
            if (!session) return refusal;
            if (request.method == "POST" && request.tab && !session->watched_by(*request.tab))
                return error_response(409, {"tab_not_watching"_kind,
                                            "this tab does not watch the game: reload it, or close it and play in "
                                            "the tab that does"});
        }
        return route->handler(Call{request, query, session.get(), sessions_, limits_});
    } catch (const std::exception&) {
        return error_response(500, {"server_failed"_kind, "the server failed to answer"});
    }
}

bool Api::takes_work(const HttpRequest& request) {
    std::string_view id;
    const Route* route = find_route(request.method, split_target(request.target).first, id, nullptr);
    return route != nullptr && route->takes_work;
}

std::shared_ptr<Session> Api::socket_session(const HttpRequest& request, HttpResponse& refusal) {
    std::string_view id;
    const Route* route = find_route(request.method, split_target(request.target).first, id, nullptr);
    if (route == nullptr || route->handler != game_socket) {
        refusal = error_response(404, {"not_found"_kind, "no such page or game"});
        return nullptr;
    }
    // A page of another site may open a WebSocket to this computer: the
    // browser names that page's origin, which must be this server's own.
    if (!request.origin.empty() && !same_text_ignoring_case(request.origin, "http://" + request.host)) {
        refusal = error_response(403, {"foreign_origin"_kind, "the server answers only its own page"});
        return nullptr;
    }
    sessions_.drop_idle();
    return session_at(id, refusal);
}

std::string Api::socket_refusal() {
    return error_message({"socket_sends_only"_kind,
                          "this socket only sends the game's state; send an action as POST /api/sessions/ID/ACTION"});
}

std::string Api::tab_message(const std::string& tab) { return json_text({{"kind", "tab"}, {"tab", tab}}); }

std::string Api::state_message(Session& session) { return json_text({{"kind", "state"}, {"state", session.state()}}); }

std::string Api::error_message(const host::Reason& error) {
    Json message = {{"kind", "error"}};
    put_reason(message, "error", error);
    return json_text(message);
}

void Api::close_all() { sessions_.close_all(); }

}  // namespace tavrin::web
