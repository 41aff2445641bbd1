// The record of a game: its tags, its result, and records compared whole.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "host/notation.h"
#include "host/pdn.h"

namespace tavrin::host {
namespace {

// Ties a game's record to its outcome and compares records. One table of result texts serves both
// the test for a known result and its translation into an outcome, so the two can't disagree. A
// finished game becomes a record through default tags, a FEN tag when needed, and then the result,
// written both as a tag and as the record's own text. Two records are compared by a class that
// descends through moves, notes and nested variations, sharing one flag that keeps the first
// difference found.
struct ResultForm {
    std::string_view text;
    Outcome outcome;
};

// Draughts records also write results as game points out of 2, and older
// Russian ones with a colon.
constexpr ResultForm RESULT_FORMS[] = {
    {"1-0", Outcome::white_wins},
    {"2-0", Outcome::white_wins},
    {"1:0", Outcome::white_wins},
    {"2:0", Outcome::white_wins},
    {"0-1", Outcome::black_wins},
    {"0-2", Outcome::black_wins},
    {"0:1", Outcome::black_wins},
    {"0:2", Outcome::black_wins},
    {"1/2-1/2", Outcome::draw},
    {"1-1", Outcome::draw},
    {"1/2:1/2", Outcome::draw},
    {"1:1", Outcome::draw},
    {"\xC2\xBD-\xC2\xBD", Outcome::draw},  // ½-½
    {"*", Outcome::ongoing},
    {"0-0", Outcome::ongoing},
    {"0:0", Outcome::ongoing},
};

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // Ten characters and the terminator for a four-digit year, as in "2024.05.17".
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &local);
    return text;
}

// The result as it stands when it already says `outcome`, else ours.
std::string result_saying(const std::string& written, Outcome outcome) {
    // The first test matters for ongoing: outcome_of_result gives ongoing for unknown text too, so
    // without it a stray word would be kept as a result. "2-0" stays "2-0" when White wins, and is
    // replaced when Black does.
    if (is_result_text(written) && outcome_of_result(written) == outcome) return written;
    return outcome_text(outcome);
}

// Compares two records part by part, naming the first part that differs.
class RecordComparison {
public:
    explicit RecordComparison(std::string* difference) : difference_(difference) {}

    // Returns whether this one check failed, not whether the records differ so far, so callers can
    // use it to stop before indexing lists of unequal length. Later differences leave the reported
    // name alone.
    bool differ(bool different, const std::string& what) {
        if (different && same_) {
            same_ = false;
            if (difference_ != nullptr) *difference_ = what;
        }
        return different;
    }

    // Recurses through line() and moves() back to here, so variations inside variations are
    // compared to their full depth, and `where` grows into a path such as "move 3, variation 1,
    // move 2".
    void notes(const MoveNote& a, const MoveNote& b, const std::string& where) {
        differ(a.nags != b.nags, where + ": NAGs");
        differ(a.comments != b.comments, where + ": comments");
        differ(a.engine.eval != b.engine.eval, where + ": the engine's evaluation");
        differ(a.engine.database != b.engine.database, where + ": the endgame database's result");
        differ(a.engine.nag != b.engine.nag, where + ": the engine's mark");
        differ(!same_moves(a.engine.line, b.engine.line), where + ": the engine's line");
        if (differ(a.variations.size() != b.variations.size(), where + ": the number of variations")) return;
        for (size_t i = 0; i < a.variations.size(); ++i)
            line(a.variations[i], b.variations[i], where + ", variation " + std::to_string(i + 1));
    }

    void moves(const std::vector<PdnMove>& a, const std::vector<PdnMove>& b, const std::string& where) {
        if (differ(a.size() != b.size(), where + ": the number of moves")) return;
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string at = where + ", move " + std::to_string(i + 1);
            differ(a[i].legal != b[i].legal, at + ": legal or not");
            // Only two legal moves can be compared as moves; otherwise the written text decides.
            if (a[i].legal && b[i].legal) differ(!same_move(a[i].move, b[i].move), at);
            else differ(a[i].text != b[i].text, at + ": its text");
            notes(a[i].note, b[i].note, at);
        }
    }

    void line(const PdnLine& a, const PdnLine& b, const std::string& where) {
        differ(a.number != b.number || a.side != b.side, where + ": its number");
        differ(a.comments != b.comments, where + ": its comments");
        differ(a.result != b.result, where + ": its result");
        moves(a.moves, b.moves, where);
    }

    bool same() const { return same_; }

private:
    static bool same_moves(const std::vector<Move>& a, const std::vector<Move>& b) {
        // The sizes go first because this form of std::equal reads as many elements from b as a
        // has.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_move);
    }

    // May be null when the caller only wants the yes or no. Left untouched when nothing differs.
    std::string* difference_;
    bool same_ = true;
};

}  // namespace

std::string eval_text(int hundredths) {
    const int size = hundredths < 0 ? -hundredths : hundredths;
    char text[24];
    // The sign is written apart because whole-number division would lose it: -5 gives 0 and 05,
    // printed as "-0.05", and -150 gives "-1.50".
    std::snprintf(text, sizeof text, "%s%d.%02d", hundredths < 0 ? "-" : "", size / 100, size % 100);
    return text;
}

Outcome outcome_of_result(std::string_view text) {
    for (const ResultForm& form : RESULT_FORMS)
        if (form.text == text) return form.outcome;
    // Unknown text and "*" give the same answer; is_result_text tells them apart.
    return Outcome::ongoing;
}

bool is_result_text(std::string_view text) {
    return std::any_of(std::begin(RESULT_FORMS), std::end(RESULT_FORMS),
                       [&](const ResultForm& form) { return form.text == text; });
}

// Names match exactly, case included, and the first of several equal tags wins. The pointer leads
// into the record's own tags, so adding a tag may invalidate it.
const std::string* find_tag(const GameRecord& record, std::string_view name) {
    for (const auto& [tag, value] : record.tags)
        if (tag == name) return &value;
    return nullptr;
}

const std::string& tag_text(const GameRecord& record, std::string_view name) {
    // Static, so that the reference returned for a missing tag outlives the call. A missing tag
    // and an empty one read alike here.
    static const std::string none;
    const std::string* value = find_tag(record, name);
    return value != nullptr ? *value : none;
}

void set_tag(GameRecord& record, std::string_view name, std::string_view value) {
    for (auto& [tag, old] : record.tags) {
        if (tag == name) {
            // Replaced in place, so the tag keeps its position in the order.
            old = value;
            return;
        }
    }
    record.tags.emplace_back(std::string(name), std::string(value));
}

Outcome record_outcome(const GameRecord& record) {
    const std::string& tag = tag_text(record, "Result");
    // A recognised tag wins even when it is "*": with that tag and a result of "1-0", the game
    // counts as ongoing.
    return outcome_of_result(is_result_text(tag) ? std::string_view(tag) : std::string_view(record.result));
}

// Tag and result text are settled separately, so each keeps its own spelling if it already agrees.
// An empty reason leaves an earlier Termination tag standing.
void set_record_result(GameRecord& record, Outcome outcome, const std::string& reason) {
    set_tag(record, "Result", result_saying(tag_text(record, "Result"), outcome));
    record.result = result_saying(record.result, outcome);
    if (!reason.empty()) set_tag(record, "Termination", reason);
}

GameRecord record_of(const Game& game) {
    GameRecord record;
    record.game = game;
    record.tags = {{"Event", "Tavrin game"}, {"Site", "?"},  {"Date", today()}, {"Round", "-"},
                   {"White", "?"},           {"Black", "?"}, {"Result", "*"},   {"GameType", "25"}};
    // The game must hold at least its start position, since front() needs one.
    const std::string fen = to_fen(game.positions.front());
    if (fen != START_FEN) record.tags.emplace_back("FEN", fen);
    set_record_result(record, game.outcome, game.reason);
    return record;
}

// Notes may be fewer than moves, so they are grown on demand with empty ones. That growth can move
// them: a reference from an earlier call may not survive moves being added and this being called
// again. An index past the end throws.
MoveNote& note_of(GameRecord& record, size_t move) {
    if (record.notes.size() < record.game.moves.size()) record.notes.resize(record.game.moves.size());
    return record.notes.at(move);
}

// The order of the checks decides which difference is named, as a failed check doesn't end the
// comparison.
bool same_record(const GameRecord& a, const GameRecord& b, std::string* difference) {
    RecordComparison compare(difference);
    compare.differ(a.preamble != b.preamble, "the comments before the tags");
    compare.differ(a.tags != b.tags, "the tags");
    compare.differ(a.first_number != b.first_number, "the first move's number");
    compare.differ(a.comments != b.comments, "the game's comments");
    compare.differ(a.summary != b.summary, "the engine's summary");
    compare.differ(a.result != b.result, "the result");
    compare.differ(to_fen(a.game.positions.front()) != to_fen(b.game.positions.front()), "the start position");
    if (!compare.differ(a.game.moves.size() != b.game.moves.size(), "the number of moves")) {
        // Stands in for notes a record has not grown yet, so one without notes equals one whose
        // notes are all empty.
        const MoveNote none;
        for (size_t i = 0; i < a.game.moves.size(); ++i) {
            const std::string where = "move " + std::to_string(i + 1);
            compare.differ(!same_move(a.game.moves[i], b.game.moves[i]), where);
            compare.notes(i < a.notes.size() ? a.notes[i] : none, i < b.notes.size() ? b.notes[i] : none, where);
        }
    }
    compare.moves(a.rest, b.rest, "the moves not followed");
    return compare.same();
}

}  // namespace tavrin::host
