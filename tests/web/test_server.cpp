// The web server in-process, through real HTTP and WebSockets on a loopback
// port: its JSON API for good and bad input, the limits on bodies, messages
// and games, the isolation of games, and the engine's searches (move now, one
// search at a time, a closed tab's search stopped).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../game_walk.h"
#include "host/egdb_build.h"
#include "host/egdb_probe.h"
#include "host/engine_library.h"
#include "host/engine_search.h"
#include "host/game_analysis.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/text_file.h"
#include "tests/web/test_client.h"
#include "web/engine_service.h"
#include "web/game_json.h"
#include "web/server.h"

namespace tavrin::web {
namespace {

using namespace std::chrono_literals;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::TestSocket;

// The start position as the server writes it: the side to move, then each side's men by square
// number. Tests compare it letter for letter with the "fen" of a state, so it has to keep the
// server's order and form.
constexpr const char* START = "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12";

// The status beside the parsed body. Tests stream the body into their failure messages, so a
// refused request shows its reason in the output.
struct Answer {
    int status = 0;
    Json body;
};

// Runs a real server on a thread of its own and talks to it through its port. A test that needs
// other limits, a games file or a database calls TearDown() and then start() with them; the
// framework's own TearDown() later ends the second server in the same way.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    // The steps depend on one another: the server is built on the engine service, and the port
    // must be bound before the thread starts, so that port_ is known and connections can be made
    // as soon as this returns. Port 0 lets the system pick a free one, and bind gives 0 back when
    // it fails. The store and the database stay the caller's and have to outlive the server.
    void start(ServerLimits limits, GameStore* store = nullptr, host::egdb::Database* database = nullptr) {
        host::EngineLibrary library;
        std::string error;
        ASSERT_TRUE(host::load_engine(nullptr, library, error)) << error;
        engine_ = std::make_unique<EngineService>(library);
        server_ = std::make_unique<Server>(*engine_, "test engine", limits, ServerLog{}, store, database);
        port_ = server_->bind("127.0.0.1", 0, error);
        ASSERT_GT(port_, 0) << error;
        thread_ = std::thread([this] { server_->run(); });
    }

    // The order is needed. Shutting the engine down ends its searches, stop() lets run() return,
    // and then join() can finish. The server is destroyed here and not left to a later start(),
    // because that replaces engine_ first, on which this server was built.
    void TearDown() override {
        engine_->shut_down();
        server_->stop();
        thread_.join();
        server_.reset();
    }

    HttpAnswer call(HttpCall request) { return testing::http_call(port_, request); }

    static Answer answer_of(const HttpAnswer& answer) { return {answer.status, answer.json()}; }

    Answer get(const std::string& target) { return answer_of(call({"GET", target})); }

    // Sends with the content type HttpCall has by itself. A test about another type fills in an
    // HttpCall by hand and passes it to call().
    Answer post(const std::string& target, const std::string& body) { return answer_of(call({"POST", target, body})); }

    // The actions of a game share one form of path, so a test names just the action. Without a
    // body it sends an empty JSON object, which is what actions without arguments, such as "undo",
    // get here.
    Answer act(const std::string& id, const std::string& action, const Json& body = Json::object()) {
        return post("/api/sessions/" + id + "/" + action, body.dump());
    }

    // Gives an empty id when the server refused, because value() falls back to it. The test then
    // goes on, and its next request fails with the status of a path that has no such id.
    std::string new_session() {
        const Answer created = post("/api/sessions", "{}");
        EXPECT_EQ(created.status, 201);
        return created.body.value("id", "");
    }

    Json state(const std::string& id) { return get("/api/sessions/" + id).body; }

    // Polls the game's state until `done` holds; false after `limit`.
    bool wait_for(const std::string& id, const std::function<bool(const Json&)>& done,
                  std::chrono::seconds limit = 30s) {
        // The steady clock keeps the limit right when the system's time is changed. The condition
        // is looked at every 20 ms, so it has to describe something that lasts, such as a finished
        // search or a number of moves; a state that comes and goes between two looks is missed.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (done(state(id))) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // A page watching the game, as an open tab does.
    std::unique_ptr<TestSocket> open_page(const std::string& id) {
        // The caller keeps the returned socket for as long as the game is to count as watched;
        // letting it go closes the page. The first state is read here, so a later next_of("state")
        // gives a change made after the opening.
        auto page = std::make_unique<TestSocket>(port_, id);
        EXPECT_TRUE(page->connected());
        EXPECT_TRUE(page->next_of("state")) << "a page is sent the state as soon as it opens";
        return page;
    }

    // Turns the null of a game without a search into an empty text, so the tests can compare with
    // "running" or "waiting" without first asking whether there is a search.
    static std::string search_state(const Json& state) {
        return state["search"].is_null() ? "" : state["search"]["state"].get<std::string>();
    }

    // Stands before server_, since members are destroyed in reverse order and the server has to go
    // first.
    std::unique_ptr<EngineService> engine_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(ServerTest, ServesOnlyItsEmbeddedFiles) {
    const HttpAnswer page = call({"GET", "/"});
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("id=\"board\""), std::string::npos);
    const HttpAnswer script = call({"GET", "/app.js"});
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8");
    // These paths try to leave the embedded files in different ways: upwards, upwards with the
    // dots percent-encoded, by an absolute path, and by the place a script has in the source tree.
    // A page file asked for under /api is not found either.
    for (const char* path : {"/../CMakeLists.txt", "/etc/passwd", "/web/assets/app.js", "/nothing.html",
                             "/%2e%2e/%2e%2e/etc/passwd", "/api/app.js"})
        EXPECT_EQ(call({"GET", path}).status, 404) << path;
    EXPECT_EQ(call({"POST", "/app.js", "{}"}).status, 405);
}

// HEAD, as a link checker or `curl -I` sends it, is answered as GET is,
// with the length of the body it leaves out; the connection then carries the
// next request, whose answer follows at once.
TEST_F(ServerTest, AnswersHeadAsGetWithoutTheBody) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    for (const char* path : {"/", "/app.js", "/nothing.html"}) {
        SCOPED_TRACE(path);
        const HttpAnswer got = call({"GET", path});
        // Both requests go out in one piece on one connection. The second asks for the connection
        // to be closed, which gives the exchange an end; the first must not close it, or the
        // second answer would be missing.
        const std::string both =
            testing::raw_exchange(port_, std::string("HEAD ") + path + " HTTP/1.1\r\n" + host + "\r\nGET " + path +
                                             " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
        // The status is taken from a plain GET of the same path, so the unknown page is held to
        // the same rule: HEAD has to give its 404, too.
        const std::string status = "HTTP/1.1 " + std::to_string(got.status);
        // rfind with position 0 can match at the very start alone, so a result of 0 means "begins
        // with". The raw answers further down are tested in the same way.
        ASSERT_EQ(both.rfind(status, 0), 0u) << both.substr(0, 200);
        const size_t head_end = both.find("\r\n\r\n");
        ASSERT_NE(head_end, std::string::npos);
        EXPECT_NE(both.substr(0, head_end).find("Content-Length: " + std::to_string(got.body.size())),
                  std::string::npos)
            << both.substr(0, head_end);
        // The empty line that ends the head is four bytes long, and the next status line has to
        // follow directly. A body sent with HEAD would stand in this place and push it back.
        EXPECT_EQ(both.substr(head_end + 4, status.size()), status)
            << "the answer to HEAD holds a body: " << both.substr(head_end + 4, 100);
        EXPECT_EQ(both.substr(both.size() - got.body.size()), got.body) << "the GET after it has its body";
    }
}

// The page's scripts are ES modules: every module one of them imports is
// served, as JavaScript, and so is the one the page loads.
TEST_F(ServerTest, ServesEveryModuleThePageImports) {
    // A walk over the imports: paths still to fetch are in one list, those already fetched in the
    // other. Without the second list two modules that import each other would keep the loop going
    // forever.
    std::vector<std::string> pending = {"/app.js"}, served;
    const std::string page = call({"GET", "/"}).body;
    EXPECT_NE(page.find(R"(<script type="module" src="/app.js">)"), std::string::npos) << page;
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        if (std::find(served.begin(), served.end(), path) != served.end()) continue;
        served.push_back(path);
        const HttpAnswer script = call({"GET", path});
        ASSERT_EQ(script.status, 200) << path << " is imported but not served";
        EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8") << path;
        for (size_t at = script.body.find("from \"./"); at != std::string::npos;
             at = script.body.find("from \"./", at + 1)) {
            // The text searched for is 8 characters long, so the name starts 8 further on and runs
            // to the closing quote. From an import of "./api.js" this takes "api.js" and, with the
            // slash put in front, asks the server for "/api.js".
            const size_t start = at + 8, end = script.body.find('"', start);
            ASSERT_NE(end, std::string::npos) << path;
            std::string imported(1, '/');
            imported.append(script.body, start, end - start);
            pending.push_back(std::move(imported));
        }
    }
    // Proves that the walk found something. If the scripts wrote their imports in another form,
    // the loop would end after the first file and the checks inside it would still pass.
    for (const char* module : {"/picker.js", "/api.js", "/board.js", "/game.js"})
        EXPECT_NE(std::find(served.begin(), served.end(), module), served.end()) << module << " is never imported";
}

// A path of the API or the page asked with another method is answered 405
// with the methods it takes, and the game is left as it was.
TEST_F(ServerTest, APathTakesOnlyItsMethodsAndSaysWhich) {
    const std::string id = new_session();
    const std::string game = "/api/sessions/" + id;
    const Json before = state(id);
    struct Case {
        const char* method;
        std::string target;
        const char* allowed;
    };
    // The "pdn" path takes two methods, GET to save the game and POST to load one, so its Allow
    // header has to name both. The others here take a single method.
    const Case cases[] = {
        {"GET", game + "/move", "POST"},
        {"GET", game + "/undo", "POST"},
        {"PUT", game + "/pdn", "GET, POST"},
        {"GET", "/api/sessions", "POST"},
        {"POST", game, "GET"},
        {"POST", game + "/socket", "GET"},
        {"DELETE", "/", "GET"},
        {"GET", game + "/pdn-file", "POST"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = call({c.method, c.target, "{}"});
        EXPECT_EQ(answer.status, 405) << c.method << " " << c.target;
        EXPECT_EQ(answer.header("Allow"), c.allowed) << c.method << " " << c.target;
        EXPECT_EQ(answer.json().value("error", ""), "method not allowed") << answer.body;
    }
    EXPECT_EQ(state(id)["version"], before["version"]);
    // A game's path with an id of the wrong form is no route at all.
    EXPECT_EQ(call({"GET", "/api/sessions/" + id.substr(1) + "/move"}).status, 404);
    EXPECT_EQ(call({"POST", game + "/move/", "{}"}).status, 404);
}

TEST_F(ServerTest, EveryAnswerForbidsFramingAndForeignScripts) {
    const std::string id = new_session();
    // The four answers come from different places: a page file, the API, an unknown path and a
    // request whose body is not JSON. The headers have to be on the errors as well as on the good
    // answers.
    for (const HttpAnswer& answer : {call({"GET", "/"}), call({"GET", "/api/sessions/" + id}),
                                     call({"GET", "/nothing.html"}), call({"POST", "/api/sessions", "x"})}) {
        EXPECT_EQ(answer.header("X-Frame-Options"), "DENY");
        const std::string policy = answer.header("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    }
}

// One refused request and what its answer must hold. The name also becomes the name of the test,
// so it has to be unique and made of letters, digits and underscores. The reason is looked for as
// a part of the error text, while the kind has to match whole.
struct BadRequest {
    const char* name;
    const char* action;
    const char* body;
    int status;
    const char* reason;  // part of the error
    const char* kind;    // the error's kind, by which the page says it
};

// GoogleTest finds this by its name and prints a case through it; otherwise it would show the
// bytes of the struct.
void PrintTo(const BadRequest& c, std::ostream* out) { *out << c.name; }

class RefusedRequest : public ServerTest, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(RefusedRequest, AnswersWithAReasonAndChangesNothing) {
    const BadRequest& c = GetParam();
    const std::string id = new_session();
    // The state is kept before the request, so that the version can show that nothing was changed.
    // A request that altered something and took it back again would leave the same position, yet
    // raise the version.
    const Json before = state(id);
    const Answer answer = post("/api/sessions/" + id + "/" + c.action, c.body);
    EXPECT_EQ(answer.status, c.status);
    ASSERT_TRUE(answer.body.is_object());
    const std::string reason = answer.body.value("error", "");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(answer.body.value("error_kind", ""), c.kind) << reason;
    // The parameters are an object even where the error has none, so the page can read them
    // without asking first.
    EXPECT_TRUE(answer.body["error_params"].is_object()) << answer.body;
    const Json after = state(id);
    EXPECT_EQ(after["version"], before["version"]);
    EXPECT_EQ(after["position"]["fen"], START);
}

// The status tells who is at odds. 400 is for a request that is wrong in itself, 409 for a
// well-formed one that the game cannot take at present, such as an undo before the first move, and
// 404 for an action that does not exist. Requests of the wrong form share the kind "bad_request";
// refusals that depend on the game's rules or ranges have kinds of their own.
const BadRequest BAD_REQUESTS[] = {
    {"illegal_move", "move", R"({"squares":[22,13]})", 400, "22-13 is not a legal move", "move_illegal"},
    {"backward_move", "move", R"({"text":"22-26"})", 400, "not a legal move", "move_illegal"},
    {"black_piece_for_white", "move", R"({"text":"f6-g5"})", 400, "not a legal move", "move_illegal"},
    {"square_out_of_range", "move", R"({"squares":[22,33]})", 400, "square numbers 1 to 32", "bad_request"},
    {"one_square", "move", R"({"squares":[22]})", 400, "2 to 13 squares", "bad_request"},
    {"squares_not_numbers", "move", R"({"squares":["22","18"]})", 400, "square numbers", "bad_request"},
    {"move_text_garbage", "move", R"({"text":"c3-z9"})", 400, "not a playable square", "move_not_square"},
    {"no_move", "move", R"({})", 400, "\"squares\" or \"text\"", "bad_request"},
    {"not_json", "move", R"({"squares":[22,18])", 400, "not valid JSON", "bad_request"},
    {"not_an_object", "move", R"([22,18])", 400, "JSON object", "bad_request"},
    {"bad_fen", "new", R"({"fen":"W:W33:B1"})", 400, "bad FEN: bad square '33'", "bad_fen"},
    {"impossible_fen_man_crowning_row", "new", R"({"fen":"B:W2,22:B9"})", 400,
     "bad FEN: impossible position: White man on 2: a man on its crowning row", "bad_fen"},
    {"impossible_fen_thirteen_pieces", "new", R"({"fen":"W:W17-32:B1-4"})", 400, "White has 16 pieces", "bad_fen"},
    {"fen_twice_a_square", "new", R"({"fen":"W:W22,22:B1"})", 400, "given twice", "bad_fen"},
    {"fen_not_text", "new", R"({"fen":12})", 400, "must be text", "bad_request"},
    {"fen_without_pieces", "new", R"({"fen":"W:W:B"})", 400,
     "bad FEN: impossible position: there are no pieces on the board", "bad_fen"},
    {"resume_with_nothing_held", "resume", R"({})", 409, "no move to make", "engine_has_no_move"},
    {"broken_pdn", "pdn", R"({"text":"1. c3-d4 c3-d4 *"})", 400, "game 1, line 1, move 1... 'c3-d4'", "pdn_unreadable"},
    {"empty_pdn", "pdn", R"({"text":"  "})", 400, "no game", "pdn_no_game"},
    {"pdn_game_out_of_range", "pdn", R"({"text":"1. c3-d4 *","game":2})", 400, "from 1 to 1", "pdn_game_range"},
    {"pdn_list_from_past_the_end", "pdn", R"({"text":"1. c3-d4 *\n1. c3-b4 *","from":3})", 400, "from 1 to 2",
     "pdn_from_range"},
    {"pdn_list_from_zero", "pdn", R"({"text":"1. c3-d4 *\n1. c3-b4 *","from":0})", 400, "'from'", "bad_request"},
    {"pdn_of_another_variant", "pdn", R"({"text":"[GameType \"26\"]\n1. c3-d4 *"})", 400,
     "GameType 26 is Brazilian draughts; Tavrin plays Russian (25)", "pdn_unreadable"},
    {"ply_out_of_range", "show", R"({"ply":1})", 400, "outside the game", "ply_outside_game"},
    {"ply_negative", "show", R"({"ply":-1})", 400, "from 0", "bad_request"},
    {"zero_seconds", "players", R"({"white":"human","black":"engine","seconds":0})", 400, "0.05 to 600",
     "move_seconds_range"},
    {"level_zero", "players", R"({"white":"human","black":"engine","seconds":1,"black_level":0})", 400,
     "'black_level' must be a whole number from 1 to 8", "bad_request"},
    {"level_nine", "players", R"({"white":"engine","black":"engine","seconds":1,"white_level":9})", 400,
     "'white_level' must be a whole number from 1 to 8", "bad_request"},
    {"level_in_words", "players", R"({"white":"human","black":"engine","seconds":1,"black_level":"easy"})", 400,
     "'black_level'", "bad_request"},
    {"level_not_whole", "players", R"({"white":"human","black":"engine","seconds":1,"black_level":2.5})", 400,
     "'black_level'", "bad_request"},
    {"unknown_player", "players", R"({"white":"robot","black":"engine","seconds":1})", 400, "\"human\" or \"engine\"",
     "bad_request"},
    {"analysis_not_bool", "analysis", R"({"on":"yes"})", 400, "true or false", "bad_request"},
    {"nothing_to_undo", "undo", "{}", 409, "no move to take back", "nothing_to_undo"},
    {"nothing_to_redo", "redo", "{}", 409, "no move to replay", "nothing_to_redo"},
    {"stop_without_search", "stop", "{}", 409, "not thinking", "engine_not_thinking"},
    {"unknown_action", "castle", "{}", 404, "no such page or game", "not_found"},
    {"draw_offered_to_no_page", "draw", "{}", 409, "not connected", "page_not_connected"},
    {"clock_of_negative_minutes", "new", R"({"minutes":-1})", 400, "minutes per side", "clock_minutes_range"},
    {"clock_of_minutes_in_words", "new", R"({"minutes":"five"})", 400, "minutes", "bad_request"},
    {"increment_too_large", "new", R"({"minutes":5,"increment":1000})", 400, "increment", "clock_increment_range"},
};

// Names the tests by their cases, so that a failure reads as "illegal_move" and not as a number in
// the table.
INSTANTIATE_TEST_SUITE_P(Api, RefusedRequest, ::testing::ValuesIn(BAD_REQUESTS),
                         [](const ::testing::TestParamInfo<BadRequest>& test) { return std::string(test.param.name); });

TEST_F(ServerTest, PlaysAMoveGivenBySquaresOrText) {
    const std::string id = new_session();
    // Two people at the board leave Black's move to the test. A new game has the engine on Black's
    // side, and a reply from it would upset the count of moves.
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    Answer moved = act(id, "move", {{"squares", {22, 18}}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["position"]["side"], "black");
    EXPECT_EQ(moved.body["last"]["path"], Json({22, 18}));
    moved = act(id, "move", {{"text", "f6-g5"}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["moves"].size(), 2u);
    // One move in both notations: 11 is f6 and 16 is g5. The state gives them side by side,
    // whichever form the move was entered in.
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
    // The two ends alone, 22 and 22, are enough here, since both routes take the same men and end
    // on the same square. That is the difference from the king above, whose routes take different
    // pieces and are refused as ambiguous.
    ASSERT_EQ(act(id, "move", {{"squares", {22, 22}}}).status, 200);
    ASSERT_EQ(act(id, "new", {{"fen", "W:W22:B18,10,9,17"}}).status, 200);
    // A square in between picks the route. With 15 named, the man takes 18 and lands on 15, takes
    // 10 and lands on 6, takes 9 and lands on 13, takes 17 and is back on 22, which is the full
    // path checked below.
    const Answer moved = act(id, "move", {{"squares", {22, 15, 22}}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["last"]["path"], Json({22, 15, 6, 13, 22}));
    EXPECT_EQ(moved.body["moves"][0]["algebraic"], "c3:e5:c7:a5:c3");  // the record names the path
}

TEST_F(ServerTest, TheRulesOfTheEndingsEndTheGame) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The stronger side's last move by the rule does not take the lone king:
    // a draw.
    const struct {
        const char* fen;
        // Counted in plies from the position, up to the last move the rule allows. White's 15th
        // move is ply 29, so 28 come before it; the 5th move of the side to move is ply 9, after
        // 8; and when both kings have five moves each, the 10th ply is the last, after 9.
        int plies;  // quiet plies before that move
        host::Ending ending;
        const char* reason;
    } cases[] = {
        // Three kings whose 15th move does not take the lone king.
        {"W:WK29,K31,K32:BK2", 28, host::Ending::lone_king, "three kings did not catch the lone king in 15 moves"},
        // Two kings and a man whose 5th move does not win against the lone
        // king on the main road; Black's king is the lone one here.
        {"B:WK22:BK1,K2,5", 8, host::Ending::main_road,
         "three pieces did not win in 5 moves against the lone king that stood on the main road when the balance "
         "arose"},
        // A king against a king: the 5th move of each.
        {"W:WK31:BK2", 9, host::Ending::few_hunters,
         "two pieces or a king alone did not win in 5 moves against the lone king"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(act(id, "new", {{"fen", c.fen}}).status, 200);
        // The host's own rules build a game that reaches the ending, and the server is then given
        // the same moves one by one. Checking the ending first makes sure that a failure below is
        // the server's and not the position's.
        const host::Game edge = host::play_to_the_edge(c.fen, c.plies, false);
        ASSERT_EQ(edge.ending, c.ending);
        Answer moved;
        for (const Move& move : edge.moves) {
            // A capture visits one square more than the pieces it takes, so a path of MAX_CAPTURES
            // + 1 squares is the longest there can be. The count returned says how much of the
            // array is filled.
            int squares[MAX_CAPTURES + 1];
            const int count = host::move_squares(move, squares);
            moved = act(id, "move", {{"squares", std::vector<int>(squares, squares + count)}});
            ASSERT_EQ(moved.status, 200) << moved.body;
        }
        // After the loop this is the answer to the last move. It has to carry the end already,
        // without a further request for the state.
        EXPECT_EQ(moved.body["outcome"]["result"], "1/2-1/2") << moved.body["outcome"];
        EXPECT_EQ(moved.body["outcome"]["reason"], c.reason);
        EXPECT_EQ(moved.body["outcome"]["reason_kind"], host::ending_kind(c.ending).name);
        EXPECT_EQ(moved.body["outcome"]["reason_params"], Json::object());
    }
}

// The page says a game's end by its kind: each board rule has its own, and
// no two share one.
TEST(EndingKinds, EachBoardRuleHasAKindOfItsOwn) {
    std::set<std::string> kinds;
    // Relies on the endings being numbered from 0 without gaps up to ENDING_KINDS. The two values
    // that are no board rule have an empty kind and are left out of the set; there they would
    // count as a kind given twice.
    for (int i = 0; i < host::ENDING_KINDS; ++i) {
        const auto ending = static_cast<host::Ending>(i);
        const std::string kind = host::ending_kind(ending).name;
        if (ending == host::Ending::none || ending == host::Ending::other) {
            EXPECT_EQ(kind, "") << host::ending_name(ending);
            continue;
        }
        EXPECT_NE(kind, "") << host::ending_name(ending);
        EXPECT_TRUE(kinds.insert(kind).second) << kind << " is given twice";
    }
}

// Why a game ended, and a refusal that names it, carry their kinds and
// their parts: the side that lost, and the end within the refusal.
TEST_F(ServerTest, TheEndOfAGameAndTheRefusalsAfterItCarryTheirKinds) {
    const std::string id = new_session();
    // Three positions in which the game is over before a move is made, so the answer to "new" has
    // to carry the outcome. The side named is the one to move, which loses. In the last, Black's
    // man on 5 can neither step to 9 nor jump over it, since 14 is taken as well.
    const struct {
        const char* fen;
        const char* kind;
        const char* side;
    } ends[] = {
        {"W:W:B1", "no_pieces", "white"},
        {"B:W21,25:B", "no_pieces", "black"},
        {"B:W9,14:B5", "no_move", "black"},
    };
    for (const auto& end : ends) {
        const Answer started = act(id, "new", {{"fen", end.fen}});
        ASSERT_EQ(started.status, 200) << started.body;
        const Json outcome = started.body["outcome"];
        ASSERT_TRUE(outcome.is_object()) << end.fen;
        EXPECT_EQ(outcome["reason_kind"], end.kind) << outcome;
        EXPECT_EQ(outcome["reason_params"], Json({{"side", end.side}})) << outcome;
    }
    // A resignation is no board rule: its kind comes with the end itself.
    ASSERT_EQ(act(id, "new").status, 200);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const Answer resigned = act(id, "resign");
    ASSERT_EQ(resigned.status, 200) << resigned.body;
    EXPECT_EQ(resigned.body["outcome"]["reason"], "White resigned");
    EXPECT_EQ(resigned.body["outcome"]["reason_kind"], "resigned");
    EXPECT_EQ(resigned.body["outcome"]["reason_params"], Json({{"side", "white"}}));
    // The game being over is looked at before the move is. A refusal for an illegal move would be
    // a 400, whereas this one is a 409 that carries the game's end inside it, with kind, text and
    // parameters, so the page can say why.
    const Answer refused = act(id, "move", {{"text", "f6-g5"}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error_kind"], "game_over") << refused.body;
    const Json cause = refused.body["error_params"]["cause"];
    EXPECT_EQ(cause["kind"], "resigned") << refused.body;
    EXPECT_EQ(cause["text"], "White resigned");
    EXPECT_EQ(cause["params"], Json({{"side", "white"}}));
    // Undone, the game goes on and the kind is gone with its end.
    ASSERT_EQ(act(id, "new", {{"fen", "W:W22:B18"}}).status, 200);
    ASSERT_EQ(act(id, "move", {{"text", "c3:e5"}}).status, 200);
    EXPECT_EQ(state(id)["outcome"]["reason_kind"], "no_pieces");
    ASSERT_EQ(act(id, "undo").status, 200);
    EXPECT_TRUE(state(id)["outcome"].is_null());
}

// A FEN refused gives the reason within: a bad square, an impossible position
// and why it is impossible.
TEST_F(ServerTest, ARefusedFenNamesItsCauseByKind) {
    const std::string id = new_session();
    const struct {
        const char* fen;
        const char* cause;
        const char* inner;  // the cause of the cause, or ""
        // The numbers in it are text, "16" and not 16. A square comes twice, as a number and in
        // algebraic form, so that a message can be worded in either notation.
        Json params;        // of the innermost reason
    } cases[] = {
        {"W:W33:B1", "fen_bad_square", "", {{"square", "33"}}},
        {"X:W21:B1", "fen_side", "", {{"side", "X"}}},
        {"W:W22,22:B1", "fen_square_twice", "", {{"square", "22"}}},
        {"B:W2,22:B9",
         "impossible_position",
         "position_man_on_crowning_row",
         {{"side", "white"}, {"square", "2"}, {"row", "1-4"}, {"square_algebraic", "d8"}, {"row_algebraic", "b8-h8"}}},
        {"W:W17-32:B1-4",
         "impossible_position",
         "position_too_many_pieces",
         {{"side", "white"}, {"count", "16"}, {"most", "12"}}},
        {"W:W:B", "impossible_position", "position_no_pieces", Json::object()},
    };
    for (const auto& c : cases) {
        const Answer refused = act(id, "new", {{"fen", c.fen}});
        EXPECT_EQ(refused.status, 400) << c.fen;
        EXPECT_EQ(refused.body["error_kind"], "bad_fen") << refused.body;
        // Reasons are nested: the refusal holds a cause, and an impossible position holds a
        // further one that says why. The variable steps down a level in that case, so the last
        // check compares the parameters of the innermost reason, wherever that stands.
        Json cause = refused.body["error_params"]["cause"];
        EXPECT_EQ(cause["kind"], c.cause) << refused.body;
        if (*c.inner) {
            cause = cause["params"]["cause"];
            EXPECT_EQ(cause["kind"], c.inner) << refused.body;
        }
        EXPECT_EQ(cause["params"], c.params) << refused.body;
    }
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
    // Both black pieces are gone after the one move, so Black is to move with nothing on the board
    // and White has won. The piece stands on 20 as a king, which shows that the crowning in
    // mid-capture stayed.
    EXPECT_EQ(moved.body["position"]["fen"], "B:WK20:B");
    EXPECT_EQ(moved.body["outcome"]["result"], "1-0");
}

TEST_F(ServerTest, RefusesOversizedBodiesAndBodiesItCannotMeasure) {
    // Ends the server that SetUp() started, so that start() can make another with the limits set
    // here. The engine is replaced along with it, and the port is a new one.
    TearDown();
    ServerLimits limits;
    limits.max_body = 1000;
    start(limits);
    const std::string id = new_session();
    // Blanks in front of a valid game bring the body to more than 5000 bytes against a limit of
    // 1000. The PDN itself is in order, so the refusal can come from nothing but the size.
    const std::string big = R"({"text":")" + std::string(5000, ' ') + "1. c3-d4 *\"}";
    const Answer answer = post("/api/sessions/" + id + "/pdn", big);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body.value("error", ""), "the request body is too large");
    EXPECT_EQ(state(id)["moves"].size(), 0u);

    // Sent in chunks, the body has no length to check beforehand.
    const std::string chunked = testing::raw_exchange(
        port_, "POST /api/sessions/" + id + "/pdn HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                   "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "14\r\n{\"text\":\"1. c3-d4 *\"}\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.rfind("HTTP/1.1 411", 0), 0u) << chunked;
    EXPECT_EQ(state(id)["moves"].size(), 0u);

    // The two limits on the head of a request have statuses of their own: 414 for a request line
    // that is too long, 431 for too much in the header fields. A first line that is no HTTP at all
    // is a 400. These requests are written out by hand, because their faults are in the HTTP
    // itself.
    const std::string long_line =
        testing::raw_exchange(port_, "GET /" + std::string(20000, 'a') +
                                         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
    EXPECT_EQ(long_line.rfind("HTTP/1.1 414", 0), 0u) << long_line.substr(0, 100);
    const std::string long_headers =
        testing::raw_exchange(port_, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                         "\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_EQ(long_headers.rfind("HTTP/1.1 431", 0), 0u) << long_headers.substr(0, 100);
    EXPECT_EQ(testing::raw_exchange(port_, "NONSENSE\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
}

TEST_F(ServerTest, ComparesTheMediaTypeWholeAndWithoutCase) {
    const std::string id = new_session();
    const std::string move = R"({"text":"c3-d4"})";
    // Sends an action that changes the game whenever it is accepted, so the version counts how
    // many got through: two media types are taken, and the version may be higher by exactly two
    // after the five that are refused.
    const auto post_as = [&](const std::string& type) {
        HttpCall request{"POST", "/api/sessions/" + id + "/players",
                         R"({"white":"human","black":"human","seconds":1})"};
        request.content_type = type;
        return call(request).status;
    };
    const int before = state(id)["version"];
    EXPECT_EQ(post_as("APPLICATION/JSON"), 200);
    EXPECT_EQ(post_as("application/json; charset=utf-8"), 200);
    for (const char* refused : {"application/jsonx", "text/plain", "application/json-patch+json", "", "application"})
        EXPECT_EQ(post_as(refused), 415) << refused;
    EXPECT_EQ(state(id)["version"], before + 2) << "only the accepted requests changed the game";
}

TEST_F(ServerTest, RefusesJsonNestedDeeperThan64Levels) {
    const std::string id = new_session();
    // Wraps the number 1 in as many objects as asked for: a depth of 2 gives an object "a" that
    // holds an object "a" that holds 1.
    const auto nested = [](int depth) {
        std::string text = "1";
        for (int i = 0; i < depth; ++i) text = R"({"a":)" + text + "}";
        return text;
    };
    // 64 levels are read (and then found to hold no move).
    Answer answer = post("/api/sessions/" + id + "/move", nested(64));
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.value("error", "").find("\"squares\" or \"text\""), std::string::npos) << answer.body;
    answer = post("/api/sessions/" + id + "/move", nested(65));
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.value("error", "").find("nested deeper than 64 levels"), std::string::npos) << answer.body;
    // A body of nothing but brackets, the largest allowed, is refused before it is built.
    answer = post("/api/sessions/" + id + "/move", std::string(1 << 20, '[') + std::string(1 << 20, ']'));
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.value("error", "").find("nested deeper"), std::string::npos);
    // Brackets inside strings are text, not nesting.
    answer = post("/api/sessions/" + id + "/new", R"({"fen":")" + std::string(100, '[') + "\"}");
    EXPECT_NE(answer.body.value("error", "").find("FEN"), std::string::npos) << answer.body;
}

struct HostCase {
    std::string host;  // PORT stands for the server's port
    int status;
};

TEST_F(ServerTest, AnswersOnlyRequestsThatNameThisComputer) {
    const std::string id = new_session();
    const std::string port = std::to_string(port_), other = std::to_string(port_ + 1);
    // Name and port have to match whole, the name without regard to case. A longer name that
    // begins with an allowed one is refused, and so are another loopback address and a port with a
    // digit added. A header without a port means port 80, which is not where this server listens.
    const HostCase cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LocalHost:" + port, 200},
        {"[::1]:" + port, 200},
        {"127.evil.example:" + port, 403},
        {"127.0.0.1.nip.io:" + port, 403},
        {"localhost.evil:" + port, 403},
        {"evil.example:" + port, 403},
        {"127.0.0.2:" + port, 403},
        {"127.0.0.1:" + other, 403},
        {"127.0.0.1", 403},
        {"127.0.0.1:", 403},
        {"[::1]", 403},
        {"localhost:" + port + "0", 403},
    };
    for (const HostCase& c : cases) {
        HttpCall request{"GET", "/api/sessions/" + id};
        request.host = c.host;
        EXPECT_EQ(call(request).status, c.status) << "Host: " << c.host;
    }
    // Written by hand, since a request through the client carries a Host header. One that names no
    // host is refused like one that names a foreign host.
    const std::string no_host =
        testing::raw_exchange(port_, "GET /api/sessions/" + id + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(no_host.rfind("HTTP/1.1 403", 0), 0u) << no_host;
}

TEST(HostCheck, AServerOnEveryAddressTakesAddressesInFiguresButNoNames) {
    // The arguments are the Host header, the address the server is bound to and its port. Bound to
    // every address, it takes a valid numeric address; bound to a name, it takes that name.
    // "localhost" without a port fits port 80, the default of HTTP. An address with the part 256
    // or with three parts is no address and counts as a name.
    EXPECT_TRUE(host_allowed("192.168.1.5:8080", "0.0.0.0", 8080));
    EXPECT_TRUE(host_allowed("[fe80::1]:8080", "::", 8080));
    EXPECT_TRUE(host_allowed("example.lan:8080", "example.lan", 8080));
    EXPECT_TRUE(host_allowed("localhost", "127.0.0.1", 80));
    EXPECT_FALSE(host_allowed("evil.example:8080", "0.0.0.0", 8080));
    EXPECT_FALSE(host_allowed("192.168.1.5:8080", "192.168.1.6", 8080));
    EXPECT_FALSE(host_allowed("192.168.1.256:8080", "0.0.0.0", 8080));
    EXPECT_FALSE(host_allowed("1.2.3:8080", "0.0.0.0", 8080));
}

TEST_F(ServerTest, ABodyShorterThanItsLengthTimesOut) {
    TearDown();
    ServerLimits limits;
    limits.body_time = 500ms;
    start(limits);
    const std::string id = new_session();
    const auto started = std::chrono::steady_clock::now();
    // The header promises 100 bytes and a few are sent, so the server waits for the rest until the
    // 500 ms of body_time are over. The bound of 5 s below leaves room for a slow machine and
    // still shows that the wait ended by the limit.
    const std::string answer = testing::raw_exchange(
        port_, "POST /api/sessions/" + id + "/move HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                   "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"text\":");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_EQ(state(id)["moves"].size(), 0u);
}

TEST_F(ServerTest, GamesAreIsolated) {
    const std::string a = new_session(), b = new_session();
    ASSERT_NE(a, b);
    ASSERT_EQ(act(a, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(a, "move", {{"text", "c3-d4"}}).status, 200);
    EXPECT_EQ(state(a)["moves"].size(), 1u);
    EXPECT_EQ(state(b)["moves"].size(), 0u);
    EXPECT_EQ(state(b)["players"]["black"], "engine");
    // An id of the right form that belongs to no game and a text that is no id at all get the same
    // answer.
    EXPECT_EQ(get("/api/sessions/0123456789abcdef0123456789abcdef").status, 404);
    EXPECT_EQ(get("/api/sessions/not-an-id").status, 404);
}

TEST_F(ServerTest, LoadsAGameOfAMultiGamePdnAndSavesItAgain) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const std::string pdn =
        "[White \"A\"]\n[Black \"B\"]\n1. c3-d4 f6-g5 *\n\n"
        "[White \"C\"]\n[Black \"D\"]\n[Result \"1-0\"]\n1. c3-b4 b6-a5 2. g3-h4 1-0\n";
    // A text with several games and no number is a question about what it holds: the answer is a
    // list and the game in the tab stays as it is, which the empty move list below confirms. With
    // "game" the same request loads that one, counted from 1.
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

    const HttpAnswer saved = call({"GET", "/api/sessions/" + id + "/pdn?notation=algebraic"});
    EXPECT_EQ(saved.status, 200);
    EXPECT_NE(saved.header("Content-Disposition").find("attachment"), std::string::npos);
    EXPECT_NE(saved.body.find("[White \"C\"]"), std::string::npos);
    EXPECT_NE(saved.body.find("[Result \"1-0\"]"), std::string::npos);
    // The result of the loaded game ends the movetext and is in the tag as well. Nothing on the
    // board has decided this game after three plies, so it must have been kept from the file.
    EXPECT_NE(saved.body.find("1. c3-b4 b6-a5 2. g3-h4 1-0"), std::string::npos) << saved.body;
    // The saved text loads back to the same game.
    Answer again = act(id, "pdn", {{"text", saved.body}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["position"]["fen"], loaded.body["position"]["fen"]);
    EXPECT_EQ(call({"GET", "/api/sessions/" + id + "/pdn?notation=roman"}).status, 400);
}

TEST_F(ServerTest, ListsABrokenGameOfACollectionWithItsReasonAndLoadsTheOthers) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The middle game repeats White's move as Black's, which cannot be played. Its tags come
    // before the fault and can still be shown in the list.
    const std::string pdn =
        "[White \"A\"]\n[Black \"B\"]\n1. c3-d4 f6-g5 *\n\n"
        "[White \"Broken\"]\n[Event \"Club\"]\n1. c3-d4 c3-d4 *\n\n"
        "[White \"C\"]\n[Black \"D\"]\n1. c3-b4 b6-a5 2. g3-h4 *\n";
    const Answer listed = act(id, "pdn", {{"text", pdn}});
    ASSERT_EQ(listed.status, 200) << listed.body;
    const Json& games = listed.body["games"];
    ASSERT_EQ(games.size(), 3u) << games;
    EXPECT_TRUE(games[0]["readable"]);
    EXPECT_FALSE(games[1]["readable"]);
    EXPECT_EQ(games[1]["white"], "Broken");
    EXPECT_EQ(games[1]["event"], "Club");
    EXPECT_NE(games[1]["error"].get<std::string>().find("move 1"), std::string::npos) << games[1];
    EXPECT_EQ(games[2]["white"], "C");
    EXPECT_EQ(games[2]["moves"], 3);

    // The game that is listed as unreadable cannot be loaded, while the one behind it can. It is
    // still number 3: a broken game keeps its place in the count.
    EXPECT_EQ(act(id, "pdn", {{"text", pdn}, {"game", 2}}).status, 400);
    const Answer loaded = act(id, "pdn", {{"text", pdn}, {"game", 3}});
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_EQ(loaded.body["moves"].size(), 3u);
}

TEST_F(ServerTest, ShowsTheRecordOfALoadedGameAndSavesItsCommentsWithTheirMoves) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const std::string pdn =
        "[Event \"Club\"]\n[Date \"2024.05.01\"]\n[White \"A\"]\n[Black \"B\"]\n"
        "1. c3-d4 {the centre} f6-g5 2. b2-c3 {solid} g7-f6 *\n";
    const Answer loaded = act(id, "pdn", {{"text", pdn}});
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_EQ(loaded.body["record"]["white"], "A");
    EXPECT_EQ(loaded.body["record"]["event"], "Club");
    EXPECT_EQ(loaded.body["record"]["date"], "2024.05.01");
    // A comment belongs to the move it follows, so the first and the third entry have one. The
    // second has no "comment" field at all, not an empty one.
    EXPECT_EQ(loaded.body["moves"][0]["comment"], "the centre");
    EXPECT_EQ(loaded.body["moves"][2]["comment"], "solid");
    EXPECT_FALSE(loaded.body["moves"][1].contains("comment"));
    const std::string saved = call({"GET", "/api/sessions/" + id + "/pdn?notation=algebraic"}).body;
    EXPECT_NE(saved.find("{the centre}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("{solid}"), std::string::npos) << saved;

    // Another second move: the comment of the move replaced goes with it.
    ASSERT_EQ(act(id, "show", {{"ply", 2}}).status, 200);
    ASSERT_EQ(act(id, "move", {{"text", "g3-h4"}}).status, 200);
    const std::string replayed = call({"GET", "/api/sessions/" + id + "/pdn?notation=algebraic"}).body;
    EXPECT_NE(replayed.find("{the centre}"), std::string::npos) << replayed;
    EXPECT_EQ(replayed.find("solid"), std::string::npos) << replayed;
    EXPECT_FALSE(state(id)["moves"][2].contains("comment"));
}

// "Analyse game" judges every move in the background as tavrin annotate does
// at the same depth; the annotated PDN it saves loads back with its marks.
TEST_F(ServerTest, AnalysesTheWholeGameAsTheCommandLineDoes) {
    constexpr int DEPTH = 6;
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const std::string pdn = "[FEN \"W:Wa3,c1,d2,h2:Ba5,a7,b6,h8\"]\n1. d2-e3 a5-b4 2. a3:c5 b6:d4:f2 *\n";
    ASSERT_EQ(act(id, "pdn", {{"text", pdn}}).status, 200);
    // An analysis needs a page that watches the game. The same request is accepted once the page
    // is open, so the 409 here can come from nothing else.
    EXPECT_EQ(act(id, "annotate", {{"on", true}, {"depth", DEPTH}}).status, 409) << "no page watches the game";
    const auto page = open_page(id);
    EXPECT_EQ(act(id, "annotate", {{"on", true}, {"depth", 0}}).status, 400);
    // Turning off an analysis that is not running is refused, too; it is the state of the game
    // that does not fit, hence 409 and not 400.
    EXPECT_EQ(act(id, "annotate", {{"on", false}}).status, 409);
    ASSERT_EQ(act(id, "annotate", {{"on", true}, {"depth", DEPTH}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["annotation"]["state"] == "done"; }));

    host::GameRecord record;
    int games = 0;
    std::string error;
    ASSERT_TRUE(host::read_pdn_game(pdn, 1, host::DEFAULT_MOVE_CAP, record, games, error)) << error;
    // The same analysis is made here directly with the host's functions, at the same depth and
    // with the deeper second search for the marks. It shares nothing with the server's run but the
    // code, so equal figures below mean that the server feeds it the same positions and settings.
    host::GameAnalysisRun run(record.game);
    // With the deeper check of the marks, as tavrin annotate makes it.
    while (!run.finished())
        ASSERT_TRUE(run.step(host::builtin_search(DEPTH, 0, nullptr),
                             host::builtin_search(host::check_depth(DEPTH), 0, nullptr), error))
            << error;
    const host::GameAnalysis& expected = run.analysis();
    const Json annotation = state(id)["annotation"];
    EXPECT_EQ(annotation["done"], annotation["total"]);
    ASSERT_EQ(annotation["moves"].size(), expected.moves.size());
    // Evaluation, mark and the sign of the deeper check have to agree move by move. A list with
    // the right length and a shifted start would pass the size check above and fail here.
    for (size_t i = 0; i < expected.moves.size(); ++i) {
        EXPECT_EQ(annotation["moves"][i]["eval"], expected.moves[i].eval_after) << "move " << i;
        EXPECT_EQ(annotation["moves"][i]["nag"], expected.moves[i].nag) << "move " << i;
        EXPECT_EQ(annotation["moves"][i]["checked"], expected.moves[i].checked) << "move " << i;
    }
    EXPECT_EQ(annotation["moves"][0]["nag"], host::NAG_BLUNDER);
    EXPECT_EQ(annotation["moves"][0]["checked"], true);  // confirmed by the deeper search
    EXPECT_EQ(annotation["moves"][0]["better"].size(), expected.moves[0].better.size());
    // The critical moments of each side, as the summary lists them.
    ASSERT_EQ(annotation["critical"]["white"].size(), expected.sides[0].critical.size());
    // White has one critical moment, its first move. "ply" counts from 0, while the move's text
    // carries the number a player reads; 26-23 is d2-e3 of the text above.
    ASSERT_EQ(annotation["critical"]["white"].size(), 1u);
    EXPECT_EQ(annotation["critical"]["white"][0]["ply"], 0);
    EXPECT_EQ(annotation["critical"]["white"][0]["move"], "1. 26-23");
    EXPECT_EQ(annotation["critical"]["white"][0]["nag"], host::NAG_BLUNDER);
    EXPECT_EQ(annotation["critical"]["white"][0]["after"], expected.sides[0].critical[0].after);
    EXPECT_EQ(annotation["critical"]["black"], Json::array());

    const HttpAnswer saved = call({"GET", "/api/sessions/" + id + "/pdn?annotated=1"});
    // The record read from the same PDN gets the analysis made here and the name under which the
    // server signs: the text passed to its constructor, then the depth.
    host::annotate_record(record, expected, "test engine, depth 6", false);
    // Compares from the first empty line on, where the tags end. The tags may differ, since the
    // server writes the game as its session holds it, while the movetext with its marks and
    // evaluations has to be the same to the letter.
    const auto movetext = [](const std::string& text) { return text.substr(text.find("\n\n")); };
    EXPECT_EQ(movetext(saved.body), movetext(host::write_pdn(record, false)));
    // Without "annotated" the save leaves the engine's notes out, though the analysis is finished
    // and shown in the state.
    EXPECT_EQ(call({"GET", "/api/sessions/" + id + "/pdn"}).body.find("[%eval"), std::string::npos);

    // Loaded back, the game shows the analysis it carries without a search.
    const Answer loaded = act(id, "pdn", {{"text", saved.body}});
    ASSERT_EQ(loaded.status, 200);
    // "loaded" and not "done" tells the page that the figures came with the file. The annotator's
    // name is read back from it as well.
    EXPECT_EQ(loaded.body["annotation"]["state"], "loaded");
    EXPECT_EQ(loaded.body["annotation"]["annotator"], "test engine, depth 6");
    ASSERT_EQ(loaded.body["annotation"]["moves"].size(), 4u);
    EXPECT_EQ(loaded.body["annotation"]["moves"][0]["nag"], host::NAG_BLUNDER);
    EXPECT_EQ(loaded.body["annotation"]["moves"][0]["better"], annotation["moves"][0]["better"]);
    // A move played over the analysed ones drops the analysis.
    ASSERT_EQ(act(id, "show", {{"ply", 1}}).status, 200);
    ASSERT_EQ(act(id, "move", {{"text", "b6-c5"}}).status, 200);
    EXPECT_TRUE(state(id)["annotation"].is_null());
}

TEST_F(ServerTest, LoadsALargePdnFileSentAsItsOwnBody) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // About 2 MB of games, as a collection of a few thousand games is.
    std::string pdn;
    for (int game = 1; pdn.size() < 2'000'000; ++game)
        pdn += "[Event \"Game " + std::to_string(game) + "\"]\n[White \"A\"]\n[Black \"B\"]\n" +
               "{ a comment, as annotated games have them, with \"quotes\" and \\ too }\n" +
               "1. c3-d4 f6-g5 2. b2-c3 g7-f6 3. a1-b2 h8-g7 *\n\n";
    // The file is the body itself, not a string inside JSON, so its quotes and backslashes travel
    // as they are. The path and the media type go together: the same path with a JSON type is
    // refused at the end of this test.
    HttpCall upload{"POST", "/api/sessions/" + id + "/pdn-file", pdn};
    upload.content_type = "application/x-pdn";
    const Answer listed = answer_of(call(upload));
    ASSERT_EQ(listed.status, 200) << listed.body;
    const int total = listed.body.value("total", 0);
    EXPECT_GT(total, 1000);
    EXPECT_EQ(listed.body["games"].size(), 50u) << "the first page of the list";
    // The last game's number is the total, since games count from 1; 0 is refused below. The whole
    // file is sent again with the number, as the list kept nothing on the server for this request
    // to refer to.
    upload.target += "?game=" + std::to_string(total);
    const Answer loaded = answer_of(call(upload));
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_EQ(loaded.body["moves"].size(), 6u);

    upload.target = "/api/sessions/" + id + "/pdn-file?game=0";
    EXPECT_EQ(call(upload).status, 400);
    upload.content_type = "application/json";
    EXPECT_EQ(call(upload).status, 415);
}

// A collection of 3000 games: each game's players name its number, and it
// has from one to four plies; game 77 is of another variant and game 78 is
// read only up to a move written as unknown.
std::string numbered_collection(int games) {
    static const char* const PLIES[] = {"c3-d4", "f6-g5", "b2-c3", "g7-f6"};
    std::string pdn;
    for (int game = 1; game <= games; ++game) {
        const std::string n = std::to_string(game);
        pdn += "[Event \"Event " + n + "\"]\n[Date \"2024.01.01\"]\n[White \"White " + n + "\"]\n[Black \"Black " + n +
               "\"]\n";
        if (game == 77) pdn += "[GameType \"26\"]\n";
        pdn += "\n";
        if (game == 78) {
            pdn += "1. c3-d4 f6-g5 2. - g7-f6 *\n\n";
            continue;
        }
        // The length can be worked out from the number, which is how the tests check that the
        // right game was loaded: game 1234 has 1 + 1234 % 4 = 3 plies.
        const int plies = 1 + game % 4;
        // A number goes in front of White's moves alone. Ply 0 is written as "1. c3-d4" and ply 2
        // as "2. b2-c3", with Black's reply following without one.
        for (int ply = 0; ply < plies; ++ply)
            pdn += (ply % 2 == 0 ? std::to_string(ply / 2 + 1) + ". " : std::string()) + PLIES[ply] + " ";
        pdn += "*\n\n";
    }
    return pdn;
}

class PdnUploadTest : public ServerTest {
protected:
    // Sends the text as a file of its own. The query picks what is done with it: nothing or
    // "?from=" gives a page of the list, "?game=" loads one.
    Answer upload(const std::string& id, const std::string& text, const std::string& query = "") {
        HttpCall file{"POST", "/api/sessions/" + id + "/pdn-file" + query, text};
        file.content_type = "application/x-pdn";
        return answer_of(call(file));
    }

    // The list's entries are the games `from` to `to`, numbered and named so.
    static void expect_entries(const Json& list, int from, int to) {
        // The start and the size are checked before the loop, because it turns a game's number
        // into a place in the array: on a page from 51, game 77 is entry 26. On a shorter page the
        // subtraction would lead past its end.
        ASSERT_EQ(list["from"], from) << list["from"];
        ASSERT_EQ(list["games"].size(), static_cast<size_t>(to - from + 1));
        for (int number = from; number <= to; ++number) {
            const Json& entry = list["games"][number - from];
            const std::string n = std::to_string(number);
            EXPECT_EQ(entry["number"], number);
            EXPECT_EQ(entry["white"], "White " + n);
            EXPECT_EQ(entry["black"], "Black " + n);
            EXPECT_EQ(entry["event"], "Event " + n);
            EXPECT_EQ(entry["date"], "2024.01.01");
            // The game of another variant still has its names, event and date in the list, for
            // they are read from the tags. Result and moves are not looked at, since the game
            // itself could not be read.
            if (number == 77) {
                EXPECT_FALSE(entry["readable"]) << entry;
                continue;
            }
            EXPECT_TRUE(entry["readable"]) << entry;
            EXPECT_EQ(entry["result"], "*");
            // By its number game 78 would have three plies, but its text stops being readable
            // after two. It counts as readable with a warning, and no other entry checked here may
            // have one.
            EXPECT_EQ(entry["moves"], number == 78 ? 2 : 1 + number % 4) << entry;
            EXPECT_EQ(entry.contains("warning"), number == 78) << entry;
        }
    }
};

TEST_F(PdnUploadTest, ListsALargeCollectionInPagesAndLoadsAnyGameOfIt) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const std::string pdn = numbered_collection(3000);
    // The same text is pasted inside a JSON body further down, so it is kept well within what one
    // request can hold.
    ASSERT_LT(pdn.size(), 2u << 20);
    const uint64_t version = state(id)["version"];

    const Answer first = upload(id, pdn);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.body["total"], 3000);
    EXPECT_EQ(first.body["page"], 50);
    EXPECT_EQ(first.body["converted"], false);
    expect_entries(first.body, 1, 50);

    const Answer second = upload(id, pdn, "?from=51");
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(second.body["total"], 3000);
    expect_entries(second.body, 51, 100);
    const Json& other_variant = second.body["games"][77 - 51];
    EXPECT_NE(other_variant["error"].get<std::string>().find("game 77: GameType 26 is Brazilian draughts"),
              std::string::npos)
        << other_variant;
    const Json& in_part = second.body["games"][78 - 51];
    EXPECT_NE(in_part["warning"].get<std::string>().find("game 78, line 546, move 2 '-' is not given"),
              std::string::npos)
        << in_part;

    // The last page is cut short: from 2990 to 3000 are 11 entries. One step beyond the end is
    // refused with the valid range and not answered with an empty page.
    const Answer last = upload(id, pdn, "?from=2990");
    ASSERT_EQ(last.status, 200) << last.body;
    expect_entries(last.body, 2990, 3000);
    const Answer past = upload(id, pdn, "?from=3001");
    EXPECT_EQ(past.status, 400);
    EXPECT_NE(past.body.value("error", "").find("from 1 to 3000"), std::string::npos) << past.body;
    for (const char* bad : {"?from=0", "?from=x", "?game=-1", "?game=2000000"})
        EXPECT_EQ(upload(id, pdn, bad).status, 400) << bad;
    // The same pages of a pasted text.
    const Answer pasted = act(id, "pdn", {{"text", pdn}, {"from", 2951}});
    ASSERT_EQ(pasted.status, 200) << pasted.body;
    expect_entries(pasted.body, 2951, 3000);
    EXPECT_EQ(state(id)["version"], version) << "a list changes nothing";

    const Answer loaded = upload(id, pdn, "?game=1234");
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_EQ(loaded.body["record"]["white"], "White 1234");
    EXPECT_EQ(loaded.body["moves"].size(), 1u + 1234 % 4);
    EXPECT_EQ(loaded.body["notice"], "");
    const Answer refused = upload(id, pdn, "?game=77");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.value("error", "").find("GameType 26"), std::string::npos) << refused.body;
    // A failed load must not take away what is there. The file is read first and the game on the
    // board replaced after that, so the record from the successful request before is still shown.
    EXPECT_EQ(state(id)["record"]["white"], "White 1234") << "a game that cannot be read leaves the one loaded";
    const Answer beyond = upload(id, pdn, "?game=3001");
    EXPECT_EQ(beyond.status, 400);
    EXPECT_NE(beyond.body.value("error", "").find("from 1 to 3000"), std::string::npos) << beyond.body;
}

// A game read only in part loads up to there, and the page is told why.
TEST_F(PdnUploadTest, AGameReadInPartLoadsUpToThereWithTheReason) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const std::string pdn = numbered_collection(80);
    const Answer loaded = upload(id, pdn, "?game=78");
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_EQ(loaded.body["moves"].size(), 2u);
    EXPECT_EQ(loaded.body["notice"], "Game 78, line 546, move 2 '-' is not given: the game is read up to there.");
    // Alone in its text, the same.
    const Answer alone = act(id, "pdn", {{"text", "[White \"A\"]\n1. c3-d4 f6-g5 2. - g7-f6 *\n"}});
    ASSERT_EQ(alone.status, 200) << alone.body;
    EXPECT_EQ(alone.body["moves"].size(), 2u);
    EXPECT_EQ(alone.body["notice"], "Game 1, line 2, move 2 '-' is not given: the game is read up to there.");
    // The rest of the line is written back as it was.
    const std::string saved = call({"GET", "/api/sessions/" + id + "/pdn?notation=algebraic"}).body;
    EXPECT_NE(saved.find("1. c3-d4 f6-g5 2. - g7-f6 *"), std::string::npos) << saved;
    // The notice goes with the next change.
    ASSERT_EQ(act(id, "move", {{"text", "b2-c3"}}).status, 200);
    EXPECT_EQ(state(id)["notice"], "");
}

// "Иванов" and "Петров" as an old Russian file writes them, in Windows-1251.
constexpr const char* IVANOV_1251 = "\xC8\xE2\xE0\xED\xEE\xE2";
constexpr const char* PETROV_1251 = "\xCF\xE5\xF2\xF0\xEE\xE2";
// The same two names in UTF-8. This is the form the server has to answer with, whatever encoding
// the file came in.
constexpr const char* IVANOV = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2";
constexpr const char* PETROV = "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";

TEST_F(PdnUploadTest, AWindows1251FileIsReadInCyrillicAndSavedAsUtf8) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The old encoding is put in tags and in a comment, since both have to be converted. The moves
    // are plain ASCII and read the same either way.
    const std::string game = std::string("[White \"") + IVANOV_1251 + "\"]\n[Black \"" + PETROV_1251 +
                             "\"]\n[Event \"" + PETROV_1251 + " cup\"]\n1. c3-d4 {" + IVANOV_1251 + "} f6-g5 *\n\n";
    const std::string collection = game + "[White \"B\"]\n[Black \"C\"]\n1. c3-b4 *\n";

    const Answer listed = upload(id, collection);
    ASSERT_EQ(listed.status, 200) << listed.body;
    EXPECT_EQ(listed.body["converted"], true);
    EXPECT_EQ(listed.body["games"][0]["white"], IVANOV);
    EXPECT_EQ(listed.body["games"][0]["black"], PETROV);
    EXPECT_EQ(listed.body["games"][0]["moves"], 2);
    EXPECT_EQ(listed.body["games"][1]["white"], "B");
    // Picked from the list, which has said so, the game is not told again.
    const Answer picked = upload(id, collection, "?game=1");
    ASSERT_EQ(picked.status, 200) << picked.body;
    EXPECT_EQ(picked.body["record"]["white"], IVANOV);
    EXPECT_EQ(picked.body["notice"], "");

    // Sent by itself, the game is loaded without a list in between, so the notice is the one place
    // where the person can learn of the conversion.
    const Answer alone = upload(id, game);
    ASSERT_EQ(alone.status, 200) << alone.body;
    EXPECT_EQ(alone.body["record"]["white"], IVANOV);
    EXPECT_EQ(alone.body["record"]["event"], std::string(PETROV) + " cup");
    EXPECT_EQ(alone.body["moves"][0]["comment"], IVANOV);
    EXPECT_EQ(alone.body["notice"], "The file is not UTF-8: it was read as Windows-1251.");

    const HttpAnswer saved = call({"GET", "/api/sessions/" + id + "/pdn"});
    EXPECT_EQ(saved.header("Content-Type"), "application/x-pdn; charset=utf-8");
    EXPECT_NE(saved.body.find(std::string("[White \"") + IVANOV + "\"]"), std::string::npos) << saved.body;
    EXPECT_NE(saved.body.find(std::string("{") + IVANOV + "}"), std::string::npos) << saved.body;
    // A file written partly in the old encoding would be neither one nor the other when read
    // again, so a single leftover name is enough to fail this.
    EXPECT_EQ(saved.body.find(IVANOV_1251), std::string::npos) << "no Windows-1251 left in the saved file";
    // Read back, it is UTF-8 and needs no conversion.
    const Answer again = upload(id, saved.body);
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["record"]["black"], PETROV);
    EXPECT_EQ(again.body["notice"], "");
}

// Save writes back all that the author wrote: the tags in their order (none
// made up), the comments, the NAGs and the variations with their comments,
// plain and with the engine's analysis beside them.
TEST_F(PdnUploadTest, SaveKeepsTheAuthorsTagsAndNotes) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The tags are in an order of their own, with the GameType and the FEN at the end, and the FEN
    // is the ordinary start. A writer that sorted them, or dropped what it thinks needless, would
    // show in the comparison with the start of the saved text.
    const std::string tags =
        "[Event \"Moscow Cup\"]\n[Site \"Moscow\"]\n[Date \"1985.03.02\"]\n[Round \"3\"]\n"
        "[White \"Ivanov\"]\n[Black \"Petrov\"]\n[Result \"1-0\"]\n[WhiteElo \"2400\"]\n"
        "[Opening \"Kol\"]\n[Annotator \"A. Smirnov\"]\n[GameType \"25\"]\n"
        "[FEN \"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12\"]\n";
    const std::string pdn = tags +
                            "\n{The opening of the match.} 1. c3-d4 $1 {the centre} f6-g5 (1... b6-a5 {another way} "
                            "(1... f6-e5 $2 {loses time}) 2. b2-c3) 2. b2-c3 !? g7-f6 $6 {a slip} 3. a1-b2 1-0\n";
    ASSERT_EQ(upload(id, pdn).status, 200);
    host::GameRecord written;
    int games = 0;
    std::string error;
    ASSERT_TRUE(host::read_pdn_game(pdn, 1, host::DEFAULT_MOVE_CAP, written, games, error)) << error;

    // Reads a saved text with the host's own reader, independent of the server, and gives an empty
    // or partial record after a failure, which then fails the comparison as well.
    const auto read_back = [&](const std::string& text) {
        host::GameRecord record;
        int count = 0;
        std::string failure;
        EXPECT_TRUE(host::read_pdn_game(text, 1, host::DEFAULT_MOVE_CAP, record, count, failure)) << failure;
        return record;
    };
    for (const char* notation : {"numeric", "algebraic"}) {
        const std::string saved = call({"GET", "/api/sessions/" + id + "/pdn?notation=" + notation}).body;
        // The tags have to come back byte for byte in both notations, while the moves may be
        // spelled differently. The records are compared by content for that reason.
        EXPECT_EQ(saved.substr(0, tags.size()), tags) << saved;
        std::string difference;
        EXPECT_TRUE(host::same_record(written, read_back(saved), &difference)) << difference << "\n" << saved;
    }

    // With the engine's analysis: its notes beside the author's, which stay.
    const auto page = open_page(id);
    ASSERT_EQ(act(id, "annotate", {{"on", true}, {"depth", 2}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["annotation"]["state"] == "done"; }));
    const std::string annotated = call({"GET", "/api/sessions/" + id + "/pdn?annotated=1&notation=algebraic"}).body;
    EXPECT_NE(annotated.find("[%eval"), std::string::npos) << annotated;
    host::GameRecord record = read_back(annotated);
    // Walks through both lists in step: the place in the saved tags moves forward and never back,
    // so the author's tags must all be found in their own order. Tags the analysis has added may
    // stand between them.
    size_t at = 0;
    for (const auto& tag : written.tags) {
        while (at < record.tags.size() && record.tags[at] != tag) ++at;
        EXPECT_LT(at, record.tags.size()) << "the tag " << tag.first << " is lost or out of its order\n" << annotated;
    }
    EXPECT_EQ(record.comments, written.comments);
    ASSERT_EQ(record.notes.size(), written.notes.size());
    for (size_t move = 0; move < written.notes.size(); ++move) {
        EXPECT_EQ(record.notes[move].nags, written.notes[move].nags) << "move " << move;
        EXPECT_EQ(record.notes[move].comments, written.notes[move].comments) << "move " << move;
        // For the variations the number is compared here; the notes inside them are looked for in
        // the text below.
        ASSERT_EQ(record.notes[move].variations.size(), written.notes[move].variations.size()) << "move " << move;
    }
    for (const char* note : {"{another way}", "(1... f6-e5 $2 {loses time})", "$1", "$6", "{a slip}"})
        EXPECT_NE(annotated.find(note), std::string::npos) << note << "\n" << annotated;

    // A record without them has no Date or Event made up, annotated or not.
    ASSERT_EQ(act(id, "pdn", {{"text", "[White \"A\"]\n[Black \"B\"]\n1. c3-d4 $2 {hm} (1. c3-b4) f6-g5 *\n"}}).status,
              200);
    ASSERT_EQ(act(id, "annotate", {{"on", true}, {"depth", 2}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["annotation"]["state"] == "done"; }));
    for (const char* query : {"", "?annotated=1"}) {
        const std::string saved = call({"GET", "/api/sessions/" + id + "/pdn" + query}).body;
        // The file starts directly with White and Black, so no tag was put ahead of them. Nothing
        // is made up for a date or an event that the author left out, either.
        EXPECT_EQ(saved.rfind("[White \"A\"]\n[Black \"B\"]\n", 0), 0u) << saved;
        EXPECT_EQ(saved.find("[Date"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("[Event"), std::string::npos) << saved;
        // These saves name no notation and come out in numbers: c3-d4 is 22-18, and c3-b4 in the
        // variation is 22-17. The author's mark stays directly behind the move.
        EXPECT_NE(saved.find("22-18 $2 {hm}"), std::string::npos) << saved;
        EXPECT_NE(saved.find("(1. 22-17)"), std::string::npos) << saved;
    }
}

// The reading of a large file is done off the threads of the connections: it
// is held there while another game's requests and socket are answered.
TEST_F(PdnUploadTest, AnotherGameIsAnsweredWhileALargeFileIsRead) {
    // Shared by the test and the hook. It is held through a shared pointer, because the server
    // keeps the hook until TearDown(), after the local variables of the test are gone.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, released = false;
    };
    const auto hold = std::make_shared<Hold>();
    // Runs on the background thread when a piece of work begins. It reports its arrival and then
    // waits; the wait gives the mutex back meanwhile, so the test can see "entered" and later set
    // "released". Since that flag stays set, work that comes later passes straight through.
    server_->set_work_hook([hold] {
        std::unique_lock lock(hold->mutex);
        hold->entered = true;
        hold->changed.notify_all();
        // Bounded, so that a failing test does not hang the run.
        hold->changed.wait_for(lock, 60s, [&] { return hold->released; });
    });
    const auto release = [hold] {
        std::lock_guard lock(hold->mutex);
        hold->released = true;
        hold->changed.notify_all();
    };
    const std::string loading = new_session(), other = new_session();
    ASSERT_EQ(act(other, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    const auto page = open_page(other);
    // Atomic, because the test reads it while the uploading thread may be writing it. The answer
    // itself needs no such care: it is looked at after join().
    std::atomic<bool> answered{false};
    Answer listed;
    std::thread reader([&] {
        listed = upload(loading, numbered_collection(3000));
        answered = true;
    });
    {
        std::unique_lock lock(hold->mutex);
        const bool entered = hold->changed.wait_for(lock, 30s, [&] { return hold->entered; });
        // Three steps in this order before the test gives up. The lock has to be let go, since
        // release() takes the same mutex; the release lets the upload finish; and the thread must
        // be joined, because destroying one that is still joinable ends the whole program.
        if (!entered) {
            lock.unlock();
            release();
            reader.join();
            FAIL() << "the upload never reached the background thread";
        }
    }
    // The upload's work is held: the other game plays, and its page is sent
    // each move's state.
    EXPECT_EQ(get("/api/sessions/" + other).status, 200);
    EXPECT_EQ(act(other, "move", {{"text", "c3-d4"}}).status, 200);
    EXPECT_EQ(act(other, "move", {{"text", "f6-g5"}}).status, 200);
    bool shown = false;
    // A page may get several states on the way, so they are read until one holds both moves. When
    // no further message comes, the loop ends and the check behind it reports it.
    while (!shown) {
        const auto message = page->next_of("state");
        if (!message) break;
        shown = (*message)["state"]["moves"].size() == 2;
    }
    EXPECT_TRUE(shown) << "the page was not sent the state of both moves";
    // This proves that the requests above really were answered during the hold, and not after an
    // upload that had already finished.
    EXPECT_FALSE(answered) << "the upload was answered before its work was let go";
    release();
    reader.join();
    ASSERT_EQ(listed.status, 200) << listed.body;
    EXPECT_EQ(listed.body["total"], 3000);
    EXPECT_EQ(state(other)["moves"].size(), 2u);
    // A PDN sent as JSON is read there too, and answered in its turn.
    const Answer list = act(other, "pdn", {{"text", "1. c3-b4 *\n1. c3-d4 *\n"}, {"from", 2}});
    ASSERT_EQ(list.status, 200) << list.body;
    EXPECT_EQ(list.body["total"], 2);
    ASSERT_EQ(list.body["games"].size(), 1u);
    EXPECT_EQ(list.body["games"][0]["number"], 2);
}

TEST_F(ServerTest, StepsThroughTheGameAndPlaysOnFromAnEarlierPosition) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(id, "pdn", {{"text", "1. c3-d4 f6-g5 2. b2-c3 g7-f6 *"}}).status, 200);
    // Ply 1 is the position after White's first move, so Black is to move and that move is shown
    // as the last. The list of moves keeps its four entries: showing is not undoing.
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

// Each engine side plays at its own level, which the state reports and the
// record names; a side's level is 8, the full engine, unless given.
TEST_F(ServerTest, EachEngineSidePlaysAtItsLevel) {
    const std::string id = new_session();
    EXPECT_EQ(state(id)["players"]["white_level"], 8);
    EXPECT_EQ(state(id)["players"]["black_level"], 8);
    // A level can be set for a side that a person plays, and the state keeps it. The side that is
    // not named gets the full level.
    ASSERT_EQ(
        act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 0.05}, {"black_level", 2}}).status,
        200);
    Json players = state(id)["players"];
    EXPECT_EQ(players["white_level"], 8);
    EXPECT_EQ(players["black_level"], 2);
    const auto page = open_page(id);
    // White is to move at the start, so giving White to the engine with a page open is enough for
    // it to play. Then it is the person's turn and the count stays at one move.
    ASSERT_EQ(
        act(id, "players", {{"white", "engine"}, {"black", "human"}, {"seconds", 0.05}, {"white_level", 1}}).status,
        200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 1; }));
    const Json move = state(id)["moves"][0];
    // A level's move keeps a line: the plies it searched and the move.
    ASSERT_FALSE(move["line"].is_null()) << move;
    EXPECT_NE(move["line"].dump().find(move["numeric"].get<std::string>()), std::string::npos) << move;
    const HttpAnswer saved = call({"GET", "/api/sessions/" + id + "/pdn"});
    ASSERT_EQ(saved.status, 200);
    // The level stands at the end of the engine's name, right before the quote that closes the
    // tag. The person's tag has no level, although a side played by a person can have one set.
    EXPECT_NE(saved.body.find(" (level 1)\"]"), std::string::npos) << saved.body;
    EXPECT_NE(saved.body.find("[Black \"Human\"]"), std::string::npos) << saved.body;
    // Back to the full engine when no level is given.
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 0.05}}).status, 200);
    EXPECT_EQ(state(id)["players"]["white_level"], 8);
}

TEST_F(ServerTest, UndoTakesBackToThePersonsTurnAndRedoReplays) {
    const std::string id = new_session();
    // 0.05 s is the shortest time per move that the server takes, which keeps the wait for the
    // engine's reply short.
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    const auto page = open_page(id);
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2; }));
    const Json played = state(id);
    EXPECT_FALSE(played["moves"][1]["line"].is_null()) << "the engine's move keeps its last line";

    // One undo takes back two plies here: the engine's reply and the move before it. Stopping
    // after the reply would leave the engine to move, and it would answer at once.
    Answer undone = act(id, "undo");
    ASSERT_EQ(undone.status, 200);
    EXPECT_EQ(undone.body["moves"].size(), 0u);
    EXPECT_EQ(undone.body["redo"], 2);
    // The position's last known figures: the engine's, of the moves taken back.
    EXPECT_EQ(undone.body["known"], played["moves"][1]["line"]);
    Answer redone = act(id, "redo");
    ASSERT_EQ(redone.status, 200);
    // Both plies come back with one redo, and the engine's move with the line it had. It is
    // replayed and not searched again, so the figures have to be equal and not just similar.
    EXPECT_EQ(redone.body["moves"].size(), 2u);
    EXPECT_EQ(redone.body["position"]["fen"], played["position"]["fen"]);
    EXPECT_EQ(redone.body["moves"][1]["line"], played["moves"][1]["line"]);
}

TEST_F(ServerTest, MoveNowMakesTheEngineMoveAtOnce) {
    const std::string id = new_session();
    const auto page = open_page(id);
    // With ten minutes for the move the search cannot end by itself during the test, so the move
    // that comes has to be the result of the stop.
    ASSERT_EQ(act(id, "players", {{"white", "engine"}, {"black", "human"}, {"seconds", 600}}).status, 200);
    // Waits for a first line as well as for the search to run, because the report checked below
    // has to hold the figures of a finished iteration.
    ASSERT_TRUE(
        wait_for(id, [](const Json& s) { return search_state(s) == "running" && !s["search"]["lines"].empty(); }));
    // The engine is thinking: the person cannot move for it meanwhile.
    EXPECT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 409);
    ASSERT_EQ(act(id, "stop").status, 200);
    ASSERT_TRUE(wait_for(
        id, [](const Json& s) { return s["moves"].size() == 1; }, 20s));
    const Json after = state(id);
    EXPECT_EQ(search_state(after), "stopped");
    // The move keeps the figures of the last iteration that finished.
    const Json& report = after["moves"][0]["line"];
    // A search that was cut off has no closing line, so the kind is "thinking" and not "done". The
    // report is marked as stopped, and the move and the search give the same one.
    EXPECT_TRUE(report["stopped"]) << report;
    ASSERT_FALSE(report["line"].is_null()) << report;
    EXPECT_EQ(report["line"]["kind"], "thinking");
    EXPECT_EQ(after["search"]["report"], report);
}

// Each finished iteration shows the line the engine's table holds after it,
// not its move alone; the last one is the line the search closes with.
TEST_F(ServerTest, EachIterationOfASearchShowsItsLine) {
    const std::string id = new_session();
    const auto page = open_page(id);
    // A hint needs no engine side: two people play, and the search changes no move. A third of a
    // second is enough for the three lines asked for below.
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 0.3}}).status, 200);
    ASSERT_EQ(act(id, "hint").status, 200);
    ASSERT_TRUE(wait_for(
        id, [](const Json& s) { return search_state(s) == "done"; }, 20s));
    const Json lines = state(id)["search"]["lines"];
    ASSERT_GE(lines.size(), 3u) << lines;
    const Json& closing = lines.back();
    ASSERT_EQ(closing["kind"], "done") << closing;
    // The last line is the closing one and is left out; the ones before it must each start their
    // line of play with their own move.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const Json& line = lines[i];
        ASSERT_EQ(line["kind"], "thinking") << line;
        // Several moves deep from the third iteration on, led by the move of its depth.
        ASSERT_FALSE(line["pv"].empty()) << line;
        EXPECT_EQ(line["pv"][0], line["move"]) << line;
        if (line["depth"].get<int>() >= 5) {
            EXPECT_GE(line["pv"].size(), 3u) << line;
        }
    }
    // The last iteration and the closing line have to agree on the whole line of play, or the
    // display would change at the end without a new result.
    EXPECT_EQ(lines[lines.size() - 2]["pv"], closing["pv"]);
}

TEST_F(ServerTest, AnEnginesForcedMoveIsToldAsOneAndNeverWeighedAtEven) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    const auto page = open_page(id);
    // After c3:e5 Black's man on h8 has one move.
    ASSERT_EQ(act(id, "new", {{"fen", "W:W22,27:B4,18"}}).status, 200);
    ASSERT_EQ(act(id, "move", {{"text", "c3:e5"}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2; }));
    const Json after = state(id);
    const Json& report = after["moves"][1]["line"];
    // A forced move needs no search, so its report may have no line. If there is one, it must not
    // be a closing line, whose evaluation would look like a judgement of the position.
    EXPECT_TRUE(report["forced"]) << report;
    if (!report["line"].is_null()) {
        EXPECT_NE(report["line"]["kind"], "done") << "a forced move's closing eval is no score: " << report;
    }
    EXPECT_EQ(after["known"], report) << "the position shown after it keeps that report";
}

TEST_F(ServerTest, ALoadedGameWaitsForThePersonBeforeTheEngineMoves) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    const auto page = open_page(id);
    // The loaded game has one move, so it is Black's turn and Black is the engine. Without the
    // hold it would answer at once and the person could not look at the game as it was loaded.
    const Answer loaded = act(id, "pdn", {{"text", "1. c3-d4 *"}});
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_TRUE(loaded.body["held"]);
    // The wait is six times the engine's time for a move. Had it started, its reply would be in
    // the list of moves by now.
    std::this_thread::sleep_for(300ms);
    const Json waiting = state(id);
    EXPECT_EQ(waiting["moves"].size(), 1u);
    EXPECT_TRUE(waiting["search"].is_null()) << waiting["search"];

    ASSERT_EQ(act(id, "resume").status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2; }));
    EXPECT_FALSE(state(id)["held"]);
    // Resuming takes the hold away once. After the reply nothing is held back any more, so a
    // second request is refused.
    EXPECT_EQ(act(id, "resume").status, 409);

    // Choosing the sides lets the engine go on as well.
    ASSERT_EQ(act(id, "pdn", {{"text", "1. c3-d4 *"}}).status, 200);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2; }));
}

TEST_F(ServerTest, TheEngineServesOneSearchAtATime) {
    const std::string a = new_session(), b = new_session();
    const auto page_a = open_page(a), page_b = open_page(b);
    // The longest time per move, so the first search stays on until it is stopped and the second
    // has to wait for it.
    const Json slow_white = {{"white", "engine"}, {"black", "human"}, {"seconds", 600}};
    ASSERT_EQ(act(a, "players", slow_white).status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "running"; }));
    ASSERT_EQ(act(b, "players", slow_white).status, 200);
    ASSERT_TRUE(wait_for(b, [](const Json& s) { return search_state(s) == "waiting"; }));
    // Move now while it waits: it moves as soon as its turn comes.
    ASSERT_EQ(act(b, "stop").status, 200);
    // A stop cannot be acted on while the search is in the queue, so it is remembered and the
    // state does not change yet. When the first game lets go of the engine, the second still needs
    // a move; it gets one at once and its search ends as "stopped", though 600 s were allowed.
    EXPECT_EQ(search_state(state(b)), "waiting");
    ASSERT_EQ(act(a, "stop").status, 200);
    ASSERT_TRUE(wait_for(
        a, [](const Json& s) { return s["moves"].size() == 1; }, 20s));
    ASSERT_TRUE(wait_for(
        b, [](const Json& s) { return s["moves"].size() == 1; }, 20s));
    EXPECT_EQ(search_state(state(b)), "stopped");
}

TEST_F(ServerTest, APersonsMoveDoesNotWaitForAnotherGamesSearch) {
    const std::string a = new_session(), b = new_session();
    const auto page_a = open_page(a), page_b = open_page(b);
    ASSERT_EQ(act(a, "players", {{"white", "engine"}, {"black", "human"}, {"seconds", 600}}).status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "running"; }));
    // The engine is busy for ten minutes; b's move is checked by the rules alone.
    ASSERT_EQ(act(b, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    // The person's move has to come back within seconds, while the other game's search goes on.
    // The second check makes sure that it was not let through by stopping that search.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(act(b, "move", {{"text", "c3-d4"}}).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(search_state(state(a)), "running");
    ASSERT_EQ(act(a, "stop").status, 200);
}

TEST_F(ServerTest, AnAnalysisMakesWayForAnotherGame) {
    const std::string a = new_session(), b = new_session();
    const auto page_a = open_page(a), page_b = open_page(b);
    ASSERT_EQ(act(a, "analysis", {{"on", true}}).status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "running"; }));
    // b's hint needs the engine: a's endless analysis stops for it.
    ASSERT_EQ(act(b, "hint").status, 200);
    ASSERT_TRUE(wait_for(a, [](const Json& s) { return search_state(s) == "yielded"; }));
    ASSERT_TRUE(wait_for(b, [](const Json& s) { return !s["hint"].is_null(); }));
    // The analysis is switched off and not just paused, and the notice tells the person why it
    // ended. The game itself has no move from it.
    const Json after = state(a);
    EXPECT_FALSE(after["analysis"].get<bool>());
    EXPECT_EQ(after["moves"].size(), 0u);
    EXPECT_NE(after["notice"].get<std::string>().find("another game"), std::string::npos);
}

// "All moves": each legal move of the position shown once, best first from
// the mover's view, told as each finishes; the only move of a forced capture
// at once without a search; the game itself never changed by it.
TEST_F(ServerTest, ScoresEveryLegalMoveOfThePositionShownBestFirst) {
    struct Case {
        const char* fen;
        // 0 means that the table names no number; the count is then taken from the host's own list
        // of moves.
        size_t legal;
        bool forced;
    };
    for (const Case& c : {Case{START, 7, false}, Case{"B:W21,22,27,31:B9,10,13,6", 0, false},
                          Case{"W:W22:B18,1", 1, true}, Case{"B:W17,25,26:B9,10,11", 0, false}}) {
        SCOPED_TRACE(c.fen);
        const std::string id = new_session();
        const auto page = open_page(id);
        ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
        ASSERT_EQ(act(id, "new", {{"fen", c.fen}}).status, 200);
        const Json before = state(id);
        // The rules are asked directly how many moves there are, so the number told by the server
        // is compared with something that did not come from it.
        host::Position position;
        host::Reason wrong;
        ASSERT_TRUE(host::parse_game_fen(c.fen, position, wrong)) << wrong.text;
        MoveList list;
        const size_t legal = static_cast<size_t>(host::legal_moves(position, list));
        if (c.legal != 0) {
            EXPECT_EQ(legal, c.legal);
        }
        ASSERT_EQ(act(id, "move-scores", {{"on", true}, {"depth", 4}}).status, 200);
        size_t seen = 0;
        Json scores;
        // The condition also does work: it keeps the latest scores for the checks behind it and
        // follows the progress at every look. The scores are missing until the first of them is
        // set up, which is not an error.
        ASSERT_TRUE(wait_for(id, [&](const Json& s) {
            scores = s["move_scores"];
            if (scores.is_null()) return false;
            // Progress only grows, and every move told is a finished one.
            EXPECT_GE(scores["done"].get<size_t>(), seen);
            EXPECT_EQ(scores["moves"].size(), scores["done"].get<size_t>());
            seen = scores["done"].get<size_t>();
            return scores["state"] == "done";
        }));
        EXPECT_EQ(scores["fen"], before["position"]["fen"]);
        EXPECT_EQ(scores["legal"].get<size_t>(), legal);
        ASSERT_EQ(scores["moves"].size(), legal);
        std::set<std::vector<int>> paths;
        // The evaluations are given from White's side. Multiplied by 1 or -1 they are the mover's,
        // so one comparison serves both. For Black, -50 followed by 10 becomes 50 followed by -10,
        // which is falling, and so best first.
        const int white = position.side == WHITE ? 1 : -1;
        for (size_t i = 0; i < scores["moves"].size(); ++i) {
            const Json& move = scores["moves"][i];
            // The paths are collected in a set, where a move listed twice counts once. A size
            // equal to the number of legal moves then means that none is missing and none
            // repeated.
            paths.insert(move["path"].get<std::vector<int>>());
            EXPECT_EQ(move["forced"].get<bool>(), c.forced);
            EXPECT_GE(move["pv"].size(), 1u);
            EXPECT_EQ(move["pv"][0]["path"], move["path"]);
            // A forced move was not searched, so it has no evaluation, and the order and the
            // conversion to men have nothing to look at.
            if (c.forced) {
                EXPECT_TRUE(move["white_eval"].is_null());
                continue;
            }
            EXPECT_EQ(move["white_men"], men_json(move["white_eval"].get<int>()));
            if (i > 0) {
                EXPECT_LE(white * move["white_eval"].get<int>(),
                          white * scores["moves"][i - 1]["white_eval"].get<int>())
                    << "best first";
            }
        }
        EXPECT_EQ(paths.size(), legal) << "each legal move once";
        // The position after each move is the one its playing gives, and the
        // game is as it was.
        const Json& first = scores["moves"][0];
        // The best move is really played in a second game from the same position, and its FEN
        // compared with the one the score promised. In the first game that would change what is
        // checked next.
        const std::string other = new_session();
        ASSERT_EQ(act(other, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
        ASSERT_EQ(act(other, "new", {{"fen", c.fen}}).status, 200);
        ASSERT_EQ(act(other, "move", {{"squares", first["path"]}}).status, 200);
        EXPECT_EQ(state(other)["position"]["fen"], first["after"]["fen"]);
        const Json after = state(id);
        EXPECT_EQ(after["position"], before["position"]);
        EXPECT_EQ(after["moves"], before["moves"]);
    }
}

// The scores follow the position shown, and go when turned off.
TEST_F(ServerTest, MoveScoresAreRedoneWhenThePositionShownChanges) {
    const std::string id = new_session();
    const auto page = open_page(id);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(id, "move-scores", {{"on", true}, {"depth", 3}}).status, 200);
    // The move comes while the first scores may still be worked on. They belong to the old
    // position and have to be given up.
    ASSERT_EQ(act(id, "move", {{"text", "22-18"}}).status, 200);
    const std::string fen = state(id)["position"]["fen"];
    ASSERT_TRUE(wait_for(id, [&](const Json& s) {
        // The FEN is part of the condition, since "done" by itself could be the scores of the
        // position before.
        return !s["move_scores"].is_null() && s["move_scores"]["fen"] == fen && s["move_scores"]["state"] == "done";
    }));
    EXPECT_EQ(state(id)["move_scores"]["moves"].size(), 7u);
    ASSERT_EQ(act(id, "show", {{"ply", 0}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) {
        return !s["move_scores"].is_null() && s["move_scores"]["fen"] == START && s["move_scores"]["state"] == "done";
    }));
    // The endless analysis and the scores take turns, never both at once.
    ASSERT_EQ(act(id, "analysis", {{"on", true}}).status, 200);
    EXPECT_TRUE(state(id)["move_scores"].is_null());
    ASSERT_EQ(act(id, "move-scores", {{"on", true}, {"depth", 3}}).status, 200);
    EXPECT_FALSE(state(id)["analysis"].get<bool>());
    ASSERT_TRUE(
        wait_for(id, [](const Json& s) { return !s["move_scores"].is_null() && s["move_scores"]["state"] == "done"; }));
    EXPECT_TRUE(state(id)["notice"].get<std::string>().empty()) << "no analysis was stopped for another game";
    ASSERT_EQ(act(id, "move-scores", {{"on", false}}).status, 200);
    EXPECT_TRUE(state(id)["move_scores"].is_null());
    // The depth has to be given when the scores are turned on, and 0 and 31 are outside its range.
    // "on" must be a true or false and not a word.
    for (const Json& bad :
         {Json{{"on", true}}, Json{{"on", true}, {"depth", 0}}, Json{{"on", true}, {"depth", 31}}, Json{{"on", "yes"}}})
        EXPECT_EQ(act(id, "move-scores", bad).status, 400) << bad.dump();
}

// Each move's step gives way to another game's search and is taken up
// again after it: both get their answer.
TEST_F(ServerTest, MoveScoresMakeWayForAnotherGameAndFinish) {
    const std::string a = new_session(), b = new_session();
    const auto page_a = open_page(a), page_b = open_page(b);
    ASSERT_EQ(act(a, "move-scores", {{"on", true}, {"depth", 8}}).status, 200);
    ASSERT_EQ(act(b, "hint").status, 200);
    // The hint has to arrive although the first game's scores were asked for earlier. They are
    // then waited for as well, since giving way must not mean giving up.
    ASSERT_TRUE(wait_for(b, [](const Json& s) { return !s["hint"].is_null(); }));
    ASSERT_TRUE(
        wait_for(a, [](const Json& s) { return !s["move_scores"].is_null() && s["move_scores"]["state"] == "done"; }));
    EXPECT_EQ(state(a)["move_scores"]["moves"].size(), 7u);
    EXPECT_EQ(state(b)["move_scores"], nullptr) << "the other game scores nothing";
}

// A file of puzzles as tavrin puzzles writes them: a FEN, its solution as the
// moves. A game from the start and one that cannot be read are no puzzles.
constexpr const char* PUZZLES = R"([Event "First"]
[SetUp "1"]
[FEN "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"]

1. 22-18 11-15 2. 18x11 *

[Event "Not a puzzle"]

1. 22-18 *

[Event "Broken"]
[SetUp "1"]
[FEN "W:W21:B1"]

1. 22-18 *

[Event "Second"]
[SetUp "1"]
[FEN "B:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"]

1... 9-13 *

[Event "Third"]
[SetUp "1"]
[FEN "W:W22:B1,17,18"]

1. 22x15 *
)";

// The person plays the solver's moves: a wrong one is refused and the
// position kept, the right one answered with the line's reply, and the
// last one solves it; the game of the tab is never touched.
TEST_F(ServerTest, PlaysThePuzzlesOfAPdnFile) {
    const std::string id = new_session();
    const auto page = open_page(id);
    const Json game = state(id);
    // A game from the ordinary start is not a puzzle, so this text has none to offer. Its refusal
    // also leaves the tab without a puzzle, which the next request runs into.
    EXPECT_EQ(act(id, "puzzles", {{"text", "[Event \"x\"]\n\n1. 22-18 *\n"}}).body["error_kind"], "no_puzzles");
    EXPECT_EQ(act(id, "puzzle-move", {{"text", "22-18"}}).body["error_kind"], "no_puzzle");
    ASSERT_EQ(act(id, "puzzles", {{"text", PUZZLES}}).status, 200);
    Json puzzle = state(id)["puzzle"];
    ASSERT_FALSE(puzzle.is_null());
    // Five games are in the file and three are kept, numbered from 0 without gaps: the two that
    // are no puzzles do not count.
    EXPECT_EQ(puzzle["count"], 3);
    EXPECT_EQ(puzzle["index"], 0);
    EXPECT_EQ(puzzle["title"], "First");
    EXPECT_EQ(puzzle["solver"], "white");
    EXPECT_EQ(puzzle["position"]["fen"], START);
    EXPECT_EQ(puzzle["legal"].size(), 7u);

    struct Try {
        const char* move;
        int status;
        const char* kind;
    };
    // Two kinds of wrong: 23-19 is a legal move but not the solution's, a 409 with a kind of its
    // own, while 22-15 cannot be played at all, a 400. Neither may move a piece or count as
    // played.
    for (const Try& wrong : {Try{"23-19", 409, "puzzle_wrong_move"}, Try{"22-15", 400, ""}}) {
        SCOPED_TRACE(wrong.move);
        const Answer answer = act(id, "puzzle-move", {{"text", wrong.move}});
        EXPECT_EQ(answer.status, wrong.status);
        if (*wrong.kind) {
            EXPECT_EQ(answer.body["error_kind"], wrong.kind);
        }
        puzzle = state(id)["puzzle"];
        EXPECT_EQ(puzzle["played"], 0);
        EXPECT_EQ(puzzle["position"]["fen"], START) << "the position is kept";
    }
    EXPECT_TRUE(state(id)["puzzle"]["wrong"].get<bool>());

    ASSERT_EQ(act(id, "puzzle", {{"hint", true}}).status, 200);
    // The hint gives away the square of the piece to move and not the move.
    EXPECT_EQ(state(id)["puzzle"]["hint"], 22);
    // The right move clears both marks left from before, the wrong try and the hint. Two plies
    // count as played, because the reply 11-15 follows by itself and it is the solver's turn
    // again.
    ASSERT_EQ(act(id, "puzzle-move", {{"squares", {22, 18}}}).status, 200);
    puzzle = state(id)["puzzle"];
    EXPECT_EQ(puzzle["played"], 2) << "the line's reply is played at once";
    EXPECT_EQ(puzzle["last"]["path"], Json({11, 15}));
    EXPECT_FALSE(puzzle["wrong"].get<bool>());
    EXPECT_TRUE(puzzle["hint"].is_null());
    EXPECT_FALSE(puzzle["solved"].get<bool>());
    // The capture entered by its two ends is the solution's, path and all.
    ASSERT_EQ(act(id, "puzzle-move", {{"text", "18x11"}}).status, 200);
    puzzle = state(id)["puzzle"];
    EXPECT_TRUE(puzzle["solved"].get<bool>());
    // A solved puzzle has no legal moves to offer, and a move or a hint is refused with the same
    // kind, so the board stays at the final position.
    EXPECT_EQ(puzzle["legal"].size(), 0u);
    EXPECT_EQ(act(id, "puzzle-move", {{"text", "26-22"}}).body["error_kind"], "puzzle_solved");
    EXPECT_EQ(act(id, "puzzle", {{"hint", true}}).body["error_kind"], "puzzle_solved");

    // "go" takes the place in the list, counted from 0, so 1 is the second puzzle. It starts
    // afresh with nothing played, and the solver is the side to move in its own FEN.
    ASSERT_EQ(act(id, "puzzle", {{"go", 1}}).status, 200);
    puzzle = state(id)["puzzle"];
    EXPECT_EQ(puzzle["title"], "Second");
    EXPECT_EQ(puzzle["solver"], "black");
    EXPECT_EQ(puzzle["played"], 0);
    ASSERT_EQ(act(id, "puzzle-move", {{"text", "9-13"}}).status, 200);
    EXPECT_TRUE(state(id)["puzzle"]["solved"].get<bool>());
    // Of two captures, the other one is wrong.
    ASSERT_EQ(act(id, "puzzle", {{"go", 2}}).status, 200);
    // The man on 22 can take 17 and land on 13, or take 18 and land on 15. Both are legal
    // captures, but the solution is the second. After the wrong one the puzzle goes on, and the
    // right one still solves it.
    EXPECT_EQ(act(id, "puzzle-move", {{"text", "22x13"}}).body["error_kind"], "puzzle_wrong_move");
    ASSERT_EQ(act(id, "puzzle-move", {{"squares", {22, 15}}}).status, 200);
    EXPECT_TRUE(state(id)["puzzle"]["solved"].get<bool>());
    // The last place is 2, so 3 is outside, as is a negative one. A number given as text and a
    // request that says nothing to do are refused as well.
    for (const Json& bad : {Json{{"go", 3}}, Json{{"go", -1}}, Json{{"go", "1"}}, Json::object()})
        EXPECT_EQ(act(id, "puzzle", bad).status, 400) << bad.dump();

    const Json after = state(id);
    EXPECT_EQ(after["position"], game["position"]) << "the tab's game is as it was";
    EXPECT_EQ(after["moves"], game["moves"]);
    ASSERT_EQ(act(id, "puzzle", {{"leave", true}}).status, 200);
    EXPECT_TRUE(state(id)["puzzle"].is_null());
}

// Steps of two games' analyses take turns instead of stopping each other;
// an engine move stops a step at once, for its owner to queue it again.
TEST(EngineServiceSteps, AResumableStepYieldsToAMoveButNotToAnotherStep) {
    host::EngineLibrary library;
    std::string error;
    ASSERT_TRUE(host::load_engine(nullptr, library, error)) << error;
    EngineService service(library);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> ended;
    // The ends are reported from the service's side and read by the test, so the list is guarded
    // by the mutex. Their order in it is what the test is about.
    const auto note = [&](const std::string& what) {
        std::lock_guard lock(mutex);
        ended.push_back(what);
        changed.notify_all();
    };
    const auto ended_count = [&](size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return ended.size() >= count; });
    };
    SearchRequest first;
    first.yields = first.resumable = true;
    // Stands for a step that takes long. It ends by the flag alone, which is read atomically
    // because another thread sets it, and it reports failure, so the service has to tell by itself
    // whether the step was asked to give way.
    first.task = [](int* stop, std::string& failure) {  // runs until it is stopped
        while (__atomic_load_n(stop, __ATOMIC_RELAXED) == 0) std::this_thread::sleep_for(1ms);
        failure = "stopped";
        return false;
    };
    first.on_done = [&](const SearchResult& result) { note(result.yielded ? "first yielded" : "first stopped"); };
    // Has the same settings as the first and no work to do. If it were able to push the first
    // aside, it would be finished within the wait below.
    SearchRequest second;
    second.yields = second.resumable = true;
    second.task = [](int*, std::string&) { return true; };
    second.on_done = [&](const SearchResult&) { note("second done"); };
    SearchRequest move;
    host::parse_fen(START, move.position, error);
    move.seconds = 0.05;
    move.on_done = [&](const SearchResult& result) { note(result.ok ? "move done" : "move failed"); };

    service.search(std::move(first));
    service.search(std::move(second));
    // Gives the second step time to do the wrong thing. Nothing may have ended by then: the first
    // is still running and the second still waiting.
    std::this_thread::sleep_for(200ms);
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(ended.empty()) << ended.front();
    }
    service.search(std::move(move));
    ASSERT_TRUE(ended_count(3));
    // The move makes the first step give way, but does not overtake the second, which was in the
    // queue before it. The step that gave way is not put back by the service; that is left to its
    // owner.
    EXPECT_EQ(ended, (std::vector<std::string>{"first yielded", "second done", "move done"}));
}

TEST_F(ServerTest, AClosedTabsSearchIsStopped) {
    const std::string id = new_session();
    auto page = open_page(id);
    ASSERT_EQ(act(id, "analysis", {{"on", true}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return search_state(s) == "running"; }));
    // The connection is cut without a word from the page, as when a tab is closed. The analysis
    // would go on without end if the server did not notice by itself that nobody is watching.
    page->drop();
    ASSERT_TRUE(wait_for(
        id, [](const Json& s) { return s["search"].is_null(); }, 20s));
    page.reset();
    // The engine is free again: another game's search runs at once.
    const std::string other = new_session();
    const auto other_page = open_page(other);
    ASSERT_EQ(act(other, "hint").status, 200);
    ASSERT_TRUE(wait_for(
        other, [](const Json& s) { return !s["hint"].is_null(); }, 20s));
    // Its page back (a reload), the game analyses again.
    const auto again = open_page(id);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return search_state(s) == "running"; }));
}

TEST_F(ServerTest, GamesAreBoundedAndWatchedOnesKept) {
    TearDown();
    ServerLimits limits;
    limits.max_sessions = 2;
    start(limits);
    // Two games fill the table, and one of them gets a page. The next one created has to push out
    // a game, and it must be the one without a page.
    const std::string a = new_session(), b = new_session();
    const auto page_a = open_page(a);
    // Full: the unwatched game makes room, the watched one stays.
    const std::string c = new_session();
    EXPECT_EQ(get("/api/sessions/" + b).status, 404);
    EXPECT_EQ(get("/api/sessions/" + a).status, 200);
    const auto page_c = open_page(c);
    // Every game watched: the bound gives way, no game is refused or dropped.
    const std::string d = new_session();
    EXPECT_FALSE(d.empty());
    for (const std::string& id : {a, c, d}) EXPECT_EQ(get("/api/sessions/" + id).status, 200) << id;
}

// Without a games file, a game with moves would be lost: it is never dropped
// to make room, and the table grows past its bound instead.
TEST_F(ServerTest, AnUnsavedGameWithMovesIsNeverDroppedToMakeRoom) {
    TearDown();
    ServerLimits limits;
    limits.max_sessions = 2;
    start(limits);
    const std::string a = new_session(), b = new_session();
    // A played move is what makes the game worth keeping here, for it has no page. The other game
    // has neither, and it is the one that makes room.
    ASSERT_EQ(act(a, "move", {{"text", "c3-d4"}}).status, 200);
    // Neither is watched now; the one without moves makes room.
    const std::string c = new_session();
    EXPECT_EQ(get("/api/sessions/" + b).status, 404);
    ASSERT_EQ(act(c, "move", {{"text", "c3-b4"}}).status, 200);
    // After the undo the list of moves is empty, but the move can still be replayed. Looking at
    // the length of the list alone would drop the game and the redo with it.
    ASSERT_EQ(act(c, "undo").status, 200);  // a move taken back still counts
    const std::string d = new_session();
    EXPECT_FALSE(d.empty());
    EXPECT_EQ(state(a)["moves"].size(), 1u);
    EXPECT_EQ(state(c)["redo"], 1);
}

TEST_F(ServerTest, IdleGamesAreDropped) {
    TearDown();
    ServerLimits limits;
    // With no idle time allowed a game is overdue as soon as a moment has passed. The short sleep
    // makes sure of that before it is asked for.
    limits.idle = std::chrono::seconds(0);
    start(limits);
    const std::string id = new_session();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(get("/api/sessions/" + id).status, 404);
}

TEST_F(ServerTest, AGameOnClocksRunsTheSideToMovesClockAndTheEngineMovesOnItsOwn) {
    const std::string id = new_session();
    const auto page = open_page(id);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 30}}).status, 200);
    // A tenth of a minute is 6 s for each side. White's clock runs from the start and may be a
    // little lower already when the answer is written, while Black's has not moved.
    const Answer started = act(id, "new", {{"minutes", 0.1}, {"increment", 1}});
    ASSERT_EQ(started.status, 200) << started.body;
    const Json clock = started.body["clock"];
    ASSERT_TRUE(clock.is_object()) << started.body;
    EXPECT_EQ(clock["running"], "white");
    EXPECT_NEAR(clock["black"].get<double>(), 6, 1e-9);
    EXPECT_LE(clock["white"].get<double>(), 6);
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    // The engine's budget comes from its 6 s (its stop flag within 3 s), not
    // from the 30 s per move, which it would spend on the opening.
    ASSERT_TRUE(wait_for(
        id, [](const Json& s) { return s["moves"].size() == 2; }, 20s));
    const Json after = state(id)["clock"];
    EXPECT_EQ(after["running"], "white");
    // White used less than the one second it gets back for the move, so it has more than the 6 s
    // it began with. Black, with its own second added, has to be below 7, and above 0 since its
    // flag did not fall.
    EXPECT_GT(after["white"].get<double>(), 6) << "White's move earned its increment";
    EXPECT_LT(after["black"].get<double>(), 7);
    EXPECT_GT(after["black"].get<double>(), 0);
    // Refused time controls change nothing.
    for (const Json& bad : {Json{{"minutes", -1}}, Json{{"minutes", 5}, {"increment", 1e9}}, Json{{"minutes", "5"}}})
        EXPECT_EQ(act(id, "new", bad).status, 400) << bad;
    // The two moves are still there, so none of the refused requests started a new game before its
    // time control was looked at.
    EXPECT_EQ(state(id)["moves"].size(), 2u);
    EXPECT_TRUE(act(id, "new").body["clock"].is_null()) << "a new game without a control has no clocks";
}

TEST_F(ServerTest, AFlagFallEndsTheGameInTheRulesWords) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(id, "new", {{"minutes", 0.005}}).status, 200);  // 0.3 s each
    // White has to move within its own 0.3 s, after which Black's clock runs. The sleep of 0.4 s
    // is then longer than Black has.
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    std::this_thread::sleep_for(400ms);
    ASSERT_EQ(act(id, "clock").status, 200);
    const Json over = state(id);
    // Black's time is over, so White wins. From here on a move is refused as in other finished
    // games, although it would have been legal, and the saved game has the result.
    EXPECT_EQ(over["outcome"]["result"], "1-0") << over["outcome"];
    EXPECT_EQ(over["outcome"]["reason"], "Black's time ran out");
    EXPECT_TRUE(over["clock"]["running"].is_null()) << "the clocks stop with the game";
    const Answer late = act(id, "move", {{"text", "f6-g5"}});
    EXPECT_EQ(late.status, 409);
    EXPECT_NE(call({"GET", "/api/sessions/" + id + "/pdn"}).body.find("1-0"), std::string::npos);
}

TEST_F(ServerTest, APersonResignsAndThePdnSaysSo) {
    const std::string id = new_session();
    // The move is played before a page is open; the engine's reply is waited for once one is
    // there. After two plies it is White's turn, the person's.
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    const auto page = open_page(id);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2; }));
    const Answer resigned = act(id, "resign");
    ASSERT_EQ(resigned.status, 200) << resigned.body;
    EXPECT_EQ(resigned.body["outcome"]["result"], "0-1");
    EXPECT_EQ(resigned.body["outcome"]["reason"], "White resigned");
    EXPECT_NE(call({"GET", "/api/sessions/" + id + "/pdn"}).body.find("[Result \"0-1\"]"), std::string::npos);
    // Neither a second resignation nor a draw is possible once the game is over. They are refused
    // for the state of the game and not for their form.
    EXPECT_EQ(act(id, "resign").status, 409);
    EXPECT_EQ(act(id, "draw").status, 409);
    // With the engine on both sides there is nobody to resign.
    ASSERT_EQ(act(id, "new").status, 200);
    ASSERT_EQ(act(id, "players", {{"white", "engine"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    EXPECT_EQ(act(id, "resign").status, 409);
}

TEST_F(ServerTest, TheEngineTakesADrawOnlyNearEven) {
    struct Case {
        const char* fen;
        bool accepted;
    };
    // The start is even; three men against one is not, whoever holds them.
    const Case cases[] = {
        {START, true},
        {"W:W21,22,23:B3", false},
        {"W:W21:B1,2,3", false},
    };
    for (const Case& c : cases) {
        const std::string id = new_session();
        const auto page = open_page(id);
        ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.2}}).status, 200);
        ASSERT_EQ(act(id, "new", {{"fen", c.fen}}).status, 200);
        const Answer offered = act(id, "draw");
        ASSERT_EQ(offered.status, 200) << offered.body;
        // The offer is answered by a search, so the answer to the request itself does not hold the
        // decision. It is there when the search neither runs nor waits.
        ASSERT_TRUE(
            wait_for(id, [](const Json& s) { return search_state(s) != "running" && search_state(s) != "waiting"; }));
        const Json after = state(id);
        if (c.accepted) {
            EXPECT_EQ(after["outcome"]["result"], "1/2-1/2") << c.fen << after;
            EXPECT_EQ(after["outcome"]["reason"], "a draw agreed");
        } else {
            // A declined offer leaves the game open, and the notice is how the person learns of
            // it.
            EXPECT_TRUE(after["outcome"].is_null()) << c.fen << after;
            EXPECT_NE(after["notice"].get<std::string>().find("declines"), std::string::npos) << c.fen << after;
        }
    }
}

TEST_F(ServerTest, SocketsPerGameAreBoundedAndTheThirdToldWhy) {
    const std::string id = new_session();
    // Two tabs for one game are allowed. Both stay open in these variables while the third one
    // tries.
    const auto first = open_page(id), second = open_page(id);
    TestSocket third(port_, id);
    ASSERT_TRUE(third.connected());
    // The third is let in for as long as it takes to tell it why and is then closed by the server.
    // The reason is given twice, as a message and in the close frame with a code of its own, so
    // that the page can tell this end from a lost connection.
    const auto error = third.next_of("error");
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)["error"], "this game is open in too many tabs");
    ASSERT_TRUE(third.wait_closed());
    EXPECT_EQ(third.close_code(), CLOSE_TOO_MANY_TABS);
    EXPECT_EQ(third.close_reason(), "this game is open in too many tabs");
}

// A page's actions carry the token its socket granted: a tab sent away, or
// one whose socket has gone, would otherwise play on a board it no longer
// sees. A client that is no page sends no token and is answered as before.
TEST_F(ServerTest, ActionsCarryingATabTokenComeOnlyFromAWatchingTab) {
    const std::string id = new_session();
    TestSocket first(port_, id), second(port_, id);
    // The token comes as a message of its own kind on the socket, one for each tab, and is not
    // part of the state, which the other tab gets as well.
    const auto granted = first.next_of("tab"), other = second.next_of("tab");
    ASSERT_TRUE(granted && other);
    const std::string tab = (*granted)["tab"], other_tab = (*other)["tab"];
    EXPECT_EQ(tab.size(), 32u);
    EXPECT_NE(tab, other_tab) << "each tab its own token";

    TestSocket third(port_, id);
    // Reads the very first message, whatever its kind. Waiting for one of kind "error" would skip
    // a token sent before it.
    const auto refused = third.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["kind"], "error") << "a refused socket is granted no token: " << *refused;
    ASSERT_TRUE(third.wait_closed());

    // A token that is absent and one that is empty are different things here: without a value the
    // header is left out and the client counts as no page, while an empty text sends the header
    // with nothing in it and is refused.
    const auto move_from = [&](const std::optional<std::string>& token, const std::string& move) {
        HttpCall request{"POST", "/api/sessions/" + id + "/move", Json{{"text", move}}.dump()};
        if (token) request.headers.emplace_back("X-Tavrin-Tab", *token);
        return answer_of(call(request));
    };
    struct Case {
        const char* name;
        std::optional<std::string> token;
    };
    const Case strangers[] = {
        {"no token at all (the refused tab's)", std::string()},
        {"a token never granted", std::string(32, 'a')},
        {"another game's token", std::string("0123456789abcdef0123456789abcdef")},
    };
    for (const Case& c : strangers) {
        SCOPED_TRACE(c.name);
        const Answer answer = move_from(c.token, "c3-d4");
        EXPECT_EQ(answer.status, 409) << answer.body;
        EXPECT_EQ(answer.body["error_kind"], "tab_not_watching") << answer.body;
    }
    EXPECT_TRUE(state(id)["moves"].empty()) << "no stranger's move was played";

    const Answer played = move_from(tab, "c3-d4");
    ASSERT_EQ(played.status, 200) << played.body;
    EXPECT_EQ(played.body["moves"].size(), 1u);
    // Takes back the move just played, so that later tries start from the same board, and shows at
    // the same time that a request without the header is accepted.
    EXPECT_EQ(act(id, "undo").status, 200) << "a client that is no page sends no token";

    // Its socket gone, the tab's token is refused too; the other tab plays on.
    first.drop();
    const auto until = std::chrono::steady_clock::now() + 30s;
    Answer after;
    // The server may notice the dropped socket a little later, and until then the token is still
    // good. A move that gets through is taken back, so the next try is legal again; the loop ends
    // with the first refusal or after 30 s.
    do {
        std::this_thread::sleep_for(20ms);
        after = move_from(tab, "c3-d4");
    } while (after.status == 200 && act(id, "undo").status == 200 && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(after.status, 409) << after.body;
    EXPECT_EQ(after.body["error_kind"], "tab_not_watching");
    // The same move from the other tab is accepted, so the refusal was about the token and not
    // about the game or the move.
    EXPECT_EQ(move_from(other_tab, "c3-d4").status, 200);
}

TEST_F(ServerTest, SocketsOpenOnlyOnAGameAndFromThisServersPage) {
    const std::string id = new_session();
    // Sends the handshake as an ordinary request, with the origin as its one variable part. That
    // way the status can be checked, which the socket client does not show.
    const auto upgrade = [&](const std::string& game, const std::string& origin) {
        HttpCall request{"GET", "/api/sessions/" + game + "/socket"};
        request.headers = {{"Connection", "Upgrade"},
                           {"Upgrade", "websocket"},
                           {"Sec-WebSocket-Version", "13"},
                           {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
        if (!origin.empty()) request.headers.emplace_back("Origin", origin);
        return call(request).status;
    };
    const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    EXPECT_EQ(upgrade(id, origin), 101);
    EXPECT_EQ(upgrade(id, ""), 101) << "a client that is no browser names no origin";
    EXPECT_EQ(upgrade("0123456789abcdef0123456789abcdef", origin), 404);
    // The origin has to be this server's own with its port: another host, the same host on another
    // port and the literal "null" are refused. An existing game and the right origin are both
    // needed.
    EXPECT_EQ(upgrade(id, "http://evil.example"), 403);
    EXPECT_EQ(upgrade(id, origin + "0"), 403);
    EXPECT_EQ(upgrade(id, "null"), 403);
    // The same path without the wish to change protocols is told that it needs one, 426, and not
    // that the page does not exist.
    EXPECT_EQ(get("/api/sessions/" + id + "/socket").status, 426);
}

TEST_F(ServerTest, APageIsSentEveryChangeOnItsSocket) {
    const std::string id = new_session();
    TestSocket page(port_, id);
    auto state_message = page.next_of("state");
    ASSERT_TRUE(state_message);
    EXPECT_EQ((*state_message)["state"]["id"], id);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    // The engine's reply comes to the page without asking.
    for (;;) {
        state_message = page.next_of("state");
        ASSERT_TRUE(state_message);
        if ((*state_message)["state"]["moves"].size() == 2) break;
    }
}

// The socket sends states and takes no action: whatever a page sends on it,
// an action as a message included, is answered with the one refusal and
// changes nothing, and the socket goes on sending states.
TEST_F(ServerTest, ASocketTakesNoActionsAndSaysWhere) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    TestSocket page(port_, id);
    ASSERT_TRUE(page.next_of("state"));
    const uint64_t version = state(id)["version"];
    // Very different texts: two proper actions, one of them with a reference, JSON that breaks
    // off, JSON that is no object, deep nesting, some 70 KiB of PDN and an empty message. The same
    // answer to all of them shows that the contents do not matter.
    const std::string messages[] = {
        Json{{"kind", "move"}, {"text", "c3-d4"}, {"ref", 1}}.dump(),
        Json{{"kind", "new"}}.dump(),
        "{\"kind\":\"move\",",
        "[1,2]",
        std::string(100, '[') + std::string(100, ']'),
        Json{{"kind", "pdn"}, {"text", std::string(70 << 10, ' ') + "1. c3-d4 *"}}.dump(),
        "",
    };
    for (const std::string& message : messages) {
        page.send(message);
        const auto error = page.next_of("error");
        ASSERT_TRUE(error) << message.substr(0, 60);
        const std::string reason = (*error)["error"].get<std::string>();
        EXPECT_NE(reason.find("send an action as POST /api/sessions/ID/ACTION"), std::string::npos) << reason;
        // The reason has to fit on one line, also when the message it answers was long or broken.
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
    EXPECT_EQ(state(id)["version"], version) << "a message on the socket changed the game";
    EXPECT_EQ(state(id)["moves"].size(), 0u);

    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    // Nothing has changed the game since the version was read, so the next state on the socket has
    // to be the one of this move.
    const auto moved = page.next_of("state");
    ASSERT_TRUE(moved) << "the socket stopped sending states after the messages";
    EXPECT_EQ((*moved)["state"]["moves"].size(), 1u);
}

// Sixteen tabs, each with its own game on its own socket, play to the end at
// once: the moves of each side picked from the legal ones by a seeded rule.
TEST_F(ServerTest, SixteenTabsEachPlayAGameToTheEnd) {
    constexpr int TABS = 16;
    std::vector<std::string> ids;
    for (int tab = 0; tab < TABS; ++tab) ids.push_back(new_session());
    std::vector<std::thread> tabs;
    // Each thread writes to its own place in these lists, which have their full size from the
    // start. That is why no lock is needed; they are read after the threads have been joined.
    // Failures are noted as text and turned into test failures there.
    std::vector<std::string> failures(TABS);
    std::vector<Json> ends(TABS);
    for (int tab = 0; tab < TABS; ++tab)
        tabs.emplace_back([&, tab] {
            TestSocket page(port_, ids[tab]);
            const std::string base = "/api/sessions/" + ids[tab];
            const auto post = [&](const std::string& action, const Json& body) {
                return testing::http_call(port_, {"POST", base + "/" + action, body.dump()}).status;
            };
            if (post("players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}) != 200) {
                failures[tab] = "the players were refused";
                return;
            }
            // A different start for each tab makes different games, and the same ones in each run,
            // so a failure can be repeated. It must not be 0, because the three shifts below would
            // then give 0 again and again.
            uint32_t seed = 2463534242u + static_cast<uint32_t>(tab);
            for (int plies = 0; plies < 1000; ++plies) {
                const auto message = page.next_of("state");
                if (!message) {
                    failures[tab] = "no state came";
                    return;
                }
                const Json& state = (*message)["state"];
                if (!state["outcome"].is_null()) {
                    ends[tab] = state;
                    return;
                }
                // The socket was opened before the players were set, so its first state still has
                // the engine as Black. Moving on that one would answer the same position twice.
                if (state["players"]["black"] != "human" || state["legal"].empty()) continue;
                if (state["id"] != ids[tab]) failures[tab] = "another game's state";
                // An xorshift step, which gives the next number of the sequence. The remainder
                // picks one of the legal moves, and its full path is sent, so that a capture with
                // several routes is not ambiguous.
                seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
                const Json& move = state["legal"][seed % state["legal"].size()];
                if (post("move", {{"squares", move["path"]}}) != 200) {
                    failures[tab] = "a legal move was refused: " + move.dump();
                    return;
                }
            }
            failures[tab] = "no end after 1000 states";
        });
    for (std::thread& tab : tabs) tab.join();
    for (int tab = 0; tab < TABS; ++tab) {
        EXPECT_EQ(failures[tab], "") << "tab " << tab;
        EXPECT_FALSE(ends[tab]["outcome"].is_null()) << "tab " << tab;
        // Compares the game the server holds now with the last state the tab got, so a move that
        // went to the wrong game would show in one of the two.
        EXPECT_EQ(state(ids[tab])["moves"], ends[tab]["moves"]) << "tab " << tab << " kept its own game";
    }
}

// Slow clients cost a socket each, not a thread: half of them silent, half
// sending a header byte a second, while a page's requests are answered at once.
TEST_F(ServerTest, SlowClientsDoNotDelayOthers) {
    const std::string id = new_session();
    std::atomic<bool> done{false};
    std::vector<std::thread> slow;
    for (int client = 0; client < 80; ++client)
        slow.emplace_back([&, client] {
            const std::string header = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
            testing::RawConnection connection(port_);
            // The clients with odd numbers send one byte of the header per round, the others
            // nothing, and a round is 20 waits of 50 ms, one second. The flag is looked at in the
            // short waits, too, so that the threads end soon after the test sets it.
            for (size_t sent = 0; !done; ++sent) {
                if (client % 2 == 1 && sent < header.size()) connection.send(header.substr(sent, 1));
                for (int tick = 0; tick < 20 && !done; ++tick) std::this_thread::sleep_for(50ms);
            }
        });
    // Gives the 80 connections time to be made, so that the first measured request meets them.
    std::this_thread::sleep_for(500ms);
    std::chrono::steady_clock::duration slowest{};
    for (int request = 0; request < 20; ++request) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(get("/api/sessions/" + id).status, 200);
        // The slowest of the 20 requests counts and not the average, since a single one held up
        // behind a slow client is what is looked for.
        slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
        std::this_thread::sleep_for(100ms);
    }
    done = true;
    for (std::thread& client : slow) client.join();
    EXPECT_LT(slowest, 1s);
}

TEST_F(ServerTest, ASecondServerOnTheSamePortIsRefused) {
    host::EngineLibrary library;
    std::string error;
    ASSERT_TRUE(host::load_engine(nullptr, library, error));
    EngineService engine(library);
    // Built on an engine of its own and never run, as binding is what fails. The port belongs to
    // the fixture's server, which is listening on it.
    Server second(engine, "second");
    EXPECT_EQ(second.bind("127.0.0.1", port_, error), 0);
    // The text tells the person what to do, so it is checked as a whole, with the number of the
    // port.
    EXPECT_EQ(error, "port " + std::to_string(port_) + " is in use: try --port 0");
    engine.shut_down();
}

}  // namespace
}  // namespace tavrin::web

namespace tavrin::web {
namespace {

// A server that keeps its games in a file of a folder of the test's own,
// and can be started again on it as after a restart.
class StoredGamesTest : public ServerTest {
protected:
    // Replaces the base class's SetUp() and does not call it, because the server needs the store
    // from its start. The store is opened first and handed over as a plain pointer.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("tavrin-games-" + new_session_id());
        path_ = (folder_ / "games.pdn").string();
        open_store();
        start({}, store_.get());
    }

    // The server goes first, since it uses the store; then the store, which finishes its writes as
    // it closes; then the folder. In another order a late write could meet a folder that is gone
    // or a store that is.
    void TearDown() override {
        ServerTest::TearDown();
        store_.reset();
        std::filesystem::remove_all(folder_);
    }

    void open_store() {
        std::string error;
        store_ = GameStore::open(path_, error);
        ASSERT_TRUE(store_) << error;
    }

    // The old store is closed before the file is opened again, so that its last writes are there
    // to be read. The new server has no games in memory; what it gives back comes from the file.
    void restart() {
        ServerTest::TearDown();
        store_.reset();
        open_store();
        start({}, store_.get());
    }

    // Opens a stored game by its key. The answer is the state of the game, with the id under which
    // the server now holds it; that id is a different thing from the key.
    Answer reopen(const std::string& key) { return post("/api/games/open", Json{{"key", key}}.dump()); }

    std::string file_text() {
        store_->flush();
        std::string text, error;
        EXPECT_TRUE(host::read_text_file(path_, text, error)) << error;
        return text;
    }

    // Goes on one character behind each hit and not behind its end. For the keys and tags searched
    // here, which cannot overlap themselves, that gives the number of times they occur.
    static size_t count(const std::string& text, const std::string& part) {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }

    std::filesystem::path folder_;
    std::string path_;
    // The server has a plain pointer to it. Members of this class are destroyed before those of
    // the base, so the order of the two cannot be left to the destructors.
    std::unique_ptr<GameStore> store_;
};

TEST_F(StoredGamesTest, TheSeventeenthGameIsNeverRefused) {
    // Sixteen games with moves, their tabs closed: the table is full.
    std::vector<std::string> ids, keys;
    for (int game = 0; game < 16; ++game) {
        ids.push_back(new_session());
        ASSERT_EQ(act(ids.back(), "move", {{"text", "c3-d4"}}).status, 200);
        // The key is read while the game is in the table, because after it has made room its id
        // leads nowhere and the key is the one way back.
        keys.push_back(state(ids.back())["key"]);
    }
    const Answer created = post("/api/sessions", "{}");
    ASSERT_EQ(created.status, 201) << created.body;
    // The game used longest ago made room: it is on disk, and comes back by
    // its key with its move.
    EXPECT_EQ(get("/api/sessions/" + ids.front()).status, 404);
    for (size_t game = 1; game < ids.size(); ++game) EXPECT_EQ(get("/api/sessions/" + ids[game]).status, 200);
    // The game comes back under a new id. The status is 201, as for a new game, since a place in
    // the table was made for it; that is why another old game has to go.
    const Answer back = reopen(keys.front());
    ASSERT_EQ(back.status, 201) << back.body;
    EXPECT_EQ(back.body["key"], keys.front());
    EXPECT_NE(back.body["id"], ids.front());
    ASSERT_EQ(back.body["moves"].size(), 1u);
    EXPECT_EQ(back.body["moves"][0]["algebraic"], "c3-d4");
    // With every game watched the bound gives way: still no refusal.
    std::vector<std::unique_ptr<testing::TestSocket>> pages;
    // (Reopening made room in turn: the second oldest is the one gone now.)
    EXPECT_EQ(get("/api/sessions/" + ids[1]).status, 404);
    for (const std::string& id : {ids[14], ids[15], back.body["id"].get<std::string>()}) pages.push_back(open_page(id));
    EXPECT_EQ(post("/api/sessions", "{}").status, 201);
}

TEST_F(StoredGamesTest, AStoredGameReopensByItsKey) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    const std::string key = state(id)["key"];
    EXPECT_EQ(key.size(), 32u);
    EXPECT_NE(key, id) << "the key is not the page's secret";
    EXPECT_EQ(state(id)["key"], key) << "a key stays the game's";
    // Open already: the same game, not a second one writing the same entry.
    const Answer same = reopen(key);
    // The game is in the table already, so its own id comes back. The status is the same as for
    // one read from the file.
    ASSERT_EQ(same.status, 201);
    EXPECT_EQ(same.body["id"], id);
    struct Case {
        std::string body;
        int status;
        std::string kind;
    };
    // A well-formed key without a game and a text that is no key at all are both "not found", with
    // the same kind. A key that is a number, or none, is a fault of the request and a 400.
    for (const Case& refused : {
             Case{Json{{"key", "0123456789abcdef0123456789abcdef"}}.dump(), 404, "no_stored_game"},
             Case{Json{{"key", "../games"}}.dump(), 404, "no_stored_game"},
             Case{Json{{"key", 12}}.dump(), 400, ""},
             Case{"{}", 400, ""},
         }) {
        const Answer answer = post("/api/games/open", refused.body);
        EXPECT_EQ(answer.status, refused.status) << refused.body;
        if (!refused.kind.empty()) {
            EXPECT_EQ(answer.body.value("error_kind", ""), refused.kind) << refused.body;
        }
    }
    // A new game in the tab is stored apart under a key of its own; the
    // first stays, listed after it.
    ASSERT_EQ(act(id, "new").status, 200);
    const std::string second = state(id)["key"];
    EXPECT_NE(second, key);
    ASSERT_EQ(act(id, "move", {{"text", "c3-b4"}}).status, 200);
    const Answer listed = get("/api/games");
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(listed.body["total"], 2);
    ASSERT_EQ(listed.body["games"].size(), 2u);
    // The list puts the newest first. The entry of the older game is complete, with its move count
    // and players, though it is not in the table.
    EXPECT_EQ(listed.body["games"][0]["key"], second);
    EXPECT_EQ(listed.body["games"][1]["key"], key);
    EXPECT_EQ(listed.body["games"][1]["moves"], 1);
    EXPECT_EQ(listed.body["games"][1]["white"], "Human");
    const Answer first_again = reopen(key);
    ASSERT_EQ(first_again.status, 201);
    // Opened again after the tab has gone on to another game, the first one gets an id of its own,
    // and the tab keeps its second game.
    EXPECT_NE(first_again.body["id"], id);
    EXPECT_EQ(first_again.body["moves"][0]["algebraic"], "c3-d4");
}

TEST_F(StoredGamesTest, ARestartGivesTheGameBackWithItsSettings) {
    // A game on clocks between two people at levels set apart from the defaults.
    const std::string id = new_session();
    // The levels are given though no engine plays, and they differ from the default of 8 and from
    // each other. A setting that was lost or exchanged between the sides would show after the
    // restart.
    ASSERT_EQ(act(id, "players",
                  {{"white", "human"}, {"black", "human"}, {"seconds", 2}, {"white_level", 3}, {"black_level", 5}})
                  .status,
              200);
    // Sets the clocks after the players. The new game has to keep the players and levels chosen
    // before, which the comparison of the whole "players" object further down depends on.
    ASSERT_EQ(act(id, "new", {{"minutes", 5}, {"increment", 3}}).status, 200);
    for (const char* move : {"c3-d4", "f6-g5"}) ASSERT_EQ(act(id, "move", {{"text", move}}).status, 200) << move;
    const Json before = state(id);
    // A set-up position without moves, and a game loaded from PDN.
    const std::string set_up = new_session();
    ASSERT_EQ(act(set_up, "new", {{"fen", "B:W22,K29:B5,6"}}).status, 200);
    const std::string loaded = new_session();
    ASSERT_EQ(
        act(loaded, "pdn", {{"text", "[Event \"Club\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n\n1. c3-d4 *\n"}}).status,
        200);
    // A game on clocks before its first move is kept too; a new game from the
    // start without clocks or moves holds nothing to keep.
    const std::string clocked = new_session();
    ASSERT_EQ(act(clocked, "new", {{"minutes", 3}, {"increment", 2}}).status, 200);
    const std::string untouched = new_session();
    // An end that the moves do not show.
    const std::string resigned = new_session();
    ASSERT_EQ(act(resigned, "move", {{"text", "c3-d4"}}).status, 200);
    ASSERT_EQ(act(resigned, "resign").status, 200);
    const Json given_up = state(resigned)["outcome"];
    ASSERT_TRUE(given_up.is_object());
    // The keys are noted now, since the ids are worthless after the restart. One of them belongs
    // to the game without moves, clocks or a position, which is not expected to be found.
    const std::string keys[] = {before["key"],         state(set_up)["key"],    state(loaded)["key"],
                                state(clocked)["key"], state(untouched)["key"], state(resigned)["key"]};

    restart();
    EXPECT_EQ(get("/api/sessions/" + id).status, 404) << "the new server knows no page's game";
    const Answer back = reopen(keys[0]);
    ASSERT_EQ(back.status, 201) << back.body;
    EXPECT_EQ(back.body["position"]["fen"], before["position"]["fen"]);
    EXPECT_EQ(back.body["moves"].size(), 2u);
    EXPECT_EQ(back.body["players"], before["players"]);
    ASSERT_TRUE(back.body["clock"].is_object()) << back.body;
    EXPECT_EQ(back.body["clock"]["minutes"], 5);
    EXPECT_EQ(back.body["clock"]["increment"], 3);
    // Black's clock stands as it stopped; White's runs on from its time at the save.
    EXPECT_NEAR(back.body["clock"]["black"].get<double>(), before["clock"]["black"].get<double>(), 1e-3);
    EXPECT_GT(back.body["clock"]["white"].get<double>(), 0);
    // White began with 300 s, got 3 s for its first move and is to move again, so 303 is the most
    // it can have. Its clock is running, and for that reason the value cannot be compared exactly
    // as Black's can.
    EXPECT_LE(back.body["clock"]["white"].get<double>(), 303);
    EXPECT_EQ(back.body["clock"]["running"], "white");
    const Answer position = reopen(keys[1]);
    ASSERT_EQ(position.status, 201);
    EXPECT_EQ(position.body["position"]["fen"], "B:W22,K29:B5,6");
    const Answer record = reopen(keys[2]);
    ASSERT_EQ(record.status, 201);
    EXPECT_EQ(record.body["record"]["event"], "Club");
    EXPECT_EQ(record.body["record"]["white"], "Ann");
    EXPECT_TRUE(record.body["held"]) << "the engine's move in a loaded game still waits for the person's word";
    const Answer clock = reopen(keys[3]);
    ASSERT_EQ(clock.status, 201);
    EXPECT_EQ(clock.body["clock"]["minutes"], 3);
    // The game with nothing in it was not stored, so its key is unknown to the new server,
    // although the old one had given it out.
    EXPECT_EQ(reopen(keys[4]).status, 404);
    const Answer over = reopen(keys[5]);
    // The moves of this game do not show that it is over. Result, reason, kind and the side that
    // gave up therefore have to come from the file.
    ASSERT_EQ(over.status, 201);
    EXPECT_EQ(over.body["outcome"]["result"], given_up["result"]);
    EXPECT_EQ(over.body["outcome"]["reason"], given_up["reason"]);
    EXPECT_EQ(over.body["outcome"]["reason_kind"], "resigned") << "said in the page's words, by its kind";
    EXPECT_EQ(over.body["outcome"]["reason_params"], given_up["reason_params"]);

    // It plays on, saved on in the same entry of the file.
    const std::string again = back.body["id"];
    ASSERT_EQ(act(again, "move", {{"text", "b2-c3"}}).status, 200);
    const std::string text = file_text();
    // One entry for the game that was played on, and five keys in the file in all: the game on
    // clocks, the set-up position, the loaded one, the one with clocks and no move, and the
    // resigned one.
    EXPECT_EQ(count(text, keys[0]), 1u) << text;
    EXPECT_EQ(count(text, "[TavrinKey "), 5u) << text;
    restart();
    const Answer third = reopen(keys[0]);
    ASSERT_EQ(third.status, 201);
    EXPECT_EQ(third.body["moves"].size(), 3u);
}

TEST_F(StoredGamesTest, AFailedSaveIsShownAndNotLost) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 1}}).status, 200);
    ASSERT_EQ(act(id, "move", {{"text", "c3-d4"}}).status, 200);
    // Makes sure that the first move is written before the folder goes, so the failure that
    // follows belongs to the second.
    store_->flush();
    // The folder gone, a file in its place: the games file cannot be written.
    std::filesystem::remove_all(folder_);
    {
        // An ordinary file with the folder's name keeps the folder from being made again, so the
        // write has to fail for as long as the file is there.
        std::FILE* blocker = std::fopen(folder_.string().c_str(), "w");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    }
    // The move itself is accepted; the save fails apart from it. The error turns up in the state a
    // little later, which is why it is waited for.
    ASSERT_EQ(act(id, "move", {{"text", "f6-g5"}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s.value("save_error_kind", "") == "game_not_saved"; }));
    // The folder back: the next save writes the game whole, and the notice goes.
    std::filesystem::remove(folder_);
    std::filesystem::create_directory(folder_);
    ASSERT_EQ(act(id, "move", {{"text", "b2-c3"}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s.value("save_error_kind", "").empty(); }));
    const std::string key = state(id)["key"];
    restart();
    // All three moves are back, the one whose save failed among them: a save writes the game as a
    // whole and not just its latest move.
    const Answer back = reopen(key);
    ASSERT_EQ(back.status, 201) << file_text();
    EXPECT_EQ(back.body["moves"].size(), 3u);
}

// ---- The endgame database on the board ---------------------------------------

// Without a database the state says so and the engine searches, as ever.
TEST_F(ServerTest, WithoutADatabaseTheStateHasNoneAndTheEngineSearches) {
    const std::string id = new_session();
    EXPECT_TRUE(state(id)["database"].is_null());
    const Answer refused = act(id, "database-moves", {{"on", true}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error_kind"], "no_database") << refused.body;
    // Three pieces, a position that a database of that size would hold. Without one the engine has
    // to find its move by searching, so the report has figures and is not marked as the
    // database's.
    ASSERT_EQ(act(id, "new", {{"fen", "W:WK1,K3:B28"}}).status, 200);
    const auto page = open_page(id);
    ASSERT_EQ(act(id, "players", {{"white", "engine"}, {"black", "human"}, {"seconds", 0.05}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 1; }));
    const Json line = state(id)["moves"][0]["line"];
    EXPECT_FALSE(line["database"]) << line;
    EXPECT_FALSE(line["line"].is_null()) << "a searched move keeps its figures: " << line;
}

// A server with the database of up to 3 pieces, built once into a folder of
// the tests' own.
class DatabaseServerTest : public ServerTest {
protected:
    // Runs once for all tests of the class, since the database is the same for each of them and
    // building it takes time. Folder and files are shared, so the tests may read them and must not
    // change them.
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("tavrin-board-egdb-" + new_session_id()));
        host::egdb::BuildOptions options;
        options.pieces = 3;
        options.folder = folder_->string();
        std::string error;
        ASSERT_TRUE(host::egdb::build_database(options, error)) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*folder_);
        delete folder_;
        folder_ = nullptr;
    }

    // Opens the shared files anew for each test and starts the server with them in place of the
    // plain one. The server gets a plain pointer; database_ owns the database and lives until the
    // test object goes.
    void SetUp() override {
        std::string error;
        database_ = host::egdb::open_database(folder_->string(), error);
        ASSERT_TRUE(database_) << error;
        start({}, nullptr, database_.get());
    }

    // The database's own answer for a position, beside the server's.
    host::egdb::ProbeResult probe(const std::string& fen) {
        host::Position position;
        std::string error;
        EXPECT_TRUE(host::parse_fen(fen, position, error)) << error;
        host::egdb::ProbeResult result;
        EXPECT_TRUE(host::egdb::probe_position(*database_, position, result, error)) << fen << ": " << error;
        return result;
    }

    static std::vector<std::string> numeric(const Json& moves) {
        std::vector<std::string> texts;
        for (const Json& move : moves) texts.push_back(move["numeric"]);
        return texts;
    }

    // Static, because SetUpTestSuite() runs before there is a test object to hold it. It is made
    // there and freed in TearDownTestSuite().
    static std::filesystem::path* folder_;
    std::unique_ptr<host::egdb::Database> database_;
};
std::filesystem::path* DatabaseServerTest::folder_ = nullptr;

// The state gives the database's word on the position shown: the result for
// the side to move, the winner, the distance and the moves that keep it.
TEST_F(DatabaseServerTest, TheStateGivesTheValueAndBestMovesOfThePositionShown) {
    struct Case {
        const char* fen;
        const char* result;  // for the side to move
        const char* winner;  // null for a draw
    };
    const Case cases[] = {
        {"W:WK1,K3:B28", "win", "white"},   // two kings against a man
        {"B:WK1,K3:B28", "draw", nullptr},  // the man to move gets away
        {"W:W21:BK4", "loss", "black"},     // a man against a king
        {"W:WK29:BK4", "loss", "black"},    // every move on the long diagonal is taken
        {"B:WK1:BK32", "draw", nullptr},    // a king against a king
    };
    const std::string id = new_session();
    const Json empty = state(id)["database"];
    ASSERT_TRUE(empty.is_object()) << empty;
    EXPECT_EQ(empty["pieces"], 3);
    EXPECT_TRUE(empty["moves_on"]) << "database moves are on from the start";
    // The start position has 24 pieces and the database 3, so there is a database but no word on
    // the position. The two cases are separate in the state: the first is an object, and its
    // "shown" is null.
    EXPECT_TRUE(empty["shown"].is_null()) << "the start position is far from the database: " << empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(act(id, "new", {{"fen", c.fen}}).status, 200);
        const Json shown = state(id)["database"]["shown"];
        ASSERT_TRUE(shown.is_object()) << shown;
        const host::egdb::ProbeResult known = probe(c.fen);
        EXPECT_EQ(shown["result"], c.result);
        // The result is seen from the side to move and the winner is a colour. A loss for White to
        // move is therefore a win for Black, and a draw has no winner at all.
        EXPECT_EQ(shown["winner"], c.winner ? Json(c.winner) : Json(nullptr));
        EXPECT_EQ(shown["text"], host::egdb::value_words(known.value, c.fen[0] == 'W' ? WHITE : BLACK));
        if (c.winner) {
            const int plies = host::egdb::plies_of(known.value);
            EXPECT_EQ(shown["plies"], plies);
            // Turns plies into the moves of the winner, rounded up. A win in 3 plies has the
            // winner moving first and third, 2 moves; a loss in 2 plies has the loser moving
            // first, which leaves the winner 1.
            EXPECT_EQ(shown["moves"], (plies + 1) / 2) << "the winner's moves";
        } else {
            EXPECT_TRUE(shown["plies"].is_null());
            EXPECT_TRUE(shown["moves"].is_null());
        }
        host::Position position;
        std::string error;
        ASSERT_TRUE(host::parse_fen(c.fen, position, error));
        std::vector<std::string> best;
        // The best moves are compared as a list, so their order counts as well. The engine takes
        // the first of them, which makes the order part of the result.
        for (const Move& move : known.best) best.push_back(host::move_text(move, false));
        EXPECT_EQ(numeric(shown["best"]), best);
        EXPECT_FALSE(best.empty());
    }
    // On the long diagonal each of White's moves is taken at once: all lose in one move.
    ASSERT_EQ(act(id, "new", {{"fen", "W:WK29:BK4"}}).status, 200);
    const Json cornered = state(id);
    // One move by White and the capture that follows are 2 plies. As each legal move loses equally
    // fast, the list of best moves is as long as that of the legal ones.
    EXPECT_EQ(cornered["database"]["shown"]["plies"], 2);
    EXPECT_EQ(cornered["database"]["shown"]["best"].size(), cornered["legal"].size());
    // More pieces than the database holds, and a game over (the man on a7
    // is blocked): nothing to say.
    for (const char* fen : {"W:WK1,K3:B28,27", "W:W5:BK1"}) {
        ASSERT_EQ(act(id, "new", {{"fen", fen}}).status, 200);
        EXPECT_TRUE(state(id)["database"]["shown"].is_null()) << fen;
    }
    // Stepping back through a game shows each position's own value.
    ASSERT_EQ(act(id, "new", {{"fen", "B:WK1,K3:B28"}}).status, 200);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "human"}, {"seconds", 0.05}}).status, 200);
    // The man reaches the last row and becomes a king; three kings on the board are still a draw.
    // After that the first position is shown again, and the FEN in the database's answer has to
    // follow it.
    ASSERT_EQ(act(id, "move", {{"text", "28-32"}}).status, 200);
    ASSERT_EQ(state(id)["database"]["shown"]["result"], "draw");
    ASSERT_EQ(act(id, "show", {{"ply", 0}}).status, 200);
    EXPECT_EQ(state(id)["database"]["shown"]["fen"], "B:WK1,K3:B28");
}

// The engine's move where the database holds the position is the first of
// the database's best moves, told as the database's; the shortest win and
// the longest loss then end the game in the plies the database gives.
TEST_F(DatabaseServerTest, TheEnginePlaysTheDatabasesMovesWhileTheyAreOn) {
    const std::string fen = "W:WK1,K3:B28";
    const host::egdb::ProbeResult known = probe(fen);
    ASSERT_TRUE(host::egdb::is_win(known.value));
    const int plies = host::egdb::plies_of(known.value);
    // With a single best move the check of the first one below would prove nothing about how the
    // choice is made.
    ASSERT_GE(known.best.size(), 2u) << "a position with a choice among equal moves";

    const std::string id = new_session();
    ASSERT_EQ(act(id, "new", {{"fen", fen}}).status, 200);
    const auto page = open_page(id);
    // The engine plays both sides, the winner taking a shortest win and the loser a longest loss.
    // Neither can change the distance to the end, so the number of moves has to be the one the
    // database gave at the start.
    ASSERT_EQ(act(id, "players", {{"white", "engine"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return !s["outcome"].is_null(); }));
    const Json ended = state(id);
    EXPECT_EQ(ended["outcome"]["result"], "1-0");
    ASSERT_EQ(ended["moves"].size(), static_cast<size_t>(plies));
    EXPECT_EQ(ended["moves"][0]["numeric"], host::move_text(known.best.front(), false));
    for (const Json& move : ended["moves"]) {
        EXPECT_TRUE(move["line"]["database"]) << move;
        EXPECT_TRUE(move["line"]["line"].is_null()) << "nothing searched, no figures: " << move;
    }

    // Played again, the same game.
    const std::string again = new_session();
    ASSERT_EQ(act(again, "new", {{"fen", fen}}).status, 200);
    const auto other = open_page(again);
    ASSERT_EQ(act(again, "players", {{"white", "engine"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    ASSERT_TRUE(wait_for(again, [](const Json& s) { return !s["outcome"].is_null(); }));
    // Equal moves are not chosen at random: the first of the list is taken each time, so a second
    // game from the same position runs the same way.
    EXPECT_EQ(numeric(state(again)["moves"]), numeric(ended["moves"]));
}

// The choice is one of the game's settings in the games file: the game
// reopened after a restart plays on with it.
TEST_F(DatabaseServerTest, AGameKeepsItsChoiceOfDatabaseMovesInTheGamesFile) {
    const std::filesystem::path games = std::filesystem::temp_directory_path() / ("tavrin-games-" + new_session_id());
    const std::string path = (games / "games.pdn").string();
    std::string error;
    auto store = GameStore::open(path, error);
    ASSERT_TRUE(store) << error;
    // The server from SetUp() has no games file, so it is ended and another started with both the
    // file and the database. This store is local to the test, which means that the server has to
    // be gone before it is.
    ServerTest::TearDown();
    start({}, store.get(), database_.get());
    const std::string id = new_session();
    ASSERT_EQ(act(id, "new", {{"fen", "W:WK1,K3:B28"}}).status, 200);
    ASSERT_EQ(act(id, "database-moves", {{"on", false}}).status, 200);
    const std::string key = state(id)["key"];
    store->flush();
    std::string text;
    ASSERT_TRUE(host::read_text_file(path, text, error)) << error;
    // The choice is written to the file as a tag of the game. It is looked for there as well as
    // after reopening, because a setting kept in memory alone would not outlast the restart.
    EXPECT_NE(text.find("[TavrinDatabaseMoves \"0\"]"), std::string::npos) << text;

    ServerTest::TearDown();
    store.reset();
    store = GameStore::open(path, error);
    ASSERT_TRUE(store) << error;
    start({}, store.get(), database_.get());
    const Answer back = post("/api/games/open", Json{{"key", key}}.dump());
    ASSERT_EQ(back.status, 201) << back.body;
    // The setting of the stored game is off and stays off, while a game made on the same server
    // begins with it on. The choice belongs to the game and not to the server.
    EXPECT_FALSE(back.body["database"]["moves_on"]) << back.body["database"];
    EXPECT_EQ(back.body["database"]["shown"]["fen"], "W:WK1,K3:B28");
    // A new game is the server's default again: on.
    EXPECT_TRUE(state(new_session())["database"]["moves_on"]);

    // Server, store and folder go in this order, each using the next. A plain server is started at
    // the end, because the fixture's TearDown() will stop one and join its thread.
    ServerTest::TearDown();
    store.reset();
    std::filesystem::remove_all(games);
    start({}, nullptr, database_.get());
}

TEST_F(DatabaseServerTest, WithDatabaseMovesOffTheEngineSearches) {
    const std::string id = new_session();
    ASSERT_EQ(act(id, "new", {{"fen", "W:WK1,K3:B28"}}).status, 200);
    // A missing value, a word and the number 1 are not taken for a yes. The setting is read after
    // each, and stays as it was.
    for (const Json& bad : {Json::object(), Json{{"on", "yes"}}, Json{{"on", 1}}}) {
        const Answer refused = act(id, "database-moves", bad);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_TRUE(state(id)["database"]["moves_on"]) << bad;
    }
    ASSERT_EQ(act(id, "database-moves", {{"on", false}}).status, 200);
    EXPECT_FALSE(state(id)["database"]["moves_on"]);
    // The switch concerns what the engine plays from. The value of the position is still shown, so
    // the person sees it in both cases.
    EXPECT_TRUE(state(id)["database"]["shown"].is_object()) << "the value is shown all the same";
    const auto page = open_page(id);
    ASSERT_EQ(act(id, "players", {{"white", "engine"}, {"black", "human"}, {"seconds", 0.05}}).status, 200);
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 1; }));
    const Json line = state(id)["moves"][0]["line"];
    EXPECT_FALSE(line["database"]) << line;
    EXPECT_FALSE(line["line"].is_null()) << "a searched move keeps its figures: " << line;
    // On again: Black's engine move now comes from the database.
    ASSERT_EQ(act(id, "database-moves", {{"on", true}}).status, 200);
    ASSERT_EQ(act(id, "players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}}).status, 200);
    // White's searched move may have ended the game, in which case no reply comes. The wait
    // therefore accepts either, and the move is checked when there is one.
    ASSERT_TRUE(wait_for(id, [](const Json& s) { return s["moves"].size() == 2 || !s["outcome"].is_null(); }));
    const Json after = state(id);
    if (after["moves"].size() == 2) {
        EXPECT_TRUE(after["moves"][1]["line"]["database"]) << after["moves"][1];
    }
}

}  // namespace
}  // namespace tavrin::web
