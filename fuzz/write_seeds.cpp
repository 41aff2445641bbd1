// Writes the seed corpus: real positions (openings, middle games, forced
// captures, king endings) in the input form of each fuzz target, and the
// host's text commands. Run as: write_seeds CORPUS_DIR.
#include <cstdio>
#include <string>

#include "engine/host_exchange.h"
#include "fuzz_input.h"
#include "host/game.h"
#include "host/position_text.h"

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
           write_file(dir + "/getmove" + name + "-stopped", stopped) &&
           write_file(dir + "/captures" + name, cells);
}

constexpr const char* SEED_COMMANDS[] = {
    "name", "about", "help", "set hashsize 64", "set hashsize 1000", "set hashsize 3", "set hashsize 64MB",
    "set hashsize -5", "set hashsize", "get hashsize", "get protocolversion", "get gametype",
    "get book", "set book x", "set gametype 25", "Name", "help me now", "",
};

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
    return 0;
}
