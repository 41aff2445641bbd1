// tavrin legal: a move checked by the engine's islegal and shown whole.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "board/square_numbers.h"
#include "cli/cli.h"
#include "engine/builtin.h"
#include "host/echo.h"
#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "host/notation.h"
#include "host/position_text.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

const char* piece_name(int code) {
    switch (code) {
        case WHITE_MAN: return "White man";
        case BLACK_MAN: return "Black man";
        case WHITE_KING: return "White king";
        case BLACK_KING: return "Black king";
        default: return "?";
    }
}

// Square number and algebraic name of a record's coordinate pair.
std::string square_text(const int32_t pair[2]) {
    char text[40];
    const int cell = xy_to_cell(pair[0], pair[1]);
    if (cell == 0) std::snprintf(text, sizeof text, "(%d,%d)?", static_cast<int>(pair[0]), static_cast<int>(pair[1]));
    else std::snprintf(text, sizeof text, "%d (%s)", cell_to_square(cell), square_name(cell_to_square(cell)).c_str());
    return text;
}

// The move exactly as a host reads it from the record.
void print_record(const HostMove& record) {
    const int captures = record.capture_count;
    std::printf("  from     %s\n", square_text(record.from_square).c_str());
    std::printf("  to       %s\n", square_text(record.to_square).c_str());
    std::printf("  piece    %s", piece_name(record.piece_before));
    if (record.piece_after != record.piece_before) std::printf(", crowned: %s", piece_name(record.piece_after));
    std::printf("\n");
    if (captures == 0) {
        std::printf("  quiet move\n");
    } else {
        std::printf("  captures %d\n", captures);
        for (int k = 0; k < captures && k < HOST_CAPTURE_ENTRIES; ++k)
            std::printf("    %2d. %-10s on %s\n", k + 1, piece_name(record.captured_pieces[k]),
                        square_text(record.captured_squares[k]).c_str());
    }
    // Entry k is where the mover stands after its k-th step; entry 0 is unused.
    const int landings = captures < 1 ? 1 : captures;
    std::printf("  landings");
    for (int k = 1; k <= landings && k < HOST_LANDING_ENTRIES; ++k)
        std::printf(" %s%s", k > 1 ? "-> " : "", square_text(record.landing_squares[k]).c_str());
    std::printf("\n");
}

// "22x15x6 (c3:e5:c7)": a move's squares in both notations, every landing
// square of a capture among them.
std::string both_notations(const std::vector<int>& route, bool capture) {
    return route_text(route, capture, false) + " (" + route_text(route, capture, true) + ")";
}

// The route the record describes: its origin and landing squares.
std::vector<int> record_route(const HostMove& record) {
    std::vector<int> route = {cell_to_square(xy_to_cell(record.from_square[0], record.from_square[1]))};
    const int landings = record.capture_count < 1 ? 1 : record.capture_count;
    for (int k = 1; k <= landings && k < HOST_LANDING_ENTRIES; ++k)
        route.push_back(cell_to_square(xy_to_cell(record.landing_squares[k][0], record.landing_squares[k][1])));
    return route;
}

}  // namespace

// Asks the engine's islegal whether the side to move may play the move's two
// ends and shows the whole move from the returned record. Exit status 0 for a
// legal move, 1 for an illegal one, 2 for bad input.
int legal_main(const Arguments& arguments) {
    std::string text;
    for (const std::string& word : arguments.operands) text.append(text.empty() ? "" : " ").append(word);
    MoveEntry entry;
    std::string error;
    // "c3 d4" is one move typed in two words; "22-18 23-19" is two moves,
    // which joined would read as one route.
    std::vector<std::string> whole_moves;
    for (const std::string& word : arguments.operands) {
        MoveEntry one;
        std::string ignored;
        if (parse_move_entry(word, one, ignored) && one.count >= 2) whole_moves.push_back(word);
    }
    if (whole_moves.size() >= 2)
        return usage_error(arguments, "one move at a time: " + quoted_input(whole_moves[0]) + " and " +
                                          quoted_input(whole_moves[1]) + " are two moves");
    if (!parse_move_entry(text, entry, error)) return usage_error(arguments, error);
    Position position;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    EngineLibrary engine;
    if (!load_engine(arguments.value("--engine"), engine, error)) return command_error(arguments, error, 2);

    HostBoard host;
    position_to_host(position, host);
    HostMove record{};
    const int from = entry.squares[0], to = entry.squares[entry.count - 1];
    const int legal = engine.islegal(host, position.side, from, to, &record);
    const char* side = side_name(position.side);
    Move move;
    // The landing squares named, if any, must be a route of the move.
    const bool route_named = entry.count > 2;
    const bool found = find_entered_move(entry, position, move, error);
    if (legal == 0 || (route_named && !found)) {
        const std::vector<int> typed(entry.squares, entry.squares + entry.count);
        std::printf("%s %s: not legal\n", side, both_notations(typed, entry.capture).c_str());
        if (!found) std::printf("  %s\n", error.c_str());
        return 1;
    }
    if (!found) {
        // The two ends fit captures that take different pieces: the prompt
        // asks for the landing squares, and so does this.
        const std::vector<int> typed(entry.squares, entry.squares + entry.count);
        std::printf("%s %s: %s\n", side, both_notations(typed, entry.capture).c_str(), error.c_str());
        return 1;
    }
    // The move named leads; islegal's record may hold another route with the
    // same ends, which is then said.
    int squares[MAX_CAPTURES + 1];
    const std::vector<int> route(squares, squares + move_squares(move, squares));
    std::printf("%s %s: legal\n", side, both_notations(route, capture_count(move) > 0).c_str());
    print_record(record);
    if (route != record_route(record))
        std::printf("  islegal's record above is the first route with these ends, %s\n",
                    route_text(record_route(record), record.capture_count > 0, entry.algebraic).c_str());
    return 0;
}

namespace {

constexpr OptionEntry OPTIONS[] = {FEN_OPTION, ENGINE_OPTION};

}  // namespace

constexpr const char DETAILS[] =
    "Asks the engine's islegal whether the side to move may play MOVE, typed as at\n"
    "the play prompt (c3-d4, c3 d4, e3f4, 22-18, a capture c3:e5 or 22x15), and\n"
    "shows the move record it returns: the pieces taken, the landing squares, a\n"
    "crowning. Landing squares named (c3:e5:c7) must be a route of the move; two\n"
    "captures with the same ends that take different pieces ask for them, as the\n"
    "play prompt does. One move at a time. Exit status 0 when legal, 1 when not\n"
    "(or when the landing squares are needed).\n\n"
    "examples:\n"
    "  tavrin legal c3 d4\n"
    "  tavrin legal --fen W:W22:B18,10 c3:e5:c7";

const CommandEntry legal_command = {.name = "legal",
                                    .summary = "check a move and show it whole",
                                    .operands = "MOVE",
                                    .min_operands = 1,
                                    .max_operands = -1,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = legal_main};

}  // namespace tavrin::cli
