// A reason told to a person: its English words, for a terminal, a log and
// any client that shows text as it comes, and beside them a stable kind with
// the variable parts apart, so that the board's page can say it in its
// reader's language. The page's tables (web/assets/strings-*.js) hold the
// words of each kind under "why.KIND"; a kind is written "no_move"_kind where
// the reason is made, and the page's unit test finds every kind by that
// suffix and checks that both tables have it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

struct Kind {
    const char* name = "";
    bool empty() const { return name[0] == '\0'; }
};

consteval Kind operator""_kind(const char* name, std::size_t) { return Kind{name}; }

namespace host {

struct Reason {
    Kind kind;
    std::string text;
    // The variable parts by name: a side as "white" or "black", numbers and
    // moves as written.
    std::vector<std::pair<std::string, std::string>> params = {};
    // The reason within this one ("White's engine: ..."): none or one.
    std::vector<Reason> cause = {};
};

}  // namespace host
}  // namespace tavrin
