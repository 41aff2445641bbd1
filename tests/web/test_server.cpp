// The web server in-process, through real HTTP on a loopback port: its JSON
// API for good and bad input, the limits on bodies and games, the isolation of
// games, and the engine's searches (move now, one search at a time, a closed
// tab's search stopped).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "../game_walk.h"
#include "host/engine_library.h"
#include "host/notation.h"
#include "web/engine_service.h"
#include "web/game_json.h"
#include "web/server.h"

namespace tavrin::web {
namespace {

using namespace std::chrono_literals;

constexpr const char* START = "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12";

struct Answer {
    int status = 0;
    Json body;
};

// A page's event stream, read on a thread of its own until closed. The
// constructor returns once the first event has come: the page is watching.
class Stream {
public:
    Stream(int port, const std::string& id) : client_("127.0.0.1", port) {
        thread_ = std::thread([this, id] {
            client_.Get("/api/sessions/" + id + "/events", [this](const char*, size_t length) {
                received_ += length;
                return !closing_;
            });
        });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (received_ == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    }
    ~Stream() { close(); }
    // Closes the connection, as a closed tab does.
    void close() {
        closing_ = true;
        if (thread_.joinable()) thread_.join();
    }
    size_t received() const { return received_; }

private:
    httplib::Client client_;
    std::atomic<bool> closing_{false};
    std::atomic<size_t> received_{0};
    std::thread thread_;
};

class ServerTest : public testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(ServerLimits limits) {
        limits.heartbeat = 100ms;
        host::EngineLibrary library;
        std::string error;
        ASSERT_TRUE(host::load_engine(nullptr, library, error)) << error;
        engine_ = std::make_unique<EngineService>(library);
        server_ = std::make_unique<Server>(*engine_, "test engine", limits);
        port_ = server_->bind("127.0.0.1", 0, error);
        ASSERT_GT(port_, 0) << error;
        thread_ = std::thread([this] { server_->run(); });
    }

    void TearDown() override {
        engine_->shut_down();
        server_->stop();
        thread_.join();
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(30, 0);
        return c;
    }

    static Answer answer_of(const httplib::Result& result) {
        if (!result) return {};
        return {result->status, Json::parse(result->body, nullptr, false)};
    }

    Answer get(const std::string& path) { return answer_of(client().Get(path)); }

    Answer post(const std::string& path, const std::string& body) {
        return answer_of(client().Post(path, body, "application/json"));
    }

    Answer act(const std::string& id, const std::string& action, const Json& body = Json::object()) {
        return post("/api/sessions/" + id + "/" + action, body.dump());
    }

    std::string new_session() {
        const Answer created = post("/api/sessions", "{}");
        EXPECT_EQ(created.status, 201);
        return created.body.value("id", "");
    }

    Json state(const std::string& id) { return get("/api/sessions/" + id).body; }

    // Polls the game's state until `done` holds; false after `limit`.
    bool wait_for(const std::string& id, const std::function<bool(const Json&)>& done,
                  std::chrono::seconds limit = 30s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (done(state(id))) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Sends `request` as it stands on a connection of its own and returns all
    // that comes back until the server closes it.
    std::string raw_exchange(const std::string& request) {
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(sock, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
        }
        ::close(sock);
        return answer;
    }

    static std::string search_state(const Json& state) {
        return state["search"].is_null() ? "" : state["search"]["state"].get<std::string>();
    }

    std::unique_ptr<EngineService> engine_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(ServerTest, ServesOnlyItsEmbeddedFiles) {
    auto c = client();
    const auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("id=\"board\""), std::string::npos);
    const auto script = c.Get("/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    for (const char* path : {"/../CMakeLists.txt", "/etc/passwd", "/web/assets/app.js", "/nothing.html",
                             "/%2e%2e/%2e%2e/etc/passwd"}) {
        const auto refused = c.Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->status, 404) << path;
    }
}

struct BadRequest {
    const char* name;
    const char* action;
    const char* body;
    int status;
    const char* reason;  // part of the error
};

void PrintTo(const BadRequest& c, std::ostream* out) { *out << c.name; }

class RefusedRequest : public ServerTest, public testing::WithParamInterface<BadRequest> {};

TEST_P(RefusedRequest, AnswersWithAReasonAndChangesNothing) {
    const BadRequest& c = GetParam();
    const std::string id = new_session();
    const Json before = state(id);
    const Answer answer = post("/api/sessions/" + id + "/" + c.action, c.body);
    EXPECT_EQ(answer.status, c.status);
    ASSERT_TRUE(answer.body.is_object());
    const std::string reason = answer.body.value("error", "");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    const Json after = state(id);
    EXPECT_EQ(after["version"], before["version"]);
    EXPECT_EQ(after["position"]["fen"], START);
}

const BadRequest BAD_REQUESTS[] = {
    {"illegal_move", "move", R"({"squares":[22,13]})", 400, "22-13 is not a legal move"},
    {"backward_move", "move", R"({"text":"22-26"})", 400, "not a legal move"},
    {"black_piece_for_white", "move", R"({"text":"f6-g5"})", 400, "not a legal move"},
    {"square_out_of_range", "move", R"({"squares":[22,33]})", 400, "square numbers 1 to 32"},
    {"one_square", "move", R"({"squares":[22]})", 400, "2 to 13 squares"},
    {"squares_not_numbers", "move", R"({"squares":["22","18"]})", 400, "square numbers"},
    {"move_text_garbage", "move", R"({"text":"c3-z9"})", 400, "not a playable square"},
    {"no_move", "move", R"({})", 400, "\"squares\" or \"text\""},
    {"not_json", "move", R"({"squares":[22,18])", 400, "not valid JSON"},
    {"not_an_object", "move", R"([22,18])", 400, "JSON object"},
    {"bad_fen", "new", R"({"fen":"W:W33:B1"})", 400, "bad FEN: bad square '33'"},
    {"impossible_fen_man_crowning_row", "new", R"({"fen":"B:W2,22:B9"})", 400,
     "bad FEN: impossible position: White man on 2: a man on its crowning row"},
    {"impossible_fen_thirteen_pieces", "new", R"({"fen":"W:W17-32:B1-4"})", 400, "White has 16 pieces"},
    {"fen_twice_a_square", "new", R"({"fen":"W:W22,22:B1"})", 400, "given twice"},
    {"fen_not_text", "new", R"({"fen":12})", 400, "must be text"},
    {"broken_pdn", "pdn", R"({"text":"1. c3-d4 c3-d4 *"})", 400, "game 1, move 1 'c3-d4'"},
    {"empty_pdn", "pdn", R"({"text":"  "})", 400, "no game"},
    {"pdn_game_out_of_range", "pdn", R"({"text":"1. c3-d4 *","game":2})", 400, "from 1 to 1"},
    {"ply_out_of_range", "show", R"({"ply":1})", 400, "outside the game"},
    {"ply_negative", "show", R"({"ply":-1})", 400, "from 0"},
    {"zero_seconds", "players", R"({"white":"human","black":"engine","seconds":0})", 400, "0.05 to 600"},
    {"unknown_player", "players", R"({"white":"robot","black":"engine","seconds":1})", 400, "\"human\" or \"engine\""},
    {"analysis_not_bool", "analysis", R"({"on":"yes"})", 400, "true or false"},
    {"nothing_to_undo", "undo", "{}", 409, "no move to take back"},
    {"nothing_to_redo", "redo", "{}", 409, "no move to replay"},
    {"stop_without_search", "stop", "{}", 409, "not thinking"},
    {"unknown_action", "resign", "{}", 404, "no such page or game"},
};

INSTANTIATE_TEST_SUITE_P(Api, RefusedRequest, testing::ValuesIn(BAD_REQUESTS),
                         [](const testing::TestParamInfo<BadRequest>& test) { return std::string(test.param.name); });

TEST_F(ServerTest, PlaysAMoveGivenBySquaresOrText) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    Answer moved = act(id, "move", {{"squares", {22, 18}}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["position"]["side"], "black");
    EXPECT_EQ(moved.body["last"]["path"], Json({22, 18}));
    moved = act(id, "move", {{"text", "f6-g5"}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["moves"].size(), 2u);
    EXPECT_EQ(moved.body["moves"][1]["numeric"], "11-16");
    EXPECT_EQ(moved.body["moves"][1]["algebraic"], "f6-g5");
}

TEST_F(ServerTest, CaptureIsEnteredByItsFinalSquareOrItsPath) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The king on f6 reaches e1 taking other pieces by either route: its
    // final square leaves the choice open.
    ASSERT_EQ(act(id, "new", {{"fen", "W:WK11,K20:B6,7,K14,16,18,26"}}).status, 200);
    const Answer ambiguous = act(id, "move", {{"squares", {11, 31}}});
    EXPECT_EQ(ambiguous.status, 400);
    EXPECT_NE(ambiguous.body.value("error", "").find("can be played 2 ways"), std::string::npos);
    // The man on c3 takes all four black men around d6 one way or the other,
    // back on c3 either way: the same pieces and the same end make one move.
    ASSERT_EQ(act(id, "new", {{"fen", "W:W22:B18,10,9,17"}}).status, 200);
    const Json legal = state(id)["legal"];
    ASSERT_EQ(legal.size(), 2u) << legal;
    for (const Json& move : legal) EXPECT_EQ(move["path"].front(), move["path"].back());
    ASSERT_EQ(act(id, "move", {{"squares", {22, 22}}}).status, 200);
    ASSERT_EQ(act(id, "new", {{"fen", "W:W22:B18,10,9,17"}}).status, 200);
    const Answer moved = act(id, "move", {{"squares", {22, 15, 22}}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["last"]["path"], Json({22, 15, 6, 13, 22}));
    EXPECT_EQ(moved.body["moves"][0]["algebraic"], "c3:e5:c7:a5:c3");  // the record names the path
}

TEST_F(ServerTest, TheRulesOfTheEndingsEndTheGame) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // Three kings whose 15th move does not take the lone king: a draw.
    const char* fen = "W:WK29,K31,K32:BK2";
    ASSERT_EQ(act(id, "new", {{"fen", fen}}).status, 200);
    const host::Game edge = host::play_to_the_edge(fen, 28, false);
    ASSERT_EQ(edge.ending, host::Ending::lone_king);
    Answer moved;
    for (const Move& move : edge.moves) {
        int squares[MAX_CAPTURES + 1];
        const int count = host::move_squares(move, squares);
        moved = act(id, "move", {{"squares", std::vector<int>(squares, squares + count)}});
        ASSERT_EQ(moved.status, 200) << moved.body;
    }
    EXPECT_EQ(moved.body["outcome"]["result"], "1/2-1/2") << moved.body["outcome"];
    EXPECT_EQ(moved.body["outcome"]["reason"], "three kings did not catch the lone king in 15 moves");
}

TEST_F(ServerTest, ManCrownedMidCaptureGoesOnAsAKing) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The man on b6 takes c7 and is crowned on d8; only a king reaches f6 from
    // there, and it must take it.
    ASSERT_EQ(act(id, "new", {{"fen", "W:W9:B6,11"}}).status, 200);
    const Json legal = state(id)["legal"];
    ASSERT_EQ(legal.size(), 2u) << legal;  // landing on g5 or h4
    for (const Json& move : legal) {
        EXPECT_TRUE(move["crowned"].get<bool>());
        EXPECT_EQ(move["captures"], Json({6, 11}));
    }
    const Answer moved = act(id, "move", {{"text", "b6:d8:h4"}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["position"]["fen"], "B:WK20:B");
    EXPECT_EQ(moved.body["outcome"]["result"], "1-0");
}

TEST_F(ServerTest, RefusesOversizedBodiesAndForeignRequests) {
    TearDown();
    ServerLimits limits;
    limits.max_body = 1000;
    start(limits);
    const std::string id = new_session();
    const std::string big = R"({"text":")" + std::string(5000, ' ') + "1. c3-d4 *\"}";
    Answer answer = post("/api/sessions/" + id + "/pdn", big);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body.value("error", ""), "the request body is too large");
    EXPECT_EQ(state(id)["moves"].size(), 0u);

    // Sent in chunks, the body has no length to check beforehand.
    const std::string chunked = raw_exchange(
        "POST /api/sessions/" + id + "/pdn HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n14\r\n{\"text\":\"1. c3-d4 *\"}\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.rfind("HTTP/1.1 411", 0), 0u) << chunked;
    EXPECT_EQ(state(id)["moves"].size(), 0u);

    auto c = client();
    const auto plain = c.Post("/api/sessions/" + id + "/move", R"({"text":"c3-d4"})", "text/plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 415);
    // Another site's page reaching the loopback server through a browser
    // names its own host.
    const auto foreign = c.Get("/api/sessions/" + id, {{"Host", "evil.example:80"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    // JSON nested beyond reason is refused, not a crash.
    const std::string deep = std::string(400, '[') + std::string(400, ']');
    EXPECT_EQ(post("/api/sessions/" + id + "/move", deep).status, 400);
}

TEST_F(ServerTest, GamesAreIsolated) {
    const std::string a = new_session(), b = new_session();
    ASSERT_NE(a, b);
    ASSERT_EQ(act(a, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(a, "move", {{"text", "c3-d4"}}).status, 200);
    EXPECT_EQ(state(a)["moves"].size(), 1u);
    EXPECT_EQ(state(b)["moves"].size(), 0u);
    EXPECT_EQ(state(b)["players"]["black"], "engine");
    EXPECT_EQ(get("/api/sessions/0123456789abcdef0123456789abcdef").status, 404);
    EXPECT_EQ(get("/api/sessions/not-an-id").status, 404);
}

TEST_F(ServerTest, LoadsAGameOfAMultiGamePdnAndSavesItAgain) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const std::string pdn = "[White \"A\"]\n[Black \"B\"]\n1. c3-d4 f6-g5 *\n\n"
                            "[White \"C\"]\n[Black \"D\"]\n[Result \"1-0\"]\n1. c3-b4 b6-a5 2. g3-h4 1-0\n";
    Answer listed = act(id, "pdn", {{"text", pdn}});
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.body["games"].size(), 2u);
    EXPECT_EQ(listed.body["games"][1]["white"], "C");
    EXPECT_EQ(listed.body["games"][1]["moves"], 3);
    EXPECT_EQ(state(id)["moves"].size(), 0u);

    Answer loaded = act(id, "pdn", {{"text", pdn}, {"game", 2}});
    ASSERT_EQ(loaded.status, 200);
    EXPECT_EQ(loaded.body["moves"].size(), 3u);
    EXPECT_EQ(loaded.body["ply"], 3);

    auto c = client();
    const auto saved = c.Get("/api/sessions/" + id + "/pdn?notation=algebraic");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    EXPECT_NE(saved->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    EXPECT_NE(saved->body.find("[White \"C\"]"), std::string::npos);
    EXPECT_NE(saved->body.find("[Result \"1-0\"]"), std::string::npos);
    EXPECT_NE(saved->body.find("1. c3-b4 b6-a5 2. g3-h4 1-0"), std::string::npos) << saved->body;
    // The saved text loads back to the same game.
    Answer again = act(id, "pdn", {{"text", saved->body}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["position"]["fen"], loaded.body["position"]["fen"]);
    EXPECT_EQ(c.Get("/api/sessions/" + id + "/pdn?notation=roman")->status, 400);
}

TEST_F(ServerTest, StepsThroughTheGameAndPlaysOnFromAnEarlierPosition) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(id, "pdn", {{"text", "1. c3-d4 f6-g5 2. b2-c3 g7-f6 *"}}).status, 200);
    Answer shown = act(id, "show", {{"ply", 1}});
    ASSERT_EQ(shown.status, 200);
    EXPECT_EQ(shown.body["position"]["side"], "black");
    EXPECT_EQ(shown.body["moves"].size(), 4u);  // stepping back keeps the game
    EXPECT_EQ(shown.body["last"]["algebraic"], "c3-d4");
    // A move there replaces the rest, which can be brought back with redo
    // only while it is the same line.
    Answer moved = act(id, "move", {{"text", "b6-a5"}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["moves"].size(), 2u);
    EXPECT_EQ(moved.body["redo"], 0);
}

TEST_F(ServerTest, UndoTakesBackToThePersonsTurnAndRedoReplays) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    Stream page(port_, id);
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2; }));
    const Json played = state(id);
    EXPECT_FALSE(played["moves"][1]["line"].is_null()) << "the engine's move keeps its last line";

    Answer undone = act(id, "undo");
    ASSERT_EQ(undone.status, 200);
    EXPECT_EQ(undone.body["moves"].size(), 0u);
    EXPECT_EQ(undone.body["redo"], 2);
    Answer redone = act(id, "redo");
    ASSERT_EQ(redone.status, 200);
    EXPECT_EQ(redone.body["moves"].size(), 2u);
    EXPECT_EQ(redone.body["position"]["fen"], played["position"]["fen"]);
    EXPECT_EQ(redone.body["moves"][1]["line"], played["moves"][1]["line"]);
}

TEST_F(ServerTest, MoveNowMakesTheEngineMoveAtOnce) {
    const std::string id = new_session();
    Stream page(port_, id);
    ASSERT_EQ(act(id, "players", {{"white", "engine"}, {"black", "human"}, {"seconds", 600}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return search_state(s) == "running" && !s["search"]["lines"].empty(); }));
    // The engine is thinking: the person cannot move for it meanwhile.
    EXPECT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 409);
    ASSERT_EQ(act(id, "stop").status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 1; }, 20s));
    const Json after = state(id);
    EXPECT_EQ(search_state(after), "stopped");
    EXPECT_EQ(after["moves"][0]["line"]["kind"], "interrupted");
}

TEST_F(ServerTest, TheEngineServesOneSearchAtATime) {
    const std::string a = new_session(), b = new_session();
    Stream page_a(port_, a), page_b(port_, b);
    const Json slow_white = {{"white", "engine"}, {"black", "human"}, {"seconds", 600}};
    ASSERT_EQ(act(a, "players", slow_white).status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "running"; }));
    ASSERT_EQ(act(b, "players", slow_white).status, 200);
    ASSERT_TRUE(wait_for(b, [](const Json& s) { return search_state(s) == "waiting"; }));
    // Move now while it waits: it moves as soon as its turn comes.
    ASSERT_EQ(act(b, "stop").status, 200);
    EXPECT_EQ(search_state(state(b)), "waiting");
    ASSERT_EQ(act(a, "stop").status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return s["moves"].size() == 1; }, 20s));
    ASSERT_TRUE(wait_for(b, [](const Json& s) { return s["moves"].size() == 1; }, 20s));
    EXPECT_EQ(search_state(state(b)), "stopped");
}

TEST_F(ServerTest, AnAnalysisMakesWayForAnotherGame) {
    const std::string a = new_session(), b = new_session();
    Stream page_a(port_, a), page_b(port_, b);
    ASSERT_EQ(act(a, "analysis", {{"on", true}}).status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "running"; }));
    // b's move needs the engine's islegal: a's endless analysis stops for it.
    const Answer moved = act(b, "move", {{"text", "c3-d4"}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "yielded"; }));
    const Json after = state(a);
    EXPECT_FALSE(after["analysis"].get<bool>());
    EXPECT_EQ(after["moves"].size(), 0u);
    EXPECT_NE(after["notice"].get<std::string>().find("another game"), std::string::npos);
}

TEST_F(ServerTest, AClosedTabsSearchIsStopped) {
    const std::string id = new_session();
    auto page = std::make_unique<Stream>(port_, id);
    ASSERT_EQ(act(id, "analysis", {{"on", true}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return search_state(s) == "running"; }));
    page->close();
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["search"].is_null(); }, 20s));
    // The engine is free again: another game's search runs at once.
    const std::string other = new_session();
    Stream other_page(port_, other);
    ASSERT_EQ(act(other, "hint").status, 200);
    ASSERT_TRUE(wait_for(other, [](const Json& s) { return !s["hint"].is_null(); }, 20s));
    // Its page back (a reload), the game analyses again.
    Stream again(port_, id);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return search_state(s) == "running"; }));
}

TEST_F(ServerTest, GamesAreBoundedAndWatchedOnesKept) {
    TearDown();
    ServerLimits limits;
    limits.max_sessions = 2;
    start(limits);
    const std::string a = new_session(), b = new_session();
    Stream page_a(port_, a);
    // Full: the unwatched game makes room, the watched one stays.
    const std::string c = new_session();
    EXPECT_EQ(get("/api/sessions/" + b).status, 404);
    EXPECT_EQ(get("/api/sessions/" + a).status, 200);
    Stream page_c(port_, c);
    const Answer refused = post("/api/sessions", "{}");
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.value("error", "").find("too many games"), std::string::npos);
}

TEST_F(ServerTest, IdleGamesAreDropped) {
    TearDown();
    ServerLimits limits;
    limits.idle = std::chrono::seconds(0);
    start(limits);
    const std::string id = new_session();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(get("/api/sessions/" + id).status, 404);
}

TEST_F(ServerTest, EventStreamsPerGameAreBounded) {
    const std::string id = new_session();
    Stream first(port_, id), second(port_, id);
    ASSERT_TRUE(wait_for(id, [&](const Json&) { return first.received() > 0 && second.received() > 0; }));
    auto c = client();
    const auto third = c.Get("/api/sessions/" + id + "/events");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 429);
}

}  // namespace
}  // namespace tavrin::web
