// The move picker: what a picked square means, given the legal moves of the
// server's state and the squares picked so far. It knows no rules beyond the
// moves' paths (origin, landing squares, destination) and touches no page:
// the board draws what marks() gives, the page plays the move pick() finds.
//
// An entry is { picked, end, ask }. `picked` holds the squares picked, each
// with its depth on the path (0 the origin, 1 the first landing square...),
// in the order of the path, and the squares every candidate passes between
// them; `end` is a destination picked that more than one candidate reaches
// (0: none); `ask` tells that the last pick left a choice of routes, for the
// page to say so.

export const NO_ENTRY = Object.freeze({ picked: [], end: 0, ask: false });

function last(path) { return path[path.length - 1]; }

function allows(move, entry) {
  return entry.picked.every(({ square, depth }) => move.path[depth] === square) &&
    (!entry.end || last(move.path) === entry.end);
}

// The legal moves that the entry still allows.
export function candidates(legal, entry) { return legal.filter((move) => allows(move, entry)); }

// Where the next square picked is looked for on the candidates' paths.
function nextDepth(entry) { return entry.picked.length ? entry.picked[entry.picked.length - 1].depth + 1 : 0; }

// The entry of these picks, with the squares all its candidates pass before
// the last one; `ask` when some are left open.
function settled(legal, picked, end, ask = false) {
  const options = candidates(legal, { picked, end });
  const deepest = picked[picked.length - 1].depth;
  const full = [];
  for (let depth = 0; depth <= deepest; depth++) {
    const square = options[0].path[depth];
    if (options.every((move) => move.path[depth] === square)) full.push({ square, depth });
  }
  return { picked: full, end, ask: ask || full.length <= deepest };
}

// A pick on `square` (0: the entry dropped, as Escape does). Gives the next
// entry and, when the squares name one move, that move, which is to be
// played; `refusal` is "capture" or "immobile" for a piece picked that
// cannot move (or the opponent's), while no move is entered.
export function pick(state, current, square) {
  const result = (entry, move = null, refusal = "") => ({ entry, move, refusal });
  if (!square) return result(NO_ENTRY);
  const legal = state.legal;
  if (current.picked.length > 0) {
    const options = candidates(legal, current);
    // The destination: one move ends there, or several do by other routes,
    // and the next landing square is asked for. A capture may end where it
    // began, so the origin picked again is its destination too.
    const ending = options.filter((move) => last(move.path) === square);
    if (ending.length === 1) return result(NO_ENTRY, ending[0]);
    if (ending.length > 1) return result(settled(legal, current.picked, square, true));
    // A later landing square: the capture goes on through it, however many
    // landings it skips. Where routes reach it at different depths, the
    // nearest is meant: c5 picked right after e3 is the route that lands
    // there first, not the one that comes back through c5 at its end.
    const from = nextDepth(current);
    const depths = options.map((move) => move.path.indexOf(square, from)).filter((depth) => depth >= 0);
    if (depths.length > 0) {
      const depth = Math.min(...depths);
      const next = settled(legal, [...current.picked, { square, depth }], current.end);
      const rest = candidates(legal, next);
      return rest.length === 1 ? result(NO_ENTRY, rest[0]) : result(next);
    }
  }
  // A piece that may move is taken up, or put down when picked again.
  if (legal.some((move) => move.path[0] === square)) {
    const again = current.picked.length === 1 && current.picked[0].square === square;
    return result(again ? NO_ENTRY : { picked: [{ square, depth: 0 }], end: 0, ask: false });
  }
  let refusal = "";
  if (legal.length > 0 && state.position.squares[square - 1])
    refusal = legal[0].captures.length > 0 ? "capture" : "immobile";
  return result(NO_ENTRY, null, refusal);
}

// What the board marks for the entry: the piece taken up (`selected`), the
// landing squares picked after it (`entered`), the destinations left
// (`targets`) and, where a destination is reached by more than one route,
// the square each of those routes lands on next (`steps`, drawn as rings).
export function marks(state, entry) {
  if (entry.picked.length === 0) return { selected: 0, entered: [], targets: [], steps: [] };
  const options = candidates(state.legal, entry);
  const from = nextDepth(entry);
  const targets = [...new Set(options.map((move) => last(move.path)))];
  const steps = new Set();
  for (const target of targets) {
    const same = options.filter((move) => last(move.path) === target);
    if (same.length > 1) for (const move of same) if (from < move.path.length) steps.add(move.path[from]);
  }
  return {
    selected: entry.picked[0].square,
    entered: entry.picked.slice(1).map(({ square }) => square),
    targets,
    steps: [...steps].filter((square) => !targets.includes(square)),
  };
}
