// Games as PDN: the tags, the moves in the host's numbers ("22-18", "22x15")
// or algebraic squares, the result. A PDN file is a collection of games: a
// game is added to it, never written over the games already there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/game.h"
#include "host/text_file.h"

namespace tavrin::host {

struct GameRecord {
    Game game;
    std::string event = "Tavrin game";
    std::string site = "?";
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

// The seven standard tags (Event, Site, Date, Round, White, Black, Result),
// GameType 25, the FEN when the game does not start from the start position,
// the termination, the moves and the result.
std::string write_pdn(const GameRecord& record, bool algebraic);

// Reads every game of a PDN text, replaying the moves from the start or the
// FEN tag: `game` then holds the positions and the board rules' verdict on
// them, `result` and `termination` what the tags say. On a bad token or an
// illegal move returns false with a one-line reason naming the game and move.
bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records,
              std::string& error);

// The number of games in a PDN text, counted without replaying their moves.
int count_pdn_games(std::string_view text);

// Game `number` (1-based; 0 for the last) of a PDN text, replayed as read_pdn
// does; `total` receives the number of games in the text. A broken game other
// than the one asked for does not matter.
bool read_pdn_game(std::string_view text, int number, int move_cap, GameRecord& record, int& total,
                   std::string& error);

// A PDN file that games are added to.
struct PdnCollection {
    std::string path;
    std::string earlier;    // the text already in the file, kept as it stands
    int earlier_games = 0;
};

// Checks that `path` can be written and reads the games already in it (none
// when the file does not exist yet). Refuses a directory, an unwritable path
// and a file that holds text but no PDN game, so that no other file is lost.
bool open_pdn_collection(const std::string& path, PdnCollection& collection, std::string& error);

// Rewrites the file as the earlier text followed by `games`, through a
// temporary file renamed over it. Saving again with more games (or a longer
// game) replaces what the previous save added, never the earlier games.
bool save_pdn_collection(const PdnCollection& collection, const std::vector<GameRecord>& games,
                         bool algebraic, std::string& error);

// Adds one game at the end of the file at `path` (created when missing).
bool append_pdn_game(const std::string& path, const GameRecord& record, bool algebraic,
                     std::string& error);

}  // namespace tavrin::host
