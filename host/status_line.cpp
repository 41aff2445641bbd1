#include "host/status_line.h"

#include <charconv>
#include <cstdlib>

#include "board/square_numbers.h"
#include "host/game.h"

namespace tavrin::host {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The whole text must be the number: "12x", an empty text and a value too large for the type all
// fail. A minus sign is read, a plus sign is not.
template <typename Number>
bool read_number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Moves are written "%2d%c%2d": "18x 9" is one move; a space after its
// separator joins it again.
std::string joined_moves(std::string_view text) {
    // Only spaces right after a separator go. The others still divide the moves, so " 9- 5 18x 9"
    // becomes " 9-5 18x9".
    std::string joined;
    for (const char c : text)
        if (c != ' ' || joined.empty() || (joined.back() != '-' && joined.back() != 'x')) joined += c;
    return joined;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> list;
    while (!(text = trimmed(text)).empty()) {
        // The text was just trimmed, so the word has at least one character and the loop always
        // moves forward.
        const size_t end = std::min(text.find(' '), text.size());
        list.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return list;
}

// One "[key value]" field; false when the value does not read.
bool read_field(std::string_view key, std::string_view value, StatusLine& line) {
    if (key == "depth") return read_number(value, line.depth);
    if (key == "eval") return read_number(value, line.eval);
    if (key == "nodes") return read_number(value, line.nodes);
    if (key == "time") {
        // from_chars for doubles is missing from older standard libraries.
        const std::string copy(value);
        char* end = nullptr;
        line.seconds = std::strtod(copy.c_str(), &end);
        // strtod accepts a number with anything behind it, so the end is checked. An empty text
        // would pass that check, hence the separate test.
        return !copy.empty() && *end == '\0';
    }
    if (key == "move") line.move = joined_moves(value);
    if (key == "PV") line.pv = variation_moves(value);
    return true;  // fields of other engines are skipped
}

}  // namespace

// Fills a local line and hands it over at the end, so `line` keeps its old content when the text
// is refused.
bool parse_status_line(std::string_view text, StatusLine& line) {
    StatusLine parsed;
    bool first = true;
    for (;;) {
        text = trimmed(text);
        if (text.empty()) break;
        const size_t close = text.find(']');
        if (text.front() != '[' || close == std::string_view::npos) return false;
        const std::string_view field = text.substr(1, close - 1);
        text.remove_prefix(close + 1);
        if (first) {
            if (field == "thinking") parsed.kind = LineKind::thinking;
            else if (field == "interrupted") parsed.kind = LineKind::interrupted;
            else if (field == "done") parsed.kind = LineKind::done;
            else return false;
            first = false;
            continue;
        }
        // "PV" is written against its moves: "[PV 22-18 ...]", or "[PV]" when empty.
        const size_t space = std::min(field.find(' '), field.size());
        // Without a space the value is empty. That suits "[PV]", but "[depth]" then fails to read
        // as a number and the whole line is refused.
        if (!read_field(field.substr(0, space), trimmed(field.substr(space)), parsed)) return false;
    }
    // Blank text never enters the field code and ends here.
    if (first) return false;
    line = std::move(parsed);
    return true;
}

// Joining must come before splitting, or "18x 9" would fall into two words.
std::vector<std::string> variation_moves(std::string_view text) { return words(joined_moves(text)); }

SearchReport start_search_report(const Position& position) {
    SearchReport report;
    MoveList list;
    report.forced = legal_moves(position, list) == 1;
    return report;
}

void read_search_line(SearchReport& report, const StatusLine& line) {
    report.latest = line;
    report.move = line.move;
    switch (line.kind) {
        case LineKind::thinking:
            // The previous line is kept because only a later "[interrupted]" shows whether the
            // newest iteration finished.
            if (report.figures) {
                report.earlier = report.last;
                report.has_earlier = true;
            }
            report.last = line;
            report.figures = true;
            break;
        case LineKind::interrupted:
            // Its depth is that of the move it plays; a deeper line was cut short.
            report.stopped = report.ended = true;
            // Having read depths 7 and 8, a close at depth 7 drops the figures of 8 and goes back
            // to those of 7. If only depth 8 was seen, there is nothing to go back to: `figures`
            // becomes false and `last` must not be used.
            if (report.figures && report.last.depth > line.depth) {
                report.figures = report.has_earlier && report.earlier.depth <= line.depth;
                if (report.figures) report.last = report.earlier;
            }
            break;
        case LineKind::done:
            report.ended = true;
            if (report.forced) {
                // The closing eval of a forced move is no score; the first
                // iteration's, when it was read, is.
                if (report.figures) report.last.pv = line.pv;
            } else {
                report.last = line;
                report.figures = true;
            }
            break;
    }
}

SearchReport search_report_of(const Position& searched, const std::vector<std::string>& lines) {
    SearchReport report = start_search_report(searched);
    for (const std::string& text : lines) {
        StatusLine line;
        if (parse_status_line(text, line)) read_search_line(report, line);
    }
    return report;
}

}  // namespace tavrin::host
