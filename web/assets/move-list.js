// The moves panel: a loaded game's headers and the move list, each move a
// button that shows the position after it, with its analysis mark, the
// engine's figures and the record's comment.

import * as analysis from "./analysis.js";
import { reportText } from "./engine-panel.js";
import { t } from "./i18n.js";
import { $, notation, state } from "./page.js";

let onShow = () => {};

// `show(ply)` is called for a move clicked.
export function attach(show) { onShow = show; }

// The headers of a loaded game, and what its record says about it.
function renderRecord() {
  const box = $("game-record");
  const record = state.record;
  box.hidden = !record;
  if (!record) return;
  const known = (text) => text && text !== "?" && text !== "-";
  const players = document.createElement("p");
  players.className = "players-line";
  players.textContent = `${record.white} – ${record.black}` + (known(record.result) && record.result !== "*" ? `, ${record.result}` : "");
  const where = document.createElement("p");
  where.className = "event-line";
  where.textContent = [record.event, record.site, record.date, known(record.round) ? t("moves.round", { round: record.round }) : ""]
    .filter(known).join(" · ");
  box.replaceChildren(players, where);
  if (record.comment) {
    const comment = document.createElement("p");
    comment.className = "comment";
    comment.textContent = record.comment;
    box.append(comment);
  }
}

export function renderMoves() {
  renderRecord();
  const list = $("move-list");
  list.replaceChildren();
  const startItem = document.createElement("li");
  startItem.className = "start";
  startItem.append(moveButton(t("moves.start"), 0));
  list.append(startItem);
  const blackFirst = state.start_side === "black";
  let item = null;
  state.moves.forEach((move, i) => {
    const ply = i + (blackFirst ? 1 : 0);
    if (ply % 2 === 0 || item === null) {
      item = document.createElement("li");
      const number = document.createElement("span");
      number.className = "number";
      number.textContent = `${Math.floor(ply / 2) + 1}.`;
      item.append(number);
      if (ply % 2 === 1) item.append(document.createElement("span"));
      list.append(item);
    }
    const button = moveButton(notation(move), i + 1);
    if (analysis.mark(i + 1)) {
      const mark = document.createElement("span");
      mark.className = `mark mark-${analysis.markName(i + 1)}`;
      mark.textContent = analysis.mark(i + 1);
      button.append(mark);
    }
    const figures = move.line && move.line.line;
    if (move.line && move.line.database) {
      const line = document.createElement("span");
      line.className = "line";
      line.textContent = t("moves.database");
      button.append(line);
    } else if (move.line && (figures || move.line.forced)) {
      const line = document.createElement("span");
      line.className = "line";
      line.textContent = figures ? t("moves.depth", { depth: figures.depth, report: reportText(move.line) }) : reportText(move.line);
      if (move.line.stopped) line.textContent = t("moves.stopped", { line: line.textContent });
      button.append(line);
      if (figures) button.title = figures.pv.map(notation).join(" ");
    }
    if (move.comment) {
      const comment = document.createElement("span");
      comment.className = "comment";
      comment.textContent = move.comment;
      button.append(comment);
    }
    item.append(button);
  });
  const current = list.querySelector("button.current");
  if (current) scrollListTo(list, current);
}

// Scrolls the move list's own box to the current move. Never the page: on a
// phone that would move the board out of sight at every move.
function scrollListTo(list, item) {
  const box = list.getBoundingClientRect(), shown = item.getBoundingClientRect();
  if (shown.top < box.top) list.scrollTop -= box.top - shown.top;
  else if (shown.bottom > box.bottom) list.scrollTop += shown.bottom - box.bottom;
}

function moveButton(text, ply) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = text;
  button.dataset.ply = ply;
  if (ply === state.ply) {
    button.classList.add("current");
    button.setAttribute("aria-current", "step");
  }
  button.addEventListener("click", () => onShow(ply));
  return button;
}
