// The game panel's buttons and menus, the banner of a game's end and the
// status line under the board, as the state and the page's options set them.

import { pdnAddress } from "./api.js";
import { act } from "./game.js";
import { $, moveCount, notation, state, ui } from "./page.js";

// A time per move that the menu lacks (typed, or set through the API)
// joins it in its place among the others.
function showSeconds(seconds) {
  const menu = $("seconds");
  const value = String(seconds);
  if (![...menu.options].some((o) => o.value === value)) {
    const before = [...menu.options].find((o) => o.value === "other" || Number(o.value) > seconds);
    menu.add(new Option(`${value} s`, value), before);
  }
  menu.value = value;
}

// ---- The words of the level menus, kept here together for the page's string table.
export const LEVEL_WORDS = {
  label: "Level",
  title: "How strong the engine plays this side: 1 for a beginner, 8 the full engine",
  names: { 1: "1 (beginner)", 8: "8 (full)" },  // the others are their numbers alone
};

// Fills the level menus, 1 to 8, once.
export function fillLevels() {
  for (const label of document.querySelectorAll(".level-label")) label.textContent = LEVEL_WORDS.label;
  for (const id of ["white-level", "black-level"]) {
    const menu = $(id);
    menu.title = LEVEL_WORDS.title;
    for (let level = 1; level <= 8; level += 1) menu.add(new Option(LEVEL_WORDS.names[level] || String(level), String(level)));
  }
}

// The sides, their levels and the time per move as the menus give them.
export function players(seconds = Number($("seconds").value)) {
  return {
    white: $("white").value, black: $("black").value, seconds,
    white_level: Number($("white-level").value), black_level: Number($("black-level").value),
  };
}

// "other...": the person types the seconds; the server says when they are
// out of its range. A cancel leaves the time as it was.
export function askSeconds() {
  const typed = window.prompt("Seconds per move (0.05 to 600):", String(state.players.seconds));
  const seconds = typed === null ? NaN : Number(typed.trim().replace(",", "."));
  if (typed === null || typed.trim() === "" || !Number.isFinite(seconds)) {
    showSeconds(state.players.seconds);
    return;
  }
  act("players", players(seconds)).then((answer) => {
    if (answer && !answer.ok) showSeconds(state.players.seconds);
  });
}

export function renderControls() {
  $("engine-name").textContent = state.engine;
  $("white").value = state.players.white;
  $("black").value = state.players.black;
  for (const side of ["white", "black"]) {
    $(`${side}-level`).value = String(state.players[`${side}_level`]);
    $(`${side}-level`).disabled = state.players[side] !== "engine";
  }
  showSeconds(state.players.seconds);
  const searching = state.search && (state.search.state === "running" || state.search.state === "waiting");
  const at = state.ply, end = state.moves.length;
  $("undo").disabled = end === 0;
  $("redo").disabled = state.redo === 0;
  $("nav-first").disabled = $("nav-back").disabled = at === 0;
  $("nav-last").disabled = $("nav-forward").disabled = at === end;
  $("hint").disabled = searching || state.legal.length === 0;
  $("move-now").disabled = !searching && !state.held;
  $("move-now").textContent = state.held ? "Engine plays" : searching && state.search.kind === "move" ? "Move now" : "Stop";
  $("analyse").setAttribute("aria-pressed", String(state.analysis));
  $("flip").setAttribute("aria-pressed", String(ui.flipped));
  $("numbers").checked = ui.numbers;
  $("algebraic").checked = ui.algebraic;
  $("animate").checked = ui.animate;
  $("sound").checked = ui.sound;
  $("fen").value = state.position.fen;
  $("save-pdn").href = pdnAddress(state.id, ui.algebraic);
  const banner = $("banner");
  if (state.outcome && at === end && !ui.setup) {
    const result = state.outcome.result;
    const who = result === "1-0" ? "White wins" : result === "0-1" ? "Black wins" : "Draw";
    banner.textContent = `${who} (${result}): ${state.outcome.reason}`;
    banner.hidden = false;
  } else {
    banner.hidden = true;
  }
}

export function renderStatus() {
  const status = $("status");
  status.classList.toggle("error", !!ui.error);
  if (ui.error) {
    status.textContent = ui.error;
    return;
  }
  if (!state) return;
  if (ui.setup) {
    status.textContent = "Setting up a position.";
    return;
  }
  const side = state.position.side === "white" ? "White" : "Black";
  const search = state.search;
  let text = `${side} to move.`;
  if (ui.info) text = ui.info;
  else if (state.notice) text = state.notice;
  else if (state.outcome && state.ply === state.moves.length) text = "Game over: take moves back or start a new game.";
  else if (state.ply < state.moves.length) text = `${shownMoveText()}: ${side} to move. A move played here replaces the rest.`;
  else if (state.held) text = `${side} (engine) to move: press Engine plays, or choose the sides.`;
  else if (search && search.kind === "move" && search.state === "waiting") text = `${side} (engine) waits: another game is using the engine.`;
  else if (search && search.kind === "move" && search.state === "running") text = `${side} (engine) is thinking…`;
  else if (state.hint) text = `Hint: ${notation(state.hint)}.`;
  if (ui.entry.ask) text += " The capture can go more than one way there: pick its next landing square, ringed.";
  else if (ui.entry.picked.length > 1) text += " Go on: pick the next landing square.";
  status.textContent = text;
}

// Where the position shown stands, counted in moves (a move is White's
// and Black's turn), as the list numbers them.
function shownMoveText() {
  const offset = state.start_side === "black" ? 1 : 0;
  const total = moveCount(state.moves.length, offset);
  if (state.ply === 0) return `At the start of a game of ${total} move${total === 1 ? "" : "s"}`;
  const ply = state.ply - 1 + offset;  // of the move just played, White's first being 0
  const number = Math.floor(ply / 2) + 1;
  return `After ${number}.${ply % 2 ? ".." : ""} ${notation(state.moves[state.ply - 1])} (move ${number} of ${total})`;
}
