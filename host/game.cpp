#include "host/game.h"

#include <algorithm>

#include "board/captures.h"
#include "board/quiet_moves.h"

namespace tavrin::host {
namespace {

const char* side_name(int side) { return side == WHITE ? "White" : "Black"; }

bool has_pieces(const Board& board, int side) {
    return std::any_of(PLAYABLE.begin(), PLAYABLE.end(),
                       [&](int cell) { return board[cell] != EMPTY && (board[cell] & side); });
}

bool same_position(const Position& a, const Position& b) {
    return a.side == b.side && a.board == b.board;
}

// Rules in order of precedence: a side without a move loses even when the
// last move also completed a repetition or the kings-only count.
void decide(Game& game) {
    const Position& now = game.positions.back();
    MoveList list;
    if (legal_moves(now, list) == 0) {
        const bool pieces = has_pieces(now.board, now.side);
        end_game(game, loss_for(now.side),
                 std::string(side_name(now.side)) +
                     (pieces ? " has no legal move" : " has no pieces left"));
        return;
    }
    const auto repeats = std::count_if(game.positions.begin(), game.positions.end(),
                                       [&](const Position& p) { return same_position(p, now); });
    if (repeats >= REPETITION_DRAW_COUNT) {
        end_game(game, Outcome::draw, "the same position for the third time");
        return;
    }
    if (game.kings_only_plies >= KINGS_ONLY_DRAW_PLIES) {
        end_game(game, Outcome::draw, "15 moves by each side with kings only");
        return;
    }
    if (game.move_cap > 0 && static_cast<int>(game.moves.size()) >= 2 * game.move_cap)
        end_game(game, Outcome::draw, "the cap of " + std::to_string(game.move_cap) + " moves");
}

}  // namespace

int legal_moves(const Position& position, MoveList& list) {
    Board board = position.board;  // the capture generator marks the board it walks
    const int count = generate_captures(board, list, position.side);
    return count > 0 ? count : generate_moves(board, list, position.side);
}

int count_pieces(const Board& board, int colour) {
    return static_cast<int>(std::count_if(PLAYABLE.begin(), PLAYABLE.end(), [&](int cell) {
        return board[cell] != EMPTY && (board[cell] & colour);
    }));
}

Position play_move(const Position& position, const Move& move) {
    Position next = position;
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
    game.reason.clear();
    const bool by_king = packed_code(move.from) & KING;
    game.kings_only_plies = by_king && capture_count(move) == 0 ? game.kings_only_plies + 1 : 0;
    game.positions.push_back(play_move(game.positions.back(), move));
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
    for (size_t i = 0; i + 1 < game.moves.size(); ++i) play_on(earlier, game.moves[i]);
    earlier.undone = std::move(game.undone);
    earlier.undone.push_back(game.moves.back());
    game = std::move(earlier);
    return true;
}

bool redo_move(Game& game) {
    if (game.undone.empty()) return false;
    const Move move = game.undone.back();
    game.undone.pop_back();
    play_on(game, move);
    return true;
}

int take_back_to_human(Game& game, const bool human[3]) {
    size_t keep = game.moves.size();
    do {
        if (keep == 0) return 0;
        --keep;
    } while (!human[game.positions[keep].side]);
    const int taken = static_cast<int>(game.moves.size() - keep);
    for (int i = 0; i < taken; ++i) undo_move(game);
    return taken;
}

int redo_to_human(Game& game, const bool human[3]) {
    int played = 0;
    while (redo_move(game)) {
        ++played;
        if (game.outcome != Outcome::ongoing || human[current_position(game).side]) break;
    }
    return played;
}

void end_game(Game& game, Outcome outcome, std::string reason) {
    game.outcome = outcome;
    game.reason = std::move(reason);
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

Outcome loss_for(int side) { return side == WHITE ? Outcome::black_wins : Outcome::white_wins; }

}  // namespace tavrin::host
