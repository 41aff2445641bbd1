/*
 * Generates moves by plain recursion and scanning. Each capture step works on its own copy of the
 * board and the sequence, and a sequence is listed once nothing can follow it. The scans have no
 * range tests: they end because cells outside the playable ones do not count as empty.
 */
#include "move_test_support.h"

namespace tavrin::test {
namespace {

bool is_empty(const Board& b, int cell) { return b[cell] & EMPTY; }

// Could a king on `cell` take a piece of `enemy` along the line of step `d`,
// looking both ways?
bool king_can_take_along(const Board& b, int cell, int d, int enemy) {
    for (const int step : {d, -d}) {
        int t = cell + step;
        while (is_empty(b, t)) t += step;
        if ((b[t] & enemy) && is_empty(b, t + step)) return true;
    }
    return false;
}

bool crowns(int side, int cell) { return side == BLACK ? cell >= 37 && cell <= 40 : cell >= 5 && cell <= 8; }

void extend(Board b, int side, const PlainMove& sequence, bool king, std::vector<PlainMove>& out) {
    // Flipping both low bits turns 1 into 2 and 2 into 1.
    const int enemy = side ^ 3;
    const int at = sequence.to;
    bool extended = false;
    auto follow = [&](int taken, int landing) {
        PlainMove next = sequence;
        next.captured.emplace_back(b[taken], taken);
        next.path.push_back(landing);
        next.to = landing;
        // A man that reaches the crowning row in mid-capture goes on capturing as a king.
        const bool now_king = king || crowns(side, landing);
        next.to_code = side | (now_king ? KING : MAN);
        Board after = b;
        // The taken piece stays as an obstacle until the sequence ends: it can be neither taken
        // twice nor passed over.
        after[taken] = OFF_BOARD;
        extended = true;
        extend(after, side, next, now_king, out);
    };
    for (const int d : {4, 5, -4, -5}) {
        if (!king) {
            if ((b[at + d] & enemy) && is_empty(b, at + 2 * d)) follow(at + d, at + 2 * d);
            continue;
        }
        int e = at + d;
        while (is_empty(b, e)) e += d;
        if (!(b[e] & enemy)) continue;
        std::vector<int> landings, onward;
        for (int l = e + d; is_empty(b, l); l += d) {
            landings.push_back(l);
            // The crossing line is tested: after a step of 4 or -4 that is the line of 5,
            // otherwise the line of 4.
            if (king_can_take_along(b, l, d == 4 || d == -4 ? 5 : 4, enemy)) onward.push_back(l);
        }
        for (const int l : onward.empty() ? landings : onward) follow(e, l);
    }
    // Only finished sequences are listed, so a capture that could go on never appears in its
    // shorter form.
    if (!extended && !sequence.captured.empty()) out.push_back(sequence);
}

}  // namespace

std::vector<PlainMove> reference_captures(const Board& board, int side) {
    std::vector<PlainMove> out;
    if (side != WHITE && side != BLACK) return out;
    for (int c = FIRST_CELL; c <= LAST_CELL; ++c) {
        if (!(board[c] & side)) continue;
        Board b = board;
        // The moving piece leaves its cell first, so the sequence may pass over or land on its own
        // origin.
        b[c] = EMPTY;
        extend(b, side, PlainMove{board[c], c, board[c], c, {}, {}}, (board[c] & KING) != 0, out);
    }
    return out;
}

std::vector<PlainMove> reference_quiet_moves(const Board& board, int side) {
    std::vector<PlainMove> out;
    if (side != WHITE && side != BLACK) return out;
    for (int c = FIRST_CELL; c <= LAST_CELL; ++c) {
        const int v = board[c];
        if (!(v & side)) continue;
        if (v & MAN) {
            const int forward = side == BLACK ? 1 : -1;
            for (const int d : {4 * forward, 5 * forward})
                if (is_empty(board, c + d))
                    out.push_back({v, c, crowns(side, c + d) ? (side | KING) : v, c + d, {}, {}});
        } else {
            for (const int d : {4, 5, -4, -5})
                for (int t = c + d; is_empty(board, t); t += d) out.push_back({v, c, v, t, {}, {}});
        }
    }
    return out;
}

}  // namespace tavrin::test
