#include "host/game.h"

#include <algorithm>
#include <array>
#include <bit>

#include "board/legal_moves.h"

namespace tavrin::host {
namespace {

bool same_position(const Position& a, const Position& b) { return a.side == b.side && a.board == b.board; }

// The sets of the last board whose sets were needed. A record's move is
// looked up in the position whose end was just decided, and that position's
// sets follow from those of the one before by the move: the 32 cells are
// read only for a board that did not come that way.
struct KeptSets {
    bool held = false;
    Board board;
    PieceSets sets;
};
thread_local KeptSets kept;

PieceSets sets_of(const Board& board) {
    if (!kept.held || board != kept.board) kept = {true, board, sets_of_board(board)};
    return kept.sets;
}

// The men and kings of each colour, indexed by WHITE and BLACK.
struct Balance {
    BySide<int> men;
    BySide<int> kings;
};

Balance balance_of(const PieceSets& sets) {
    Balance balance;
    for (const int colour : {WHITE, BLACK}) {
        balance.men[colour] = std::popcount(side_pieces(sets, colour) & ~sets.kings);
        balance.kings[colour] = std::popcount(side_pieces(sets, colour) & sets.kings);
    }
    return balance;
}

// Moves by `side` among the last `plies` plies of the game.
int moves_by(const Game& game, int side, int plies) {
    // The position before the earliest of these plies tells who played it, and that side has the
    // extra move when the number is odd: 7 plies give it 4 moves and the other side 3. Plies must
    // not exceed the moves stored, or the unsigned index would wrap round.
    const int first_mover = game.positions[game.moves.size() - static_cast<size_t>(plies)].side;
    return first_mover == side ? (plies + 1) / 2 : plies / 2;
}

// The cells of the main road, a1 to h8 (squares 29 to 4): h8 is the first
// playable cell and each step towards a1 is the +5 one.
constexpr std::array<int, 8> MAIN_ROAD = {5, 10, 15, 20, 25, 30, 35, 40};

// Whether a piece of `colour` stood on the main road in the position where the
// balance of pieces arose: after the last capture or crowning, or the start.
bool on_main_road_when_balance_arose(const Game& game, int colour) {
    const Board& board = game.positions[game.positions.size() - 1 - static_cast<size_t>(game.balance_plies)].board;
    return std::any_of(MAIN_ROAD.begin(), MAIN_ROAD.end(), [&](int cell) { return (board[cell] & colour) != 0; });
}

// The tournament rules of a lone king, in the stronger side's moves since the
// balance arose, or Ending::none. Whether the lone king is on the main road is
// judged where the balance arose, as an arbiter names the rule when he starts
// the count: its later moves neither cut the 15 moves (or 30) of an ending that
// arose off the road nor give the stronger side more than 5 once it leaves the
// road. A new balance, after a capture or a crowning, is judged afresh.
Ending lone_king_draw(const Game& game, const Balance& balance) {
    for (const int strong : {WHITE, BLACK}) {
        const int weak = opponent(strong);
        if (balance.kings[weak] != 1 || balance.men[weak] != 0 || balance.kings[strong] == 0) continue;
        const int hunters = balance.kings[strong] + balance.men[strong];
        const int moves = moves_by(game, strong, game.balance_plies);
        if (hunters <= FEW_HUNTERS) {
            // A king against a king: either may be the one to win, and each
            // has its 5 moves.
            const int least = hunters == 1 ? std::min(moves, moves_by(game, weak, game.balance_plies)) : moves;
            return least >= FEW_HUNTERS_DRAW_MOVES ? Ending::few_hunters : Ending::none;
        }
        if (hunters == MAIN_ROAD_HUNTERS && on_main_road_when_balance_arose(game, weak))
            return moves >= MAIN_ROAD_DRAW_MOVES ? Ending::main_road : Ending::none;
        if (balance.kings[strong] >= LONE_KING_HUNTERS && moves >= LONE_KING_DRAW_MOVES) return Ending::lone_king;
    }
    return Ending::none;
}

// The tournament rules that draw an ending whose balance of pieces has not
// changed for long enough, or Ending::none.
Ending ending_draw(const Game& game, const PieceSets& sets) {
    const Balance balance = balance_of(sets);
    if (const Ending draw = lone_king_draw(game, balance); draw != Ending::none) return draw;
    if (balance.kings[WHITE] == 0 || balance.kings[BLACK] == 0) return Ending::none;
    const int pieces = balance.men[WHITE] + balance.men[BLACK] + balance.kings[WHITE] + balance.kings[BLACK];
    if ((pieces == 4 || pieces == 5) && game.balance_plies >= SMALL_ENDING_DRAW_PLIES) return Ending::small_ending;
    if ((pieces == 6 || pieces == 7) && game.balance_plies >= LARGER_ENDING_DRAW_PLIES) return Ending::larger_ending;
    return Ending::none;
}

// The tournament rule in its words, as the result gives it.
const char* ending_draw_words(Ending draw) {
    switch (draw) {
        case Ending::lone_king: return "three kings did not catch the lone king in 15 moves";
        case Ending::main_road:
            return "three pieces did not win in 5 moves against the lone king that stood on the main road when the "
                   "balance arose";
        case Ending::few_hunters: return "two pieces or a king alone did not win in 5 moves against the lone king";
        case Ending::small_ending: return "the balance of pieces unchanged for 30 moves in an ending of 4 or 5 pieces";
        default: return "the balance of pieces unchanged for 60 moves in an ending of 6 or 7 pieces";
    }
}

void end_by_rule(Game& game, Outcome outcome, Ending ending, std::string reason) {
    // end_game writes Ending::other, so the rule's own ending has to be stored after it.
    end_game(game, outcome, std::move(reason));
    game.ending = ending;
}

// Rules in order of precedence: a side without a move loses even when the
// last move also completed a repetition or a count of moves; the draws of the
// endings come before the plainer kings-only count that often ends alongside.
void decide(Game& game) {
    const Position& now = game.positions.back();
    // Everything below on the sets, read from the board once.
    const PieceSets sets = sets_of(now.board);
    if (!has_legal_move(sets, now.side)) {
        const bool pieces = side_pieces(sets, now.side) != 0;
        end_by_rule(game, loss_for(now.side), pieces ? Ending::no_move : Ending::no_pieces,
                    std::string(side_name(now.side)) + (pieces ? " has no legal move" : " has no pieces left"));
        return;
    }
    // Only a start position can leave the side that has just moved without pieces.
    if (side_pieces(sets, opponent(now.side)) == 0) {
        end_by_rule(game, loss_for(opponent(now.side)), Ending::no_pieces,
                    std::string(side_name(opponent(now.side))) + " has no pieces left");
        return;
    }
    // Only the positions since the last man's move or capture can come again:
    // those of the kings' plies in a row that lead to this one.
    const auto since = game.positions.end() - 1 - game.kings_only_plies;
    const auto repeats =
        std::count_if(since, game.positions.end(), [&](const Position& p) { return same_position(p, now); });
    if (repeats >= REPETITION_DRAW_COUNT) {
        end_by_rule(game, Outcome::draw, Ending::repetition, "the same position for the third time");
        return;
    }
    if (const Ending draw = ending_draw(game, sets); draw != Ending::none) {
        end_by_rule(game, Outcome::draw, draw, ending_draw_words(draw));
        return;
    }
    if (game.kings_only_plies >= KINGS_ONLY_DRAW_PLIES) {
        end_by_rule(game, Outcome::draw, Ending::kings_only, "15 moves by each side with kings only");
        return;
    }
    if (game.move_cap > 0 && static_cast<int>(game.moves.size()) >= 2 * game.move_cap)
        end_by_rule(game, Outcome::draw, Ending::move_cap, "the cap of " + std::to_string(game.move_cap) + " moves");
}

}  // namespace

int legal_moves(const Position& position, MoveList& list) {
    // On the sets, read from the board once for the rules and the moves.
    return generate_legal_moves(sets_of(position.board), list, position.side);
}

int count_pieces(const Board& board, int colour) {
    return static_cast<int>(std::count_if(PLAYABLE.begin(), PLAYABLE.end(),
                                          [&](int cell) { return board[cell] != EMPTY && (board[cell] & colour); }));
}

Position play_move(const Position& position, const Move& move) {
    Position next = position;
    // The origin is cleared before the destination is written because a king's capture can end on
    // the square it started from; the other order would erase it. The piece is taken from move.to,
    // so a crowned man lands as a king with no further step.
    next.board[move_from_cell(move)] = EMPTY;
    for (int k = 0; k < capture_count(move); ++k) next.board[packed_cell(move.captured[k])] = EMPTY;
    next.board[move_to_cell(move)] = packed_code(move.to);
    next.side = opponent(position.side);
    return next;
}

Game new_game(const Position& start, int move_cap) {
    Game game;
    game.positions.push_back(start);
    game.move_cap = move_cap;
    decide(game);
    return game;
}

const Position& current_position(const Game& game) { return game.positions.back(); }

namespace {

void play_on(Game& game, const Move& move) {
    game.outcome = Outcome::ongoing;  // a replayed record may go on past a claimable end
    game.ending = Ending::none;
    game.reason.clear();
    game.other_reason = {};
    const bool by_king = packed_code(move.from) & KING;
    const bool capture = capture_count(move) > 0;
    const bool crowned = packed_code(move.from) != packed_code(move.to);
    game.kings_only_plies = by_king && !capture ? game.kings_only_plies + 1 : 0;
    game.balance_plies = capture || crowned ? 0 : game.balance_plies + 1;
    const PieceSets after = sets_after_move(sets_of(game.positions.back().board), move);
    game.positions.push_back(play_move(game.positions.back(), move));
    kept = {true, game.positions.back().board, after};
    game.moves.push_back(move);
    decide(game);
}

}  // namespace

void add_move(Game& game, const Move& move) {
    game.undone.clear();
    play_on(game, move);
}

bool undo_move(Game& game) {
    if (game.moves.empty()) return false;
    // The kings-only count and the verdict depend on the whole game: replay it.
    Game earlier = new_game(game.positions.front(), game.move_cap);
    // The last move is left out of the replay. An end set through end_game is not carried over,
    // since the replay decides by the board rules alone.
    for (size_t i = 0; i + 1 < game.moves.size(); ++i) play_on(earlier, game.moves[i]);
    earlier.undone = std::move(game.undone);
    earlier.undone.push_back(game.moves.back());
    game = std::move(earlier);
    return true;
}

bool redo_move(Game& game) {
    if (game.undone.empty()) return false;
    // Copied before pop_back, which destroys the element that a reference would point to.
    const Move move = game.undone.back();
    game.undone.pop_back();
    play_on(game, move);
    return true;
}

int take_back_to_human(Game& game, const BySide<bool>& human) {
    size_t keep = game.moves.size();
    do {
        if (keep == 0) return 0;
        --keep;
    } while (!human[game.positions[keep].side]);
    const int taken = static_cast<int>(game.moves.size() - keep);
    for (int i = 0; i < taken; ++i) undo_move(game);
    return taken;
}

int redo_to_human(Game& game, const BySide<bool>& human) {
    int played = 0;
    while (redo_move(game)) {
        ++played;
        if (game.outcome != Outcome::ongoing || human[current_position(game).side]) break;
    }
    return played;
}

void end_game(Game& game, Outcome outcome, std::string reason) {
    game.outcome = outcome;
    game.ending = Ending::other;
    game.reason = std::move(reason);
    game.other_reason = {};
}

void end_game(Game& game, Outcome outcome, Reason reason) {
    end_game(game, outcome, reason.text);
    game.other_reason = std::move(reason);
}

const char* ending_name(Ending ending) {
    switch (ending) {
        case Ending::none: return "not ended";
        case Ending::no_move: return "no legal move";
        case Ending::no_pieces: return "no pieces left";
        case Ending::repetition: return "the same position three times";
        case Ending::kings_only: return "15 moves with kings only";
        case Ending::lone_king: return "three kings against a lone king, 15 moves";
        case Ending::main_road: return "three pieces against a lone king on the main road, 5 moves";
        case Ending::few_hunters: return "two pieces or a king against a lone king, 5 moves";
        case Ending::small_ending: return "4 or 5 pieces unchanged for 30 moves";
        case Ending::larger_ending: return "6 or 7 pieces unchanged for 60 moves";
        case Ending::move_cap: return "the move cap";
        case Ending::other: break;
    }
    return "other reasons";
}

const char* outcome_text(Outcome outcome) {
    switch (outcome) {
        case Outcome::white_wins: return "1-0";
        case Outcome::black_wins: return "0-1";
        case Outcome::draw: return "1/2-1/2";
        case Outcome::ongoing: break;
    }
    return "*";
}

const char* outcome_words(Outcome outcome) {
    switch (outcome) {
        case Outcome::white_wins: return "White wins";
        case Outcome::black_wins: return "Black wins";
        case Outcome::draw: return "a draw";
        case Outcome::ongoing: break;
    }
    return "the game goes on";
}

Outcome loss_for(int side) { return side == WHITE ? Outcome::black_wins : Outcome::white_wins; }

Kind ending_kind(Ending ending) {
    switch (ending) {
        case Ending::no_move: return "no_move"_kind;
        case Ending::no_pieces: return "no_pieces"_kind;
        case Ending::repetition: return "repetition"_kind;
        case Ending::kings_only: return "kings_only"_kind;
        case Ending::main_road: return "main_road"_kind;
        case Ending::few_hunters: return "few_hunters"_kind;
        case Ending::lone_king: return "lone_king"_kind;
        case Ending::small_ending: return "small_ending"_kind;
        case Ending::larger_ending: return "larger_ending"_kind;
        case Ending::move_cap: return "move_cap"_kind;
        case Ending::none:
        case Ending::other: break;
    }
    return {};
}

Reason end_reason(const Game& game) {
    if (game.ending == Ending::other && !game.other_reason.kind.empty()) return game.other_reason;
    Reason reason{ending_kind(game.ending), game.reason};
    if (game.outcome == Outcome::white_wins || game.outcome == Outcome::black_wins)
        reason.params.emplace_back("side", game.outcome == Outcome::white_wins ? "black" : "white");
    if (game.ending == Ending::move_cap) reason.params.emplace_back("moves", std::to_string(game.move_cap));
    return reason;
}

}  // namespace tavrin::host
