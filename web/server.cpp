#include "web/server.h"

#include <csignal>
#include <thread>

#include <httplib.h>

#include "host/pdn.h"
#include "web/embedded_files.h"
#include "web/request_fields.h"
#include "web/session_table.h"

namespace tavrin::web {
namespace {

constexpr const char* SESSION_PATH = R"(/api/sessions/([0-9a-f]{32}))";
constexpr const char* JSON_TYPE = "application/json";
constexpr size_t MAX_FEN = 400;

std::string json_text(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

void send_json(httplib::Response& res, int status, const Json& json) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(json_text(json), JSON_TYPE);
}

void send_error(httplib::Response& res, int status, const std::string& reason) {
    send_json(res, status, {{"error", reason}});
}

// The host name of a Host header: "localhost:8080" -> "localhost",
// "[::1]:8080" -> "::1".
std::string host_name(const std::string& header) {
    if (!header.empty() && header.front() == '[') return header.substr(1, header.find(']') - 1);
    return header.substr(0, header.find(':'));
}

const char* HTTP_REASON(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "no such page or game";
        case 405: return "method not allowed";
        case 413: return "the request body is too large";
        case 414: return "the request line is too long";
        case 431: return "the request headers are too large";
        default: return "the request failed";
    }
}

Json game_list_json(const std::vector<host::GameRecord>& records) {
    Json games = Json::array();
    for (size_t i = 0; i < records.size(); ++i) {
        const host::GameRecord& record = records[i];
        games.push_back({{"number", i + 1},
                         {"white", record.white},
                         {"black", record.black},
                         {"event", record.event},
                         {"date", record.date},
                         {"result", host::outcome_text(record.result)},
                         {"moves", record.game.moves.size()}});
    }
    return games;
}

}  // namespace

bool is_loopback_host(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

struct Server::Routes {
    Routes(EngineService& engine_service, std::string engine_name, ServerLimits server_limits)
        : engine(engine_service),
          limits(server_limits),
          sessions(engine_service, std::move(engine_name), server_limits.max_sessions, server_limits.idle) {}

    using Action = Reply (*)(Session&, const Json& body, Json& answer);

    void install();
    void serve_file(const httplib::Request& req, httplib::Response& res);
    void open_events(const httplib::Request& req, httplib::Response& res);
    void post_action(const httplib::Request& req, httplib::Response& res, Action action);
    std::shared_ptr<Session> session_of(const httplib::Request& req, httplib::Response& res);

    EngineService& engine;
    ServerLimits limits;
    SessionTable sessions;
    httplib::Server http;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    bool loopback_only = false;
};

std::shared_ptr<Session> Server::Routes::session_of(const httplib::Request& req, httplib::Response& res) {
    auto session = sessions.find(req.matches[1]);
    if (!session) send_error(res, 404, "no such game: it may have been dropped after a long pause; reload the page");
    return session;
}

void Server::Routes::serve_file(const httplib::Request& req, httplib::Response& res) {
    const EmbeddedFile* file = find_embedded_file(req.path);
    if (file == nullptr) {
        send_error(res, 404, "no such page");
        return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(reinterpret_cast<const char*>(file->data.data()), file->data.size(),
                    std::string(content_type_of(file->path)).c_str());
}

void Server::Routes::open_events(const httplib::Request& req, httplib::Response& res) {
    const auto session = session_of(req, res);
    if (!session) return;
    if (!session->attach_stream(limits.streams_per_session)) {
        send_error(res, 429, "this game is open in too many tabs");
        return;
    }
    res.set_header("Cache-Control", "no-store");
    auto sent = std::make_shared<uint64_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, session, sent](size_t, httplib::DataSink& sink) {
            const uint64_t version = session->wait_for_change(*sent, limits.heartbeat);
            if (stopping || session->closed()) {
                sink.done();
                return true;
            }
            std::string event = ": still here\n\n";  // a write finds a closed tab out
            if (version != *sent) {
                const Json state = session->state();
                *sent = state["version"].get<uint64_t>();
                event = "event: state\ndata: " + json_text(state) + "\n\n";
            }
            return sink.write(event.data(), event.size());
        },
        [session](bool) { session->detach_stream(); });
}

void Server::Routes::post_action(const httplib::Request& req, httplib::Response& res, Action action) {
    const auto session = session_of(req, res);
    if (!session) return;
    Json body;
    std::string error;
    if (!read_body(req.body, body, error)) {
        send_error(res, 400, error);
        return;
    }
    Json answer;
    const Reply reply = action(*session, body, answer);
    if (reply.status != 200) {
        send_error(res, reply.status, reply.error);
        return;
    }
    send_json(res, 200, answer.is_null() ? session->state() : answer);
}

namespace {

Reply move_action(Session& session, const Json& body, Json&) {
    host::MoveEntry entry;
    std::string error;
    if (!move_entry_field(body, entry, error)) return {400, error};
    return session.play(entry);
}

Reply undo_action(Session& session, const Json&, Json&) { return session.undo(); }
Reply redo_action(Session& session, const Json&, Json&) { return session.redo(); }
Reply hint_action(Session& session, const Json&, Json&) { return session.hint(); }
Reply stop_action(Session& session, const Json&, Json&) { return session.stop_search(); }

Reply show_action(Session& session, const Json& body, Json&) {
    int ply = 0;
    std::string error;
    if (!int_field(body, "ply", 0, 100000, ply, error)) return {400, error};
    return session.show(ply);
}

Reply analysis_action(Session& session, const Json& body, Json&) {
    bool on = false;
    std::string error;
    if (!bool_field(body, "on", on, error)) return {400, error};
    return session.set_analysis(on);
}

Reply players_action(Session& session, const Json& body, Json&) {
    Players players;
    std::string error;
    if (!player_field(body, "white", players.engine[WHITE], error) ||
        !player_field(body, "black", players.engine[BLACK], error) ||
        !number_field(body, "seconds", players.seconds, error))
        return {400, error};
    return session.set_players(players);
}

// {} for the start position, {"fen": ...} for a set-up one.
Reply new_game_action(Session& session, const Json& body, Json&) {
    std::string fen = host::START_FEN, error;
    if (body.contains("fen") && !string_field(body, "fen", MAX_FEN, fen, error)) return {400, error};
    host::Position start;
    if (!host::parse_game_fen(fen, start, error)) return {400, "bad FEN: " + error};
    return session.start_from(start);
}

// {"text": PDN, "game": N}: without "game", a text of several games is
// answered with their list and changes nothing.
Reply pdn_action(Session& session, const Json& body, Json& answer) {
    std::string text, error;
    if (!string_field(body, "text", SIZE_MAX, text, error)) return {400, error};
    const int total = host::count_pdn_games(text);
    if (total == 0) return {400, "PDN: no game in the text"};
    int number = 1;
    if (body.contains("game")) {
        if (!int_field(body, "game", 1, total, number, error)) return {400, error};
    } else if (total > 1) {
        std::vector<host::GameRecord> records;
        if (!host::read_pdn(text, host::DEFAULT_MOVE_CAP, records, error)) return {400, "PDN: " + error};
        answer = {{"games", game_list_json(records)}};
        return {};
    }
    // Only the game asked for must be sound.
    host::GameRecord record;
    int games = 0;
    if (!host::read_pdn_game(text, number, host::DEFAULT_MOVE_CAP, record, games, error))
        return {400, "PDN: " + error};
    return session.load(record);
}

}  // namespace

void Server::Routes::install() {
    http.set_payload_max_length(limits.max_body);
    http.new_task_queue = [this] {
        // Every event stream holds a thread while its page is open.
        return new httplib::ThreadPool(limits.max_sessions * limits.streams_per_session + 8);
    };
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (loopback_only && !is_loopback_host(host_name(req.get_header_value("Host")))) {
            send_error(res, 403, "the server answers only requests addressed to this computer");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The library bounds a body by its Content-Length only: a body sent
        // in chunks would be read whole, however large.
        if (req.has_header("Transfer-Encoding")) {
            res.set_header("Connection", "close");
            send_error(res, 411, "send the body with its length (Content-Length), not in chunks");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "POST" && req.get_header_value("Content-Type").rfind(JSON_TYPE, 0) != 0) {
            send_error(res, 415, "send the request as JSON (Content-Type: application/json)");
            return httplib::Server::HandlerResponse::Handled;
        }
        sessions.drop_idle();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) send_error(res, res.status, HTTP_REASON(res.status));
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send_error(res, 500, "the server failed to answer");
    });

    http.Post("/api/sessions", [this](const httplib::Request&, httplib::Response& res) {
        const auto session = sessions.create();
        if (!session) {
            send_error(res, 503, "too many games are open; close a tab and try again");
            return;
        }
        send_json(res, 201, session->state());
    });
    const std::string path = SESSION_PATH;
    http.Get(path, [this](const httplib::Request& req, httplib::Response& res) {
        if (const auto session = session_of(req, res)) send_json(res, 200, session->state());
    });
    http.Get(path + "/events", [this](const httplib::Request& req, httplib::Response& res) { open_events(req, res); });
    http.Get(path + "/pdn", [this](const httplib::Request& req, httplib::Response& res) {
        const auto session = session_of(req, res);
        if (!session) return;
        const std::string notation = req.get_param_value("notation");
        if (!notation.empty() && notation != "numeric" && notation != "algebraic") {
            send_error(res, 400, "notation is 'numeric' or 'algebraic'");
            return;
        }
        res.set_header("Content-Disposition", "attachment; filename=\"tavrin-game.pdn\"");
        res.set_header("Cache-Control", "no-store");
        res.set_content(session->pdn(notation == "algebraic"), "application/x-pdn; charset=utf-8");
    });
    const std::pair<const char*, Action> actions[] = {
        {"/move", move_action},       {"/undo", undo_action},         {"/redo", redo_action},
        {"/show", show_action},       {"/new", new_game_action},      {"/players", players_action},
        {"/hint", hint_action},       {"/analysis", analysis_action}, {"/stop", stop_action},
        {"/pdn", pdn_action},
    };
    for (const auto& [name, action] : actions)
        http.Post(path + name, [this, action = action](const httplib::Request& req, httplib::Response& res) {
            post_action(req, res, action);
        });
    http.Get(R"(/[^/]*)", [this](const httplib::Request& req, httplib::Response& res) { serve_file(req, res); });
}

Server::Server(EngineService& engine, std::string engine_name, ServerLimits limits)
    : routes_(std::make_unique<Routes>(engine, std::move(engine_name), limits)) {
#if !defined(_WIN32)
    // A page that went away must not take the server with it.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    routes_->install();
}

Server::~Server() { stop(); }

int Server::bind(const std::string& host, int port, std::string& error) {
    routes_->loopback_only = is_loopback_host(host);
    const int bound = port == 0 ? routes_->http.bind_to_any_port(host) : routes_->http.bind_to_port(host, port) ? port : -1;
    if (bound <= 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (in use, or not an address of this computer)";
        return 0;
    }
    return bound;
}

void Server::run() {
    routes_->running = true;
    if (!routes_->stopping) routes_->http.listen_after_bind();
    routes_->running = false;
}

void Server::stop() {
    routes_->stopping = true;
    routes_->sessions.close_all();
    // A listener that is only starting would not hear the stop: wait for it.
    while (routes_->running && !routes_->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    routes_->http.stop();
}

}  // namespace tavrin::web
