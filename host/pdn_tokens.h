// The words of PDN text, for the reader of games and the splitter of
// collections alike, so that both see the same brackets, comments and games.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::host {

enum class PdnTokenKind {
    end,
    tag,           // [Name "value"] or [Name value]
    comment,       // {...}
    line_comment,  // ; to the end of the line
    escape,        // a line starting with '%'
    open,          // (
    close,         // )
    word,          // anything else: move numbers, moves, glyphs, NAGs, results
};

struct PdnToken {
    PdnTokenKind kind = PdnTokenKind::end;
    int line = 0;           // where it starts
    size_t offset = 0;      // where it starts in the text
    std::string_view text;  // a word; a comment's text; an escape line with its '%'; a tag's name
    std::string value;      // a tag's value, its escapes undone and control characters made spaces
    bool closed = true;     // false: a tag or comment still open at the end of its line or of the text
};

// Reads the tokens of a text one after another.
class PdnTokenizer {
public:
    // `starts_line`: the text begins a line, so that a '%' in front is an escape.
    explicit PdnTokenizer(std::string_view text, int first_line = 1, bool starts_line = true)
        : text_(text), line_(first_line), starts_line_(starts_line) {}
    PdnToken next();
    size_t offset() const { return at_; }
    int line() const { return line_; }

private:
    void skip_blanks();
    char take();
    void read_tag(PdnToken& token);
    void read_comment(PdnToken& token);

    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    bool starts_line_ = true;
};

// Move numbers are read up to this and counted no further, so that every
// number written reads back as it is.
inline constexpr int PDN_NUMBER_LIMIT = 999999;

// What a word of the move text is, once its move numbers are taken off.
enum class PdnWordKind {
    number,  // only move numbers ("12.", "12...")
    nag,     // "$2", or a glyph on its own ("?!")
    result,
    move,  // anything else, with any glyph behind it
};

struct PdnWord {
    PdnWordKind kind = PdnWordKind::move;
    // The last move number in front and how it was written: `dots` 1 for
    // "12." (White's move), 3 for "12..." (Black's), 0 when there is none.
    int number = 0;
    int dots = 0;
    std::string_view body;  // the move, or the result, without number and glyph
    int nag = 0;            // a NAG, or the glyph behind a move or result; 0 for none
    int glyph = 0;          // the glyph behind a NAG ("$1!"); 0 for none
};

PdnWord parse_pdn_word(std::string_view word);

// The NAG of a glyph ("!" 1 ... "?!" 6), or 0.
int nag_of_glyph(std::string_view glyph);
// The glyph of a NAG from 1 to 6, or null.
const char* glyph_of_nag(int nag);

}  // namespace tavrin::host
