// How many of the marks of an annotated PDN a deeper search confirms: each
// marked move and the engine's move given beside it are searched again to
// --depth, and the move marked by those figures.
//   tavrin_mark_survival --depth D FILE.pdn
// Prints a line for each mark: given, held, grown, shrunk, vanished.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine_search.h"
#include "host/game_analysis.h"
#include "host/pdn.h"
#include "host/text_file.h"

namespace {

using namespace tavrin;
using namespace tavrin::host;

int severity(int nag) { return nag == NAG_DUBIOUS ? 1 : nag == NAG_MISTAKE ? 2 : nag == NAG_BLUNDER ? 3 : 0; }

struct Tally {
    int given = 0, held = 0, grown = 0, shrunk = 0, vanished = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int depth = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) depth = std::atoi(argv[++i]);
        else path = argv[i];
    }
    if (depth <= 0 || path == nullptr) {
        std::fprintf(stderr, "usage: tavrin_mark_survival --depth D FILE.pdn\n");
        return 2;
    }
    std::string text, error;
    std::vector<GameRecord> records;
    if (!read_text_file(path, text, error) || !read_pdn(text, 0, records, error)) {
        std::fprintf(stderr, "tavrin_mark_survival: %s\n", error.c_str());
        return 2;
    }
    const PositionSearch search = builtin_search(depth, 0, nullptr);
    Tally tallies[4];  // by the mark given: ?!, ?, ??, and all
    for (const GameRecord& record : records) {
        const Game& game = record.game;
        for (size_t i = 0; i < record.notes.size() && i < game.moves.size(); ++i) {
            const EngineNote& note = record.notes[i].engine;
            const int given = severity(note.nag);
            if (given == 0 || note.line.empty()) continue;
            const Position& position = game.positions[i];
            SearchResult engines, played;
            if (!position_value(play_move(position, note.line.front()), search, engines, error) ||
                !position_value(play_move(position, game.moves[i]), search, played, error)) {
                std::fprintf(stderr, "tavrin_mark_survival: %s\n", error.c_str());
                return 1;
            }
            const int deeper = severity(mark_of_move(-engines.score, -played.score, false));
            for (Tally* tally : {&tallies[given - 1], &tallies[3]}) {
                ++tally->given;
                tally->held += deeper == given;
                tally->grown += deeper > given;
                tally->shrunk += deeper < given && deeper > 0;
                tally->vanished += deeper == 0;
            }
        }
    }
    const char* const names[] = {"?!", "?", "??", "all"};
    for (int m = 0; m < 4; ++m) {
        const Tally& t = tallies[m];
        std::printf("%-3s given %d held %d grown %d shrunk %d vanished %d\n", names[m], t.given, t.held, t.grown,
                    t.shrunk, t.vanished);
    }
    return 0;
}
