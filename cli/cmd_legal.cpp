// tavrin legal: a move checked by the engine's islegal and shown whole.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "engine/host_exchange.h"
#include "host/engine_library.h"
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
    if (cell == 0)
        std::snprintf(text, sizeof text, "(%d,%d)?", static_cast<int>(pair[0]),
                      static_cast<int>(pair[1]));
    else
        std::snprintf(text, sizeof text, "%d (%s)", cell_to_square(cell),
                      square_name(cell_to_square(cell)).c_str());
    return text;
}

// The move exactly as a host reads it from the record.
void print_record(const HostMove& record) {
    const int captures = record.capture_count;
    std::printf("  from     %s\n", square_text(record.from_square).c_str());
    std::printf("  to       %s\n", square_text(record.to_square).c_str());
    std::printf("  piece    %s", piece_name(record.piece_before));
    if (record.piece_after != record.piece_before)
        std::printf(", crowned: %s", piece_name(record.piece_after));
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

}  // namespace

// Asks the engine's islegal whether the side to move may play FROM-TO and
// shows the whole move from the returned record. Exit status 0 for a legal
// move, 1 for an illegal one, 2 for bad input.
int legal_main(const Arguments& arguments) {
    const std::string squares[2] = {arguments.operands[0], arguments.operands[1]};
    int numbers[2];
    for (int k = 0; k < 2; ++k) {
        numbers[k] = parse_square(squares[k]);
        if (numbers[k] == 0)
            return usage_error(arguments, "'" + squares[k] + "' is not a playable square (1..32 or a1..h8)");
    }
    Position position;
    std::string error;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);
    EngineLibrary engine;
    if (!load_engine(arguments.value("--engine"), engine, error)) return command_error(arguments, error, 2);

    int host[8][8] = {};
    board_to_host(position.board, host);
    HostMove record{};
    const int legal = engine.islegal(host, position.side, numbers[0], numbers[1], &record);

    const char* side = position.side == WHITE ? "White" : "Black";
    const char separator = legal && record.capture_count > 0 ? 'x' : '-';
    std::printf("%s %d%c%d (%s%c%s): %s\n", side, numbers[0], separator, numbers[1],
                square_name(numbers[0]).c_str(), separator, square_name(numbers[1]).c_str(),
                legal ? "legal" : "not legal");
    if (!legal) return 1;
    print_record(record);
    return 0;
}

namespace {

constexpr OptionEntry OPTIONS[] = {FEN_OPTION, ENGINE_OPTION};

}  // namespace

const CommandEntry legal_command = {
    "legal", "check a move and show it whole", "FROM TO", 2, 2, OPTIONS,
    "Asks the engine's islegal whether the side to move may play from FROM to TO\n"
    "(square numbers or a1..h8) and shows the move record it returns: the pieces\n"
    "taken, the landing squares, a crowning. Exit status 0 when legal, 1 when not.\n\n"
    "examples:\n"
    "  tavrin legal c3 d4\n"
    "  tavrin legal --fen W:W22:B18,10 22 6",
    legal_main};

}  // namespace tavrin::cli
