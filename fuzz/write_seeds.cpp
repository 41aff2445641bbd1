// Writes the seed corpus: real positions (openings, middle games, forced
// captures, king endings) in the input form of each fuzz target, the host's
// text commands, and for the texts the hosts read a few hundred games played
// at random: as PDN, the FENs of their positions, moves typed in every form,
// the status lines of short searches and the server's requests that play
// them. Run as: write_seeds CORPUS_DIR.
#include <cctype>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host_exchange.h"
#include "fuzz_input.h"
#include "hash/keys.h"
#include "host/game.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/position_text.h"
#include "search/alpha_beta.h"
#include "search/driver.h"

using namespace tavrin;

namespace {

constexpr const char* SEED_POSITIONS[] = {
    host::START_FEN,
    "B:W18,21,22,23,24,25,26,27,28,29,30,32:B1,2,3,4,5,6,7,8,9,10,11,12",
    "W:W19,21,22,23,24,25,26,27,28,29,30,31:B1,2,3,4,5,6,7,8,9,10,11,15",
    "W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14",
    "B:W15,20,22,23,25,26,28,29,31:B2,3,4,6,8,10,11,12,13",
    "W:W16,19,21,25,26,27,30,32:B3,4,6,7,9,10,14,17",
    "W:W14,20,21,23,26,28,31:B2,4,7,8,11,15,16",
    "B:W19,22,23,24,25,30:B5,9,10,11,13,17",
    "W:W18,24,25,30:B9,10,13,14",
    "W:WK29,21,22:BK4,9,10",
    "B:WK15,K20:BK1,5,6",
    "W:WK32:BK5,K12",
    "W:WK18,25,26:B7,8,K30",
    "B:W22,23,K4:B13,K29",
    "W:W22:B18,1",
    "B:W18:BK4,K31",
    "W:W32:B23,27,28",
    "W:WK1:B6,7,14,15,22,23,24",
    "B:W10,11,19,20,27,28:BK32",
};

bool write_file(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

bool write_position_seeds(const std::string& dir, int number, const host::Position& position) {
    int host[8][8] = {};
    board_to_host(position.board, host);
    const std::string name = "/position-" + std::to_string(number);
    const std::string host_bytes = fuzz::write_host_position(0, host, position.side);

    // islegal: the position with each of its first legal moves' squares.
    MoveList list;
    const int count = host::legal_moves(position, list);
    for (int i = 0; i < count && i < 3; ++i) {
        std::string islegal = host_bytes;
        islegal += static_cast<char>(cell_to_square(move_from_cell(list[i])));
        islegal += static_cast<char>(cell_to_square(move_to_cell(list[i])));
        if (!write_file(dir + "/islegal" + name + "-" + std::to_string(i), islegal)) return false;
    }
    // getmove: a 1 ms budget, and a stop raised after 500 microseconds.
    const std::string budget_1ms = {'\xe8', '\x03'};
    std::string stopped = host_bytes;
    stopped[0] = static_cast<char>(fuzz::STOP_THREAD);
    stopped += std::string{'\xf4', '\x01'} + budget_1ms;
    // captures: the side's byte, then the 32 cells.
    std::string cells(1, static_cast<char>(position.side - 1));
    for (const int cell : PLAYABLE)
        for (uint8_t b = 0; b < 5; ++b)
            if (fuzz::CELL_CODES[b] == position.board[cell]) cells += static_cast<char>(b);
    return write_file(dir + "/getmove" + name, host_bytes + budget_1ms) &&
           write_file(dir + "/getmove" + name + "-stopped", stopped) && write_file(dir + "/captures" + name, cells);
}

constexpr const char* SEED_COMMANDS[] = {
    "name",
    "about",
    "help",
    "set hashsize 64",
    "set hashsize 1000",
    "set hashsize 3",
    "set hashsize 64MB",
    "set hashsize -5",
    "set hashsize",
    "get hashsize",
    "get protocolversion",
    "get gametype",
    "get book",
    "set book x",
    "set gametype 25",
    "Name",
    "help me now",
    "",
};

// ---- the texts the hosts read ----

constexpr int RANDOM_GAMES = 300;
constexpr unsigned SEED = 21;

// A game of random legal moves from one of the seed positions, at most
// `max_plies` long or to its end.
host::Game random_game(std::mt19937& random, int max_plies) {
    host::Position start;
    std::string error;
    host::parse_fen(SEED_POSITIONS[random() % 3 == 0 ? random() % std::size(SEED_POSITIONS) : 0], start, error);
    host::Game game = host::new_game(start);
    const int plies = static_cast<int>(random() % static_cast<unsigned>(max_plies + 1));
    for (int i = 0; i < plies && game.outcome == host::Outcome::ongoing; ++i) {
        MoveList list;
        const int count = host::legal_moves(host::current_position(game), list);
        host::add_move(game, list[random() % static_cast<unsigned>(count)]);
    }
    return game;
}

// PDN as the tests and other programs write it: comments, variations,
// escapes, results in every form, a FEN tag, a broken game among good ones,
// the Russian short notation, other encodings, the engine's own notes.
constexpr const char* PDN_FIXTURES[] = {
    ("% produced by hand\n[Event \"First\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"2-0\"]\n"
     "1.c3-d4 {the centre} f6-e5 $2 2. d4xf6! (2. b2-c3? e5xc3) g7:e5 ; a line comment\n3. 25-22 2-0\n"
     "[Event \"Second\"]\n[FEN \"B:W22:B9\"][Result \"0-1\"]\n1... 9-13 2. 22-18 0-1\n"
     "[Event \"Third\"]\n1. 22-18 *\n"),
    "[FEN \"W:W22:B18\"]\n1. 22x15 *\n",
    ("[Event \"One\"]\n1. 22-18 *\n\n[Event \"Two\"]\n1. 22-18 11-15 2. 18-14 *\n\n"
     "[Event \"Three\"]\n1. 21-17 9-13 *\n"),
    "[Event \"a \\\"quoted\\\" name\"]\n[Site \"back\\\\slash\"]\n1. 22-18 11-15 1-1\n",
    "[FEN \"W:W22:B18,10,9,17\"]\n1. 22x13x6x15x22 *\n",
    "[FEN \"W:WK11,K20:B6,7,K14,16,18,26\"]\n1. f6:d8:a5:e1 *\n",
    "[Event \"x\n1. 22-18 *\n",
    "1. 22-18 11-15 2. 18x11 8x15 {a comment {nested} here} 3. 23-18 *",
    // The Russian short notation: the file a move starts from, then its square.
    "[Event \"Short\"]\n[Result \"*\"]\n1. gf4 fe5 2. hg3 gf6 3. cd4 ec3 4. bd4 *\n",
    // Results with a colon, as older Russian records write them, and 0-0.
    "[Result \"1:0\"]\n1. c3-d4 f6-g5 1:0\n\n[Result \"0:1\"]\n1. c3-b4 0:1\n\n1. a3-b4 1/2:1/2\n\n1. e3-f4 0-0\n",
    // Game points out of 2, as lidraughts writes them.
    "[Result \"2-0\"]\n1. 22-18 2-0\n[Result \"1-1\"]\n1. 21-17 1-1\n[Result \"0-2\"]\n1. 23-19 0-2\n",
    // A byte-order mark, and a name in Windows-1251.
    "\xEF\xBB\xBF[Event \"Marked\"]\n1. 22-18 *\n",
    "[White \"\xC8\xE2\xE0\xED\xEE\xE2\"]\n[Black \"\xCF\xE5\xF2\xF0\xEE\xE2\"]\n1. c3-d4 *\n",
    // Variations inside variations, with comments and NAGs at each depth.
    ("1. c3-d4 (1. c3-b4 {flank} f6-g5 $2 (1... b6-a5 {the other} 2. b4xd6 $1 (2. g3-h4 ?!) e7xc5) "
     "2. g3-h4 !?) f6-e5 {centre} 2. d4xf6 g7xe5 $14 *\n"),
    // Tag sections with no moves, one after another.
    "[Event \"A\"]\n[White \"x\"]\n\n[Event \"B\"]\n[White \"y\"]\n[Event \"C\"]\n",
    "[GameType \"26\"]\n1. 32-28 *\n",
    "[GameType \"25,W,8,8,A0,0\"]\n1. c3-d4 *\n",
    // A FEN tag as lidraughts writes it.
    ("[FEN \"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12:H0:F1\"]\n"
     "1. 22-18 11-15 *\n"),
    "[Event Open 1987]\n[Round 17]\n[White \"A\"]\n1. 22-18 *\n",
    "% an escape line\n[Event \"x\"]\n%another\n1. 22-18\n%escaped\n11-15 *\n",
    "{A collection of games} ; and its line comment\n[Event \"First\"]\n{before the moves} 1. 22-18 *\n",
    // The engine's own notes, as it writes them back.
    ("[Event \"Annotated\"]\n{Average loss a move: White 0.10, Black 0.20}\n"
     "1. c3-d4 $4 {[%eval 0.35] [%mark ??]} ({[%engine]} 1. c3-b4 f6-g5) (1. a3-b4 {mine}) f6-g5 "
     "{[%eval -0.10]} 2. g3-f4 {[%mark ?!] and mine} *\n"),
    // Moves given as unknown.
    "[Event \"Lost\"]\n1. - - 2. - - 1-0\n",
    "1. 22-18 11-15 2. - - 3. 24-20 *\n",
};

// A seed of the move entry and status line targets: the position's FEN line,
// then the text.
std::string with_position(const host::Position& position, const std::string& text) {
    return host::to_fen(position) + "\n" + text;
}

// Every form a person types a move in.
std::vector<std::string> typed_forms(const Move& move) {
    int squares[MAX_CAPTURES + 1];
    const int count = host::move_squares(move, squares);
    const std::string from = host::square_name(squares[0]), to = host::square_name(squares[count - 1]);
    std::string upper = host::move_text(move, true);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {host::move_text(move, true),
            host::move_text(move, false),
            from + to,
            from + " " + to,
            std::to_string(squares[0]) + "-" + std::to_string(squares[count - 1]),
            upper};
}

// The lines of a short search of `position`, as the engine writes them.
void collect_line(const char* line, void* lines) { static_cast<std::string*>(lines)->append(line).append("\n"); }

std::string search_lines(const host::Position& position, int depth) {
    std::string lines;
    init_keys_with_seed(1);
    int stop = 0;
    play_now = &stop;
    SearchLimits limits;
    limits.max_depth = depth;
    limits.echo_to_stdout = false;
    limits.on_line = collect_line;
    limits.line_context = &lines;
    char status[STATUS_LINE_MAX + 1] = "";
    Board board = position.board;
    find_best_move(board, position.side, 1000000, status, limits);
    play_now = nullptr;
    return lines;
}

bool write_text_seeds(const std::string& dir) {
    std::mt19937 random(SEED);
    int fen_seeds = 0, entry_seeds = 0, status_seeds = 0;
    for (int number = 1; number <= RANDOM_GAMES; ++number) {
        const host::Game game = random_game(random, number % 4 == 0 ? 200 : 60);
        host::GameRecord record = host::record_of(game);
        host::set_tag(record, "Date", "2024.05.01");
        host::set_tag(record, "Round", std::to_string(number));
        // PDN: the game in either notation.
        const std::string pdn = host::write_pdn(record, number % 2 == 1);
        if (!write_file(dir + "/pdn/game-" + std::to_string(number), pdn)) return false;
        // A few positions of each game: its FEN, a move typed in every form,
        // and the lines of a search.
        for (size_t ply = 1 + number % 17; ply < game.positions.size(); ply += 34) {
            const host::Position& position = game.positions[ply];
            std::string fen = host::to_fen(position);
            if (!write_file(dir + "/fen/position-" + std::to_string(++fen_seeds), fen)) return false;
            if (ply < game.moves.size()) {
                const std::vector<std::string> forms = typed_forms(game.moves[ply]);
                const std::string& form = forms[static_cast<size_t>(entry_seeds) % forms.size()];
                if (!write_file(dir + "/move_entry/move-" + std::to_string(++entry_seeds),
                                with_position(position, form)))
                    return false;
                // A record's short notation: the file the move starts from, its last square.
                const std::string full = host::move_text(game.moves[ply], true);
                if (entry_seeds % 4 == 0 &&
                    !write_file(dir + "/move_entry/short-" + std::to_string(entry_seeds / 4),
                                with_position(position, full.substr(0, 1) + full.substr(full.size() - 2))))
                    return false;
            }
            if (number % 5 == 0 && game.outcome == host::Outcome::ongoing &&
                !write_file(dir + "/status_line/search-" + std::to_string(++status_seeds),
                            with_position(position, search_lines(position, 4 + number % 5))))
                return false;
        }
    }
    int fixture = 0;
    for (const char* text : PDN_FIXTURES)
        if (!write_file(dir + "/pdn/fixture-" + std::to_string(++fixture), text)) return false;
    // FEN as people write it: lower case, blanks, algebraic squares, ranges, a tag.
    const char* fens[] = {"w:w21,22,k29:b1,2,k5",
                          "W: W21, 22 ,K29 : B1, 2, K5",
                          "B:Wa1,Kg1:Bh8,Kb8",
                          "W:W1-3,K30-32:BK9-10",
                          "[FEN \"B:W21:B12\"]",
                          "  W:W21:B12.\n",
                          "W:W:B",
                          "W:W21:B"};
    for (const char* fen : fens)
        if (!write_file(dir + "/fen/written-" + std::to_string(++fixture), fen)) return false;
    // Moves typed against the keyboard layout, and halves of UTF-8.
    const char* typed[] = {("\xD1\x81"
                            "3-\xD0\xB4"
                            "4"),
                           ("c3\xE2\x80\x93"
                            "d4"),
                           "c3-d\xD1", "c3 : e5 : c7"};
    for (const char* text : typed)
        if (!write_file(dir + "/move_entry/typed-" + std::to_string(++fixture),
                        std::string(host::START_FEN) + "\n" + text))
            return false;
    // Moves as records write them: the short notation, a crowning capture, two
    // moves from one file to one square.
    const char* recorded[] = {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12\nGF4",
                              "W:Wb6:Bc7,e7\nbg5",
                              "W:Wc3,Kc5:Bh8\ncd4",
                              "W:WK11,K20:B6,7,K14,16,18,26\nfe1",
                              "W:W22:B18,10,9,17\ncc3",
                              "W:Wa1:Bb2,d4\nae5"};
    int record_seeds = 0;
    for (const char* text : recorded)
        if (!write_file(dir + "/move_entry/record-" + std::to_string(++record_seeds), text)) return false;
    // lidraughts' fields after the piece lists.
    const char* extras[] = {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12:H0:F1",
                            "B:Wa3,c3,Kg1:Bb8,d8:F40:H2", "W:W21:B1:h5:f9"};
    int extra_seeds = 0;
    for (const char* fen : extras)
        if (!write_file(dir + "/fen/extras-" + std::to_string(++extra_seeds), fen)) return false;
    // A search stopped in an iteration and a forced move, as the engine ends them.
    const char* stopped =
        "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12\n"
        "[thinking] [depth 11] [move 22-18] [time 0.05] [eval 0] [nodes 114735]\n"
        "[thinking] [depth 12] [move 21-17] [time 0.07] [eval 0] [nodes 234482]\n"
        "[interrupted] [depth 11] [move 22-18] [time 0.07] [eval 0] [nodes 234482]\n";
    const char* forced =
        "W:W22:B18,1\n[thinking] [depth 3] [move 22x15] [time 0.00] [eval 4999] [nodes 4]\n"
        "[done] [depth 3] [move 22x15] [time 0.00] [eval 0] [nodes 4] [PV 22x15]\n";
    if (!write_file(dir + "/status_line/stopped", stopped) || !write_file(dir + "/status_line/forced", forced))
        return false;
    // The engine's lines where two legal moves have its two squares: a man
    // round a ring either way, and a king's two captures that end on e1.
    const char* ties[] = {"W:W22:B18,10,9,17", "W:WK11,K20:B6,7,K14,16,18,26"};
    int tie_seeds = 0;
    for (const char* fen : ties) {
        host::Position position;
        std::string error;
        if (!host::parse_fen(fen, position, error) ||
            !write_file(dir + "/status_line/tie-" + std::to_string(++tie_seeds),
                        with_position(position, search_lines(position, 6))))
            return false;
    }
    return true;
}

// ---- the server's actions ----

// `text` as a JSON string.
std::string json_string(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        if (c == '\n') json += "\\n";
        else if (c == '\r') json += "\\r";
        else if (c == '\t') json += "\\t";
        else json += c;
    }
    return json + "\"";
}

std::string squares_json(const Move& move) {
    int squares[MAX_CAPTURES + 1];
    const int count = host::move_squares(move, squares);
    std::string json = "[";
    for (int i = 0; i < count; ++i) json += (i > 0 ? "," : "") + std::to_string(squares[i]);
    return json + "]";
}

constexpr const char* BOTH_HUMAN = "players {\"white\":\"human\",\"black\":\"human\",\"seconds\":1}\n";

// A game played through the server's actions: its moves by squares and by
// text, with takings back, replays, steps through the
// moves, saves and the requests that need an engine among them.
std::string server_requests(std::mt19937& random, const host::Game& game) {
    std::string requests = BOTH_HUMAN;
    const host::Position& start = game.positions.front();
    if (host::to_fen(start) != host::START_FEN) requests += "new {\"fen\":" + json_string(host::to_fen(start)) + "}\n";
    constexpr size_t MOST_MOVES = 50;
    for (size_t i = 0; i < game.moves.size() && i < MOST_MOVES; ++i) {
        const Move& move = game.moves[i];
        if (random() % 2 == 0) requests += "move {\"squares\":" + squares_json(move) + "}\n";
        else requests += "move {\"text\":" + json_string(host::move_text(move, i % 2 == 0)) + "}\n";
        const char* const extras[] = {"undo {}\nredo {}\n",
                                      "show {\"ply\":0}\n",
                                      "GET pdn?notation=algebraic\n",
                                      "hint {}\n",
                                      "analysis {\"on\":true}\nstop {}\nanalysis {\"on\":false}\n",
                                      "GET\n"};
        if (random() % 6 == 0) requests += extras[random() % std::size(extras)];
    }
    if (random() % 2 == 0) requests += "show {\"ply\":" + std::to_string(random() % (game.moves.size() + 1)) + "}\n";
    return requests;
}

// The bodies of the server's tests, good and bad.
constexpr const char* SERVER_REQUESTS[] = {
    "move {\"squares\":[22,13]}",
    "move {\"text\":\"22-26\"}",
    "move {\"text\":\"f6-g5\"}",
    "move {\"squares\":[22,33]}",
    "move {\"squares\":[22]}",
    "move {\"squares\":[\"22\",\"18\"]}",
    "move {\"text\":\"c3-z9\"}",
    "move {}",
    "move {\"squares\":[22,18]",
    "move [22,18]",
    "new {\"fen\":\"W:W33:B1\"}",
    "new {\"fen\":\"B:W2,22:B9\"}",
    "new {\"fen\":\"W:W17-32:B1-4\"}",
    "new {\"fen\":\"W:W22,22:B1\"}",
    "new {\"fen\":12}",
    "new {}",
    "pdn {\"text\":\"1. c3-d4 c3-d4 *\"}",
    "pdn {\"text\":\"  \"}",
    "pdn {\"text\":\"1. c3-d4 *\",\"game\":2}",
    "show {\"ply\":1}",
    "show {\"ply\":-1}",
    "players {\"white\":\"human\",\"black\":\"engine\",\"seconds\":0}",
    "players {\"white\":\"robot\",\"black\":\"engine\",\"seconds\":1}",
    "analysis {\"on\":\"yes\"}",
    "undo {}",
    "redo {}",
    "stop {}",
    "resign {}",
    "move {\"text\":\"c3-d4\"}\nundo {}\nredo {}\nshow {\"ply\":0}",
    "move {\"text\":\"c3-e5\",\"ref\":\"x\"}",
    "undo {\"a\":",
    "redo [1]",
    "GET pdn?notation=roman",
    "GET pdn-file",
    "pdn-file?game=2\n1. 22-18 *\n\n1. 21-17 *\n",
    "pdn-file?game=x\n1. 22-18 *\n",
};

bool write_server_seeds(const std::string& dir) {
    std::mt19937 random(SEED + 1);
    constexpr int GAMES = 200;
    for (int number = 1; number <= GAMES; ++number) {
        const host::Game game = random_game(random, number % 4 == 0 ? 120 : 40);
        std::string requests = server_requests(random, game);
        // Every tenth game is then saved and loaded again, by body or as a file.
        if (number % 10 == 0) {
            host::GameRecord record = host::record_of(game);
            host::set_tag(record, "Date", "2024.05.01");
            const std::string pdn = host::write_pdn(record, number % 20 == 0);
            requests += number % 20 == 0 ? "pdn {\"text\":" + json_string(pdn) + "}\n" : "pdn-file\n" + pdn;
        }
        if (!write_file(dir + "/server_actions/game-" + std::to_string(number), requests)) return false;
    }
    int number = 0;
    for (const char* request : SERVER_REQUESTS)
        if (!write_file(dir + "/server_actions/request-" + std::to_string(++number), BOTH_HUMAN + std::string(request)))
            return false;
    for (const char* fixture : PDN_FIXTURES)
        if (!write_file(dir + "/server_actions/pdn-" + std::to_string(++number),
                        "pdn {\"text\":" + json_string(fixture) + "}"))
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds CORPUS_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    int number = 0;
    for (const char* fen : SEED_POSITIONS) {
        host::Position position;
        std::string error;
        if (!host::parse_fen(fen, position, error) || !write_position_seeds(dir, ++number, position)) {
            std::fprintf(stderr, "write_seeds: %s: %s\n", fen, error.empty() ? "cannot write" : error.c_str());
            return 1;
        }
    }
    number = 0;
    for (const char* command : SEED_COMMANDS)
        if (!write_file(dir + "/enginecommand/command-" + std::to_string(++number), command)) return 1;
    if (!write_text_seeds(dir) || !write_server_seeds(dir)) {
        std::fprintf(stderr, "write_seeds: cannot write the seeds of the texts\n");
        return 1;
    }
    return 0;
}
