// Games as PDN: a collection of games, each its tags and its move text, read
// into a tree that holds everything a file can hold (tags in their order,
// comments, NAGs, variations to any depth, move numbers, results as written)
// and written back from that tree. What the engine adds (evaluations, marks,
// its own line, a summary) is kept apart from what the record's author wrote
// and written beside it, labelled as ours:
//
//   22-18 $1 $4 {[%eval -1.20] [%mark ??]} ({[%engine]} 22-17 9-13) (21-17 ...)
//   27-32 {[%egdb drawn] [%mark ??]}
//
// Moves are read in the host's numbers ("22-18", "22x15"), algebraic squares
// ("c3-d4", "C3:E5") and the Russian short notation ("gf4": the file a move
// starts from, then its last square). A collection is read a game at a time,
// so that a file of any size takes the memory of its largest game.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/game.h"

namespace tavrin::host {

using PdnTags = std::vector<std::pair<std::string, std::string>>;

// The numeric annotation glyphs of the marks.
inline constexpr int NAG_GOOD = 1, NAG_MISTAKE = 2, NAG_BRILLIANT = 3, NAG_BLUNDER = 4, NAG_INTERESTING = 5,
                     NAG_DUBIOUS = 6;

// Variations nested deeper than this are refused: no record needs them, and
// reading them would take stack without bound.
inline constexpr int MAX_VARIATION_DEPTH = 64;

// How the engine's summary of a game begins: a game comment that begins so is
// the engine's, replaced when the game is annotated again.
inline constexpr std::string_view ENGINE_SUMMARY_OPENING = "Average loss a move:";

// The tag that names the engine of an annotation when the Annotator tag names
// a person.
inline constexpr std::string_view ENGINE_ANNOTATOR_TAG = "EngineAnnotator";

struct PdnLine;

// The engine's judgement of one move.
struct EngineNote {
    std::optional<int> eval;  // hundredths of a man, from White's side
    int nag = 0;              // its mark (NAG_DUBIOUS, NAG_MISTAKE, NAG_BLUNDER), 0 for none
    std::vector<Move> line;   // its move instead of this one, and the line it expects
    // The endgame database's result of the position after the move, in
    // words, written in place of the evaluation: "White wins in 7 moves (13 plies)".
    std::string database;
};

// What a record says about one move, written after it.
struct MoveNote {
    std::vector<int> nags;              // the author's, in order; a glyph ("?!") is read as its NAG
    std::vector<std::string> comments;  // the author's, each as written between its braces
    std::vector<PdnLine> variations;    // lines the author gives instead of this move
    EngineNote engine;
};

// A move of a variation, or of a main line past the point where it could be
// followed.
struct PdnMove {
    std::string text;    // as written, without its number and glyphs
    bool legal = false;  // found among the legal moves where it stands
    Move move{};         // when legal
    MoveNote note;
    int line = 0;  // where it was read, for messages; not part of the record
};

struct PdnLine {
    int number = 1;                     // the move number of its first move
    int side = WHITE;                   // who makes its first move
    std::vector<std::string> comments;  // before its first move
    std::vector<PdnMove> moves;
    std::string result;  // a result written at its end, as written; empty for none
};

struct GameRecord {
    Game game;  // the main line as far as it could be followed, played out
    // Comments and escape lines ("%...") written before the tags, as written.
    std::vector<std::string> preamble;
    PdnTags tags;                       // every tag, in the order written
    int first_number = 1;               // the move number of the first move
    std::vector<std::string> comments;  // the author's, about the game, before its first move
    std::string summary;                // the engine's, before the author's
    std::vector<MoveNote> notes;        // by move of `game`: as many as its moves, or none
    // The main line past a move that could not be followed (an ambiguous short
    // move, a move written as unknown: "-"), kept as written.
    std::vector<PdnMove> rest;
    std::string result;  // the result that ends the move text, as written
    // Its moves were written with letters ("c3-d4", "gf4"), not the host's
    // numbers: the notation to write them back in, unless told otherwise.
    bool in_letters = false;
};

// "0.35", "-1.20": hundredths of a man as the eval command writes them.
std::string eval_text(int hundredths);

// The outcome of a result as records write it: "1-0", "2-0" and "1:0" win for
// White, "0-1", "0-2", "0:1" for Black, "1/2-1/2", "1-1", "1/2:1/2" draw;
// "*", "0-0" and anything else leave it open.
Outcome outcome_of_result(std::string_view text);
// Whether `text` is a result: one of the above, "0:0" or "*".
bool is_result_text(std::string_view text);

// The value of tag `name`, or null.
const std::string* find_tag(const GameRecord& record, std::string_view name);
// The value of tag `name`, or an empty text.
const std::string& tag_text(const GameRecord& record, std::string_view name);
// Sets tag `name`, in place when the record has it, else after the others.
void set_tag(GameRecord& record, std::string_view name, std::string_view value);

// What the record says of the game's end: its Result tag when that is a
// result, else the result that ends its move text.
Outcome record_outcome(const GameRecord& record);
// Records the game's end: the Result tag and the result of the move text (kept
// as written when they already say so), and the Termination tag when a reason
// is given.
void set_record_result(GameRecord& record, Outcome outcome, const std::string& reason);

// A new record of a game played here: the seven standard tags (Event "Tavrin
// game", today's date), GameType 25, the FEN when the game does not start
// from the start position, and the game's own end.
GameRecord record_of(const Game& game);

// The record's notes, as many as its moves.
MoveNote& note_of(GameRecord& record, size_t move);

// Whether two records hold the same: the same tags, comments, NAGs,
// variations, numbers and results, and the same moves (a legal move by the
// move itself, another by its text). `difference` (when given) receives the
// first thing that differs.
bool same_record(const GameRecord& a, const GameRecord& b, std::string* difference = nullptr);

// The record as PDN text: its preamble, its tags as they stand (no tag is
// made up), the comments, the move text with its notes and variations, the
// result, and a blank line. Legal moves are written in the host's numbers, or
// in algebraic squares with `algebraic`; moves that could not be followed as
// they were written. No tag value holds a line break.
std::string write_pdn(const GameRecord& record, bool algebraic);

// One game's text as a collection holds it.
struct PdnGameText {
    int number = 0;           // 1-based place in the collection
    int line = 0;             // the line it starts on
    std::string text;         // in UTF-8, from its first token
    bool starts_line = true;  // the text begins a line of the collection
    bool converted = false;   // it was not UTF-8 and was read as Windows-1251
};

// A PDN collection read a game at a time, from a text in memory or a file.
class PdnReader {
public:
    PdnReader() = default;
    // Reads `text`, which must outlive the reader.
    explicit PdnReader(std::string_view text);
    ~PdnReader();
    PdnReader(const PdnReader&) = delete;
    PdnReader& operator=(const PdnReader&) = delete;

    // Opens the file at `path` ("-" for standard input); false with the reason.
    bool open(const std::string& path, std::string& error);
    // The next game; false at the end of the collection, or on a read error
    // (then `error()` says why).
    bool next(PdnGameText& game);
    const std::string& error() const { return error_; }
    // Whether a game read so far was converted from Windows-1251.
    bool converted() const { return converted_; }

private:
    bool fill();
    bool split_next(std::string_view& text, int& line, bool at_end);

    std::string_view text_;  // what is read and not yet handed out
    std::string buffer_;     // text read from a file
    size_t start_ = 0;       // of text_ within buffer_
    bool from_file_ = false, file_done_ = false, first_ = true, converted_ = false;
    bool starts_line_ = true;       // text_ begins a line
    bool game_starts_line_ = true;  // the game just split off begins one
    FILE* file_ = nullptr;
    int line_ = 1;  // the line where text_ starts
    int number_ = 0;
    std::string error_;
};

// One game of a collection as read: its tags, and its record or why it cannot
// be read.
struct PdnGame {
    int number = 0;  // 1-based place in the collection
    int line = 0;    // the line it starts on
    PdnTags tags;    // as the text gives them, readable or not
    bool readable = false;
    std::string error;    // why not, naming the game and the line or move
    std::string warning;  // read in part: why its main line ends early
    GameRecord record;    // when readable
};

// Reads one game of a collection, replaying its moves from the start or its
// FEN tag: `record.game` holds the positions and the board rules' verdict. A
// tag left open at the end of its line, a bad token, an illegal move or a
// game of another variant (its GameType tag) makes it unreadable, with a
// one-line reason naming the game and the line or move.
PdnGame read_pdn_game_text(const PdnGameText& text, int move_cap);

// The tags of one game of a collection, without replaying its moves.
PdnTags read_pdn_tags(const PdnGameText& text);

// Reads every game of a PDN text; false at the first that cannot be read,
// with its reason, or when there is none.
bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records, std::string& error);

// Every game of a PDN text, a broken one with its reason: the games before and
// after it are read all the same.
std::vector<PdnGame> read_pdn_games(std::string_view text, int move_cap);

// The number of games in a PDN text, counted without replaying their moves.
int count_pdn_games(std::string_view text);

// Game `number` (1-based; 0 for the last) of a PDN text, replayed as read_pdn
// does; `total` receives the number of games in the text. A broken game other
// than the one asked for does not matter.
// `warning` (when given) receives why a game read in part ends early.
bool read_pdn_game(std::string_view text, int number, int move_cap, GameRecord& record, int& total, std::string& error,
                   std::string* warning = nullptr);
// The same of the file at `path`, read a game at a time.
bool read_pdn_file_game(const std::string& path, int number, int move_cap, GameRecord& record, int& total,
                        std::string& error, std::string* warning = nullptr);

// A PDN file that games are added to.
struct PdnCollection {
    std::string path;
    std::string earlier;  // the text already in the file, kept as it stands
    int earlier_games = 0;
};

// Checks that `path` can be written and reads the games already in it (none
// when the file does not exist yet). Refuses a directory, an unwritable path
// and a file that holds text but no PDN game, so that no other file is lost.
// A stream (standard output "-", a FIFO, a device) holds no games to keep: it
// is checked, not read, and is to be saved to once, when the games are over.
bool open_pdn_collection(const std::string& path, PdnCollection& collection, std::string& error);

// Rewrites the file as the earlier text followed by `games`, through a
// temporary file renamed over it. Saving again with more games (or a longer
// game) replaces what the previous save added, never the earlier games.
bool save_pdn_collection(const PdnCollection& collection, const std::vector<GameRecord>& games, bool algebraic,
                         std::string& error);

}  // namespace tavrin::host
