// The page's move picker (web/assets/picker.js) on the legal moves the server
// sends for real positions: every way a person enters a move on the board
// (clicks on the squares, the rings the board draws, a drag, which picks the
// square pressed and the square released on when that is another) and the
// ordinary cases around it.
//   node --test tests/web/picker_test.mjs
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { candidates, marks, NO_ENTRY, pick } from "../../web/assets/picker.js";

// A state as the server sends it, of what the picker reads: the legal moves'
// paths and captures, and the position's squares (32 letters).
function position(pieces, legal) {
  const squares = Array(32).fill("");
  for (const [letter, list] of Object.entries(pieces)) for (const square of list) squares[square - 1] = letter;
  return { legal: legal.map(([path, captures]) => ({ path, captures })), position: { squares } };
}

// The legal moves of these positions, as `tavrin serve` gives them.
const START = position({ b: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12], w: [21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32] }, [
  [[24, 19], []], [[24, 20], []], [[23, 18], []], [[23, 19], []], [[22, 17], []], [[22, 18], []], [[21, 17], []],
]);
// W:W22,27:B1,18: c3 must take d4; f2 may not move.
const ONE_CAPTURE = position({ w: [22, 27], b: [1, 18] }, [[[22, 15], [18]]]);
// W:WK11,K20:B6,7,K14,16,18,26: the king on f6 reaches e1 by two routes.
const TWO_ROUTES = position({ W: [11, 20], b: [6, 7, 16, 18, 26], B: [14] }, [
  [[11, 22, 31], [18, 26]],
  [[11, 2, 13, 31], [7, 6, 26]],
]);
// W:W23:B18,19,10,11: e3:c5:e7:g5:e3 or the other way round, back on e3.
const LOOP_E3 = position({ w: [23], b: [10, 11, 18, 19] }, [
  [[23, 14, 7, 16, 23], [18, 10, 11, 19]],
  [[23, 16, 7, 14, 23], [19, 11, 10, 18]],
]);
// W:W22:B9,10,17,18: c3:a5:c7:e5:c3 or the other way round, back on c3.
const LOOP_C3 = position({ w: [22], b: [9, 10, 17, 18] }, [
  [[22, 13, 6, 15, 22], [17, 9, 10, 18]],
  [[22, 15, 6, 13, 22], [18, 10, 9, 17]],
]);

// Picks the squares in turn from no entry, as clicks or taps do. Gives the
// last pick's result and the moves played on the way (a move played ends
// the entry, and the picks after it start another).
function clicks(state, squares) {
  let entry = NO_ENTRY;
  let last = null;
  const played = [];
  for (const square of squares) {
    last = pick(state, entry, square);
    entry = last.entry;
    if (last.move) played.push(last.move.path);
  }
  return { ...last, played };
}

// A drag as board.js reports it: the square pressed is picked, and the
// square released on when it is another.
function drag(state, entry, from, to) {
  const pressed = pick(state, entry, from);
  return to === from ? pressed : pick(state, pressed.entry, to);
}

function pickedSquares(entry) { return entry.picked.map(({ square }) => square); }

describe("a quiet move", () => {
  test("a piece, then its destination", () => {
    const first = pick(START, NO_ENTRY, 22);
    assert.deepEqual(pickedSquares(first.entry), [22]);
    assert.equal(first.move, null);
    assert.deepEqual(marks(START, first.entry), { selected: 22, entered: [], targets: [17, 18], steps: [] });
    assert.deepEqual(pick(START, first.entry, 18).move.path, [22, 18]);
  });

  test("a drag from the piece to its destination", () => {
    assert.deepEqual(drag(START, NO_ENTRY, 23, 19).move.path, [23, 19]);
  });

  test("the piece picked again is put down; Escape drops the entry", () => {
    const taken = pick(START, NO_ENTRY, 22).entry;
    assert.deepEqual(pick(START, taken, 22), { entry: NO_ENTRY, move: null, refusal: "" });
    assert.deepEqual(pick(START, taken, 0).entry, NO_ENTRY);
    assert.deepEqual(marks(START, NO_ENTRY), { selected: 0, entered: [], targets: [], steps: [] });
  });

  test("another own piece picked is taken up instead", () => {
    const { entry, move } = clicks(START, [22, 24]);
    assert.equal(move, null);
    assert.deepEqual(pickedSquares(entry), [24]);
    assert.deepEqual(marks(START, entry).targets, [19, 20]);
  });

  test("a square no move reaches drops the entry; a piece that cannot move says so", () => {
    assert.deepEqual(clicks(START, [22, 14]), { entry: NO_ENTRY, move: null, refusal: "", played: [] });
    assert.equal(clicks(START, [30]).refusal, "immobile");
    assert.equal(clicks(START, [22, 9]).refusal, "immobile");
    assert.deepEqual(clicks(START, [30]).entry, NO_ENTRY);
  });
});

describe("a single capture", () => {
  test("the piece, then where it lands, by clicks or a drag", () => {
    assert.deepEqual(clicks(ONE_CAPTURE, [22, 15]).played, [[22, 15]]);
    assert.deepEqual(drag(ONE_CAPTURE, NO_ENTRY, 22, 15).move.path, [22, 15]);
  });

  test("a piece that may not move while a capture is due is refused with the reason", () => {
    for (const square of [27, 1]) {
      const { entry, refusal } = clicks(ONE_CAPTURE, [square]);
      assert.equal(refusal, "capture", `square ${square}`);
      assert.deepEqual(entry, NO_ENTRY);
    }
  });
});

describe("a capture with a choice of routes to one square", () => {
  test("its destination keeps the piece and asks for the next landing square, ringed", () => {
    const { entry, move } = clicks(TWO_ROUTES, [11, 31]);
    assert.equal(move, null);
    assert.equal(entry.ask, true);
    assert.equal(entry.end, 31);
    assert.deepEqual(marks(TWO_ROUTES, entry), { selected: 11, entered: [], targets: [31], steps: [22, 2] });
    assert.deepEqual(pick(TWO_ROUTES, entry, 22).move.path, [11, 22, 31]);
    assert.deepEqual(pick(TWO_ROUTES, entry, 2).move.path, [11, 2, 13, 31]);
  });

  test("the rings are drawn as soon as the piece is taken up, and each plays its route", () => {
    const taken = pick(TWO_ROUTES, NO_ENTRY, 11).entry;
    assert.deepEqual(marks(TWO_ROUTES, taken).steps, [22, 2]);
    assert.deepEqual(pick(TWO_ROUTES, taken, 22).move.path, [11, 22, 31]);
    assert.deepEqual(pick(TWO_ROUTES, taken, 2).move.path, [11, 2, 13, 31]);
  });

  test("a later landing square of one route alone plays that route", () => {
    assert.deepEqual(clicks(TWO_ROUTES, [11, 13]).played, [[11, 2, 13, 31]]);
    assert.deepEqual(drag(TWO_ROUTES, NO_ENTRY, 11, 13).move.path, [11, 2, 13, 31]);
  });

  test("a drag to the destination asks as a click there does", () => {
    const { entry, move } = drag(TWO_ROUTES, NO_ENTRY, 11, 31);
    assert.equal(move, null);
    assert.deepEqual(marks(TWO_ROUTES, entry).steps, [22, 2]);
  });
});

for (const [name, state, [route, back]] of [
  ["e3:c5:e7:g5:e3 (W:W23:B18,19,10,11)", LOOP_E3, LOOP_E3.legal.map((move) => move.path)],
  ["c3:a5:c7:e5:c3 (W:W22:B9,10,17,18)", LOOP_C3, LOOP_C3.legal.map((move) => move.path)],
]) {
  const origin = route[0];
  const middle = route[2];  // both routes land there second
  describe(`a capture back to its start square, ${name}`, () => {
    test("only its two routes are legal", () => {
      assert.deepEqual(candidates(state.legal, NO_ENTRY).map((move) => move.path), [route, back]);
      assert.equal(route[route.length - 1], origin);
      assert.equal(back[2], middle);
    });

    test("the piece, then its start square again: the selection stays and the rings ask which way", () => {
      const { entry, move, played } = clicks(state, [origin, origin]);
      assert.equal(move, null);
      assert.deepEqual(played, []);
      assert.equal(entry.ask, true);
      assert.equal(entry.end, origin);
      const shown = marks(state, entry);
      assert.equal(shown.selected, origin);
      assert.deepEqual(shown.targets, [origin]);
      assert.deepEqual(shown.steps, [route[1], back[1]]);
      // Picked again, it still asks: the selection is never dropped.
      assert.deepEqual(pick(state, entry, origin).entry, entry);
      // Each ring plays its own route.
      assert.deepEqual(pick(state, entry, route[1]).move.path, route);
      assert.deepEqual(pick(state, entry, back[1]).move.path, back);
    });

    test("the rings drawn once the piece is taken up play their routes", () => {
      const taken = pick(state, NO_ENTRY, origin).entry;
      assert.deepEqual(marks(state, taken).steps, [route[1], back[1]]);
      assert.deepEqual(pick(state, taken, route[1]).move.path, route);
      assert.deepEqual(pick(state, taken, back[1]).move.path, back);
    });

    test("a click on each landing square in turn plays the route they make", () => {
      for (const path of [route, back]) {
        let entry = pick(state, NO_ENTRY, origin).entry;
        let move = null;
        for (const square of path.slice(1)) {
          ({ entry, move } = pick(state, entry, square));
          if (move) break;
          assert.notDeepEqual(entry, NO_ENTRY, `the click on ${square} dropped the piece`);
        }
        assert.deepEqual(move && move.path, path);
      }
    });

    test("the square both routes land on second asks, and the next one picked after it tells the way", () => {
      const asked = clicks(state, [origin, middle]);
      assert.equal(asked.move, null);
      assert.equal(asked.entry.ask, true);
      assert.deepEqual(pickedSquares(asked.entry), [origin, middle]);
      assert.deepEqual(marks(state, asked.entry).steps, [route[3], back[3]]);
      // Through the middle square, then the third landing of a route: that route.
      assert.deepEqual(pick(state, asked.entry, route[3]).move.path, route);
      assert.deepEqual(pick(state, asked.entry, back[3]).move.path, back);
      // Or the start square again, which asks once more.
      const again = pick(state, asked.entry, origin);
      assert.equal(again.move, null);
      assert.equal(again.entry.ask, true);
      assert.deepEqual(pick(state, again.entry, route[3]).move.path, route);
    });

    test("a drag to the first landing square of a route plays it; dragged back to its square it stays taken up", () => {
      assert.deepEqual(drag(state, NO_ENTRY, origin, route[1]).move.path, route);
      assert.deepEqual(drag(state, NO_ENTRY, origin, back[1]).move.path, back);
      const home = drag(state, NO_ENTRY, origin, origin);
      assert.deepEqual(pickedSquares(home.entry), [origin]);
      assert.deepEqual(marks(state, home.entry).steps, [route[1], back[1]]);
      const dropped = drag(state, NO_ENTRY, origin, middle);
      assert.equal(dropped.move, null);
      assert.deepEqual(pick(state, dropped.entry, route[3]).move.path, route);
    });

    test("the piece taken up, a press on it again keeps it, so that it can be dragged", () => {
      const taken = pick(state, NO_ENTRY, origin).entry;
      const pressed = pick(state, taken, origin);
      assert.equal(pressed.move, null);
      assert.equal(marks(state, pressed.entry).selected, origin);
      assert.deepEqual(pick(state, pressed.entry, back[1]).move.path, back);
    });

    test("Escape or a square off both routes drops it", () => {
      const taken = pick(state, NO_ENTRY, origin).entry;
      assert.deepEqual(pick(state, taken, 0).entry, NO_ENTRY);
      const off = [1, 2, 3, 4, 5, 8, 12, 28, 32].find((square) => !route.includes(square));
      assert.deepEqual(pick(state, taken, off).entry, NO_ENTRY);
    });
  });
}
