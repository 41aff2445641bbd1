// A PDN text that a page loads, pasted or a file sent as it stands: a game of
// it replayed into the page's game, or, for a collection, a page of its list.
// The text is read a game at a time and only the games asked for are
// replayed, so that a file of thousands of games costs one pass over its text
// and the memory of its largest game. The page keeps the file and sends it
// again for another page of the list or a game of it: the server holds no
// upload between requests.
#pragma once

#include <optional>
#include <string_view>

#include "web/game_json.h"
#include "web/session.h"

namespace tavrin::web {

// The games of a collection listed in one answer.
inline constexpr int PDN_LIST_PAGE = 50;

struct PdnChoice {
    std::optional<int> game;  // the game to load (1-based); none: the text's one game, or the list
    int from = 1;             // the number of the first game listed
};

// Loads the chosen game, or the text's only one; a text of several games is
// answered with the page of their list that begins at `choice.from`, each
// game with its headers and the number of its moves or why it cannot be read,
// and changes nothing:
//
//   {"games": [...], "total": N, "from": F, "page": 50, "converted": false}
//
// `converted` tells that the text was not UTF-8 and was read as
// Windows-1251. A game read only in part, and the conversion of a text of one
// game, are said in the loaded game's notice.
Reply load_pdn(Session& session, std::string_view text, const PdnChoice& choice, Json& answer);

}  // namespace tavrin::web
