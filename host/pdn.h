// Games as PDN: the tags, the moves in the host's numbers ("22-18", "22x15")
// or algebraic squares, the result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/game.h"

namespace tavrin::host {

struct GameRecord {
    Game game;
    std::string event = "Tavrin game";
    std::string white = "?";
    std::string black = "?";
    std::string date;   // "YYYY.MM.DD"; today's when empty
    std::string round = "-";
    // As the record states them: the board rules' end, or another (a player
    // who quit, an illegal engine move) that the game itself does not show.
    Outcome result = Outcome::ongoing;
    std::string termination;
};

// The record of a game whose result and termination are its own.
GameRecord record_of(const Game& game);

std::string write_pdn(const GameRecord& record, bool algebraic);

// Reads every game of a PDN text, replaying the moves from the start or the
// FEN tag: `game` then holds the positions and the board rules' verdict on
// them, `result` and `termination` what the tags say. On a bad token or an
// illegal move returns false with a one-line reason naming the game and move.
bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records,
              std::string& error);

// The text of a file, or false with a one-line reason.
bool read_text_file(const std::string& path, std::string& text, std::string& error);

}  // namespace tavrin::host
