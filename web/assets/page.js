// What the page holds, shared by its modules: the game's state as the server
// last sent it, the person's options (kept by the browser) and what is under
// way on the page. Every rule (legal moves, notation, game end, FEN, PDN) is
// the server's; the page only keeps what it was sent.

import { chooseLanguage, message, setLanguage, setSquareNotation, t } from "./i18n.js";
import { NO_ENTRY } from "./picker.js";

export const $ = (id) => document.getElementById(id);

const PREFS_KEY = "tavrin-prefs";
const prefs = JSON.parse(localStorage.getItem(PREFS_KEY) || "{}");
function knownLevel(level) { return Number.isInteger(level) && level >= 1 && level <= 8 ? level : 8; }
// The sides and the time per move last chosen, for a new game; what the
// server refuses of them is left to its defaults.
function knownPlayers(kept) {
  const players = {};
  for (const side of ["white", "black"])
    if (kept?.[side] === "human" || kept?.[side] === "engine") players[side] = kept[side];
  if (Number.isFinite(kept?.seconds) && kept.seconds > 0) players.seconds = kept.seconds;
  return players;
}

export const ui = {
  flipped: !!prefs.flipped,
  numbers: !!prefs.numbers,
  algebraic: prefs.algebraic !== false,
  animate: prefs.animate !== false,
  sound: !!prefs.sound,
  // Picked on the page, or else the browser's; only a pick is kept.
  language: chooseLanguage(prefs.language, navigator.languages || [navigator.language]),
  languagePicked: !!prefs.language,
  levels: { white: knownLevel(prefs.levels?.white), black: knownLevel(prefs.levels?.black) },  // 1 to 8
  players: knownPlayers(prefs.players),  // {white, black, seconds}, as far as chosen
  clock: typeof prefs.clock === "string" ? prefs.clock : "0",  // the menu's value for a new game
  // The engine plays the database's moves: null until chosen, for the
  // server's default (on when it has a database).
  databaseMoves: typeof prefs.databaseMoves === "boolean" ? prefs.databaseMoves : null,
  moved: null,          // the move just made, to be shown moving once
  entry: NO_ENTRY,      // the move being entered on the board (picker.js)
  setup: null,          // the board being set up, 32 letters, or null
  // Messages kept as {key, params} of the page's tables or a reason of the
  // server's ({kind, text, params}), so that a change of language says them anew.
  error: null,
  info: null,           // what happened to the game meanwhile (a new one after a restart)
  connection: null,     // the state of the socket, in the header
  refused: false,       // the server sent this tab's socket away: it offers no action
};
setLanguage(ui.language);
setSquareNotation(ui.algebraic);

export function savePrefs() {
  localStorage.setItem(PREFS_KEY, JSON.stringify({
    flipped: ui.flipped, numbers: ui.numbers, algebraic: ui.algebraic, animate: ui.animate, sound: ui.sound,
    language: ui.languagePicked ? ui.language : undefined, levels: ui.levels, players: ui.players, clock: ui.clock,
    databaseMoves: ui.databaseMoves ?? undefined }));
}

// The game's state; null until the server has sent one.
export let state = null;
export function setState(next) { state = next; }

export function notation(move) { return ui.algebraic ? move.algebraic : move.numeric; }

// Moves, not plies: White's and Black's turn count as one.
export function moveCount(plies, offset = 0) { return Math.ceil((plies + offset) / 2); }

// The drawing of the whole page, of the board alone and of the status line
// alone, set by app.js.
const drawing = { all: () => {}, board: () => {}, status: () => {} };
export function setDrawing(all, board, status) { Object.assign(drawing, { all, board, status }); }
export function render() { drawing.all(); }
export function renderBoard() { drawing.board(); }
export function renderStatus() { drawing.status(); }

export function showError(reason) {
  ui.error = reason || null;
  renderStatus();
}

// The kind of the error shown, "" for none or one of the page's own.
export function errorKind() { return ui.error && ui.error.kind ? ui.error.kind : ""; }

export function setConnection(shown) {
  ui.connection = shown || null;
  // A reason the page is waiting out says that it tries again.
  const retrying = ui.connection && ui.connection.retrying ? ` ${t("connection.retrying")}` : "";
  $("connection").textContent = message(ui.connection) + retrying;
}
