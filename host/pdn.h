// Games as PDN: the tags, the moves in the host's numbers ("22-18", "22x15")
// or algebraic squares, what is said about them (comments, evaluations in the
// comment command "[%eval 0.35]", NAGs, variations), the result. A PDN file is
// a collection of games: a game is added to it, never written over the games
// already there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/game.h"
#include "host/text_file.h"

namespace tavrin::host {

using PdnTags = std::vector<std::pair<std::string, std::string>>;

// What a record says about one move, written after it: "22-18 $2 {[%eval
// -0.80] too early} (22-17 9-13)".
struct MoveNote {
    int nag = 0;                  // $1 !, $2 ?, $3 !!, $4 ??, $5 !?, $6 ?!; 0 for none
    std::optional<int> eval;      // hundredths of a man, from White's side
    std::string comment;          // the text of its comments, without the eval command
    // Lines that could have been played instead of this move, each its moves
    // as written (with every landing square of an ambiguous capture).
    std::vector<std::vector<std::string>> variations;
};

// The numeric annotation glyphs of the marks.
inline constexpr int NAG_GOOD = 1, NAG_MISTAKE = 2, NAG_BRILLIANT = 3, NAG_BLUNDER = 4,
                     NAG_INTERESTING = 5, NAG_DUBIOUS = 6;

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
    PdnTags other_tags;          // any further tags of a record read, kept in their order
    std::string comment;         // said about the game before its first move: a line for each comment
    std::vector<MoveNote> notes; // by move, as many as the moves or none
};

// "0.35", "-1.20": hundredths of a man as the eval command writes them.
std::string eval_text(int hundredths);

// The value of tag `name` among the record's other tags, or null.
const std::string* find_other_tag(const GameRecord& record, std::string_view name);
// Sets tag `name` among the record's other tags, in place when it is there.
void set_other_tag(GameRecord& record, const std::string& name, const std::string& value);

// The record of a game whose result and termination are its own.
GameRecord record_of(const Game& game);

// The seven standard tags (Event, Site, Date, Round, White, Black, Result),
// GameType 25, the FEN when the game does not start from the start position,
// the termination and the other tags; then the game's comment, the moves with
// their notes, and the result. No tag value holds a line break, no comment a
// closing brace.
std::string write_pdn(const GameRecord& record, bool algebraic);

// Reads every game of a PDN text, replaying the moves from the start or the
// FEN tag: `game` then holds the positions and the board rules' verdict on
// them, `result` and `termination` what the tags say, `notes` what is said
// about each move. On a tag left open at the end of its line, a bad token or an
// illegal move returns false with a one-line reason naming the game and the
// line or move.
bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records,
              std::string& error);

// One game of a collection as read: its tags, and its record or why it cannot
// be read.
struct PdnGame {
    int number = 0;  // 1-based place in the text
    int line = 0;    // the line of the text it starts on
    PdnTags tags;    // as the text gives them, readable or not
    bool readable = false;
    std::string error;  // why not, naming the game and the line or move
    GameRecord record;  // when readable
};

// Every game of a PDN text, a broken one with its reason: the games before and
// after it are read all the same.
std::vector<PdnGame> read_pdn_games(std::string_view text, int move_cap);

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
