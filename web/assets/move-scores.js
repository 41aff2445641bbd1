// "All moves": every legal move of the position shown with the engine's
// score and line, best first, as the server finishes each. A click on one
// previews the position after it on the board; the game is left as it is,
// and the preview ends with "Back to the game" or any change of the game.

import { evalText } from "./engine-panel.js";
import { t } from "./i18n.js";
import { $, notation, state, ui } from "./page.js";
import { NO_ENTRY } from "./picker.js";

// Deep enough to rank the moves, shallow enough to finish them all quickly.
export const SCORES_DEPTH = 10;

let act = null;
let redraw = () => {};

export function attach(actions, renderAll) {
  act = actions;
  redraw = renderAll;
  $("all-moves").addEventListener("click", () => {
    ui.preview = null;
    act("move-scores", state.move_scores ? { on: false } : { on: true, depth: SCORES_DEPTH });
  });
  $("scores-back").addEventListener("click", () => { ui.preview = null; redraw(); });
}

// The preview shown, while it is of the position the game shows.
export function preview() {
  if (ui.preview && (!state || !state.move_scores || state.position.fen !== ui.preview.fen)) ui.preview = null;
  return ui.preview;
}

// The line after the move, each of its moves kept whole when it wraps.
function lineParts(move) {
  return move.pv.slice(1).flatMap((played, i) => {
    const span = document.createElement("span");
    span.className = "line-move";
    span.textContent = notation(played);
    return i > 0 ? [" ", span] : [span];
  });
}

export function renderScores() {
  const scores = state && state.move_scores;
  $("all-moves").setAttribute("aria-pressed", scores ? "true" : "false");
  const list = $("move-scores");
  list.hidden = !scores;
  const shown = preview();
  $("scores-preview").hidden = !shown;
  if (shown) $("scores-preview-text").textContent = t("scores.preview", { move: notation(shown.move) });
  if (!scores) {
    $("scores-progress").textContent = "";
    list.replaceChildren();
    return;
  }
  let progress = t("scores.progress", { done: scores.done, legal: scores.legal });
  if (scores.state === "done") progress = scores.legal === 0 ? t("scores.none") : t("scores.done", { legal: scores.legal, depth: scores.depth });
  else if (scores.state === "failed") progress = t("scores.failed", { error: scores.error });
  $("scores-progress").textContent = progress;
  const items = scores.moves.map((move) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.path = move.path.join("-");
    if (shown && shown.move.path.join("-") === button.dataset.path) button.setAttribute("aria-current", "true");
    const parts = [["score-move", [notation(move)]],
      ["score-eval", [move.forced ? t("engine.row.forced") : evalText(move)]],
      ["score-line", lineParts(move)]];
    for (const [name, content] of parts) {
      const span = document.createElement("span");
      span.className = name;
      span.append(...content);
      button.append(span);
    }
    button.addEventListener("click", () => {
      ui.preview = { fen: scores.fen, move, after: move.after };
      ui.entry = NO_ENTRY;
      redraw();
      // On a phone the board is far above the list: bring it into view.
      const board = $("board").getBoundingClientRect();
      if (board.bottom < 0 || board.top > window.innerHeight) $("board").scrollIntoView({ block: "nearest" });
    });
    item.append(button);
    return item;
  });
  list.replaceChildren(...items);
}
