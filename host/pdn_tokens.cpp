#include "host/pdn_tokens.h"

#include <algorithm>
#include <string>

#include "host/pdn.h"

namespace tavrin::host {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ends_word(char c) {
    return is_blank(c) || c == '[' || c == ']' || c == '{' || c == '}' || c == '(' || c == ')' || c == ';';
}
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // U+2026, as some editors write "..."

constexpr const char* GLYPHS[] = {nullptr, "!", "?", "!!", "??", "!?", "?!"};

}  // namespace

int nag_of_glyph(std::string_view glyph) {
    for (int nag = 1; nag <= 6; ++nag)
        if (glyph == GLYPHS[nag]) return nag;
    return 0;
}

const char* glyph_of_nag(int nag) { return nag >= 1 && nag <= 6 ? GLYPHS[nag] : nullptr; }

char PdnTokenizer::take() {
    const char c = text_[at_++];
    if (c == '\n') ++line_;
    return c;
}

void PdnTokenizer::skip_blanks() {
    // A stray closing bracket or brace is no token: passed over.
    while (at_ < text_.size() && (is_blank(text_[at_]) || text_[at_] == ']' || text_[at_] == '}')) take();
}

void PdnTokenizer::read_tag(PdnToken& token) {
    take();  // '['
    const auto on_line = [this] { return at_ < text_.size() && text_[at_] != '\n'; };
    const auto skip_spaces = [&] {
        while (on_line() && (text_[at_] == ' ' || text_[at_] == '\t')) take();
    };
    skip_spaces();
    const size_t name_start = at_;
    while (at_ < text_.size() && !is_blank(text_[at_]) && text_[at_] != '"' && text_[at_] != ']') take();
    token.text = text_.substr(name_start, at_ - name_start);
    skip_spaces();
    token.closed = false;
    if (on_line() && text_[at_] == '"') {
        take();
        while (on_line() && text_[at_] != '"') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n') take();
            const char c = take();
            token.value += is_control(c) ? ' ' : c;
        }
        if (!on_line()) return;  // the value runs past its line
        take();
        while (on_line() && text_[at_] != ']') take();
    } else {
        // An unquoted value, as old files write "[Round 17]": up to the bracket.
        while (on_line() && text_[at_] != ']') {
            const char c = take();
            token.value += is_control(c) ? ' ' : c;
        }
        while (!token.value.empty() && token.value.back() == ' ') token.value.pop_back();
    }
    if (on_line()) {
        take();  // ']'
        token.closed = true;
    }
}

void PdnTokenizer::read_comment(PdnToken& token) {
    take();  // '{'
    const size_t start = at_;
    // Braces inside a comment nest, so that a quoted {comment} stays in it.
    int depth = 0;
    while (at_ < text_.size() && (text_[at_] != '}' || depth > 0)) {
        if (text_[at_] == '{') ++depth;
        if (text_[at_] == '}') --depth;
        take();
    }
    token.text = text_.substr(start, at_ - start);
    token.closed = at_ < text_.size();
    if (token.closed) take();
}

PdnToken PdnTokenizer::next() {
    skip_blanks();
    PdnToken token;
    token.line = line_;
    token.offset = at_;
    if (at_ >= text_.size()) return token;
    const char c = text_[at_];
    const bool line_start = at_ == 0 ? starts_line_ : text_[at_ - 1] == '\n';
    // The carriage returns that end a line are its line end, not its text: a
    // file converted twice ends its lines in "\r\r\n".
    if (c == '%' && line_start) {
        token.kind = PdnTokenKind::escape;
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '\n') take();
        token.text = text_.substr(start, at_ - start);
        while (token.text.ends_with('\r')) token.text.remove_suffix(1);
    } else if (c == '[') {
        token.kind = PdnTokenKind::tag;
        read_tag(token);
    } else if (c == '{') {
        token.kind = PdnTokenKind::comment;
        read_comment(token);
    } else if (c == ';') {
        token.kind = PdnTokenKind::line_comment;
        take();
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '\n') take();
        token.text = text_.substr(start, at_ - start);
        while (token.text.ends_with('\r')) token.text.remove_suffix(1);
    } else if (c == '(') {
        token.kind = PdnTokenKind::open;
        take();
    } else if (c == ')') {
        token.kind = PdnTokenKind::close;
        take();
    } else {
        token.kind = PdnTokenKind::word;
        const size_t start = at_;
        while (at_ < text_.size() && !ends_word(text_[at_])) take();
        token.text = text_.substr(start, at_ - start);
    }
    return token;
}

PdnWord parse_pdn_word(std::string_view word) {
    PdnWord parsed;
    // Every move number in front ("12.", "3...", and "2024.05." twice over):
    // the last one counts.
    while (true) {
        size_t digits = 0;
        while (digits < word.size() && is_digit(word[digits])) ++digits;
        if (digits == 0 || digits == word.size()) break;
        size_t after = digits;
        if (word.substr(digits).starts_with(ELLIPSIS)) {
            after += ELLIPSIS.size();
            parsed.dots = 3;
        } else if (word[digits] == '.') {
            while (after < word.size() && word[after] == '.') ++after;
            parsed.dots = after - digits == 1 ? 1 : 3;
        } else {
            break;
        }
        int number = 0;
        for (size_t i = 0; i < digits; ++i) number = std::min(PDN_NUMBER_LIMIT, number * 10 + (word[i] - '0'));
        parsed.number = number;
        word.remove_prefix(after);
    }
    parsed.body = word;
    if (word.empty()) {
        parsed.kind = PdnWordKind::number;
        return parsed;
    }
    // "$2": its value, or -1 for anything else.
    const auto nag_value = [](std::string_view text) {
        if (text.size() < 2 || text.size() > 4 || text[0] != '$') return -1;
        int value = 0;
        for (const char d : text.substr(1)) {
            if (!is_digit(d)) return -1;
            value = value * 10 + (d - '0');
        }
        return value <= 255 ? value : -1;
    };
    if (const int value = nag_value(word); value >= 0) {
        parsed.kind = PdnWordKind::nag;
        parsed.nag = value;
        parsed.body = {};
        return parsed;
    }
    if (is_result_text(word)) {
        parsed.kind = PdnWordKind::result;
        return parsed;
    }
    size_t marks = word.size();
    while (marks > 0 && (word[marks - 1] == '!' || word[marks - 1] == '?')) --marks;
    parsed.kind = PdnWordKind::move;
    if (marks == word.size()) return parsed;  // no glyph: the word was tried as a NAG and a result above
    parsed.nag = nag_of_glyph(word.substr(marks));
    parsed.body = word.substr(0, marks);
    // "$1!": a NAG and a glyph, which are written back as two NAGs.
    if (const int value = nag_value(parsed.body); value >= 0) {
        parsed.kind = PdnWordKind::nag;
        parsed.glyph = parsed.nag;
        parsed.nag = value;
        parsed.body = {};
        return parsed;
    }
    // "1-0!": a result with a glyph is a result, as it would be written back
    // without it; the glyph is the last move's.
    parsed.kind = marks == 0 ? PdnWordKind::nag : is_result_text(parsed.body) ? PdnWordKind::result : PdnWordKind::move;
    return parsed;
}

}  // namespace tavrin::host
