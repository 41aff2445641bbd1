// Puzzles: the board shows the puzzle's position, the person plays its
// solver's moves, and the server checks each against the solution and
// plays the line's replies; the game of the tab waits as it is meanwhile.

import { t } from "./i18n.js";
import { $, state } from "./page.js";

let act = null;

export function attach(actions) {
  act = actions;
  $("puzzle-hint").addEventListener("click", () => act("puzzle", { hint: true }));
  $("puzzle-retry").addEventListener("click", () => act("puzzle", { go: state.puzzle.index }));
  $("puzzle-previous").addEventListener("click", () => act("puzzle", { go: state.puzzle.index - 1 }));
  $("puzzle-next").addEventListener("click", () => act("puzzle", { go: state.puzzle.index + 1 }));
  $("puzzle-leave").addEventListener("click", () => act("puzzle", { leave: true }));
}

// The puzzle played, or null.
export function current() { return state && state.puzzle; }

// The state as the move picker reads it: the puzzle's legal moves.
export function pickerState() { return { ...state, legal: state.puzzle.legal }; }

export function renderPuzzle() {
  const puzzle = current();
  $("puzzle-panel").hidden = !puzzle;
  if (!puzzle) return;
  $("puzzle-title").textContent = t("puzzle.title", { number: puzzle.index + 1, count: puzzle.count });
  $("puzzle-source").textContent = puzzle.title;
  let status = t("puzzle.find", { side: puzzle.solver });
  const last = puzzle.index + 1 >= puzzle.count;
  if (puzzle.solved) status = t(last ? "puzzle.solved_last" : "puzzle.solved");
  else if (puzzle.wrong) status = t("puzzle.wrong");
  else if (puzzle.played > 0) status = t("puzzle.right", { side: puzzle.solver });
  $("puzzle-status").textContent = status;
  $("puzzle-status").className = `puzzle-status${puzzle.solved ? " solved" : puzzle.wrong ? " wrong" : ""}`;
  $("puzzle-hint").disabled = puzzle.solved;
  $("puzzle-previous").disabled = puzzle.index === 0;
  $("puzzle-next").disabled = last;
  $("puzzle-next").classList.toggle("primary", puzzle.solved && !last);
}
