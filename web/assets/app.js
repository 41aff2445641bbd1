// The page: draws the state the server sends and turns clicks and keys into
// the game's actions. Each part lives in its own module: api.js the server's
// API, game.js the game and its socket, picker.js the move being entered,
// board.js the board, the panels and dialogs their own; this wires them.

import * as analysis from "./analysis.js";
import * as boards from "./board.js";
import * as clock from "./clock.js";
import { confirmReplace, confirmReplaceRest, showKeys, translateDialogs, wireDialogs } from "./dialogs.js";
import { translateStoredGames, wireStoredGames } from "./my-games.js";
import { renderEngine } from "./engine-panel.js";
import { act, start } from "./game.js";
import { askSeconds, fillLevels, players, renderControls, renderStatus, translateMenus } from "./game-panel.js";
import { setLanguage, setSquareNotation, t, translatePage } from "./i18n.js";
import * as moveList from "./move-list.js";
import * as moveScores from "./move-scores.js";
import * as puzzles from "./puzzles.js";
import { $, notation, savePrefs, setConnection, setDrawing, state, ui } from "./page.js";
import { marks, NO_ENTRY, pick } from "./picker.js";
import { moveSound } from "./sound.js";
import { placePiece, wireSetup } from "./setup.js";

let board = null;

// ---- Entering a move ----------------------------------------------------

// A square picked on the board (0: the entry dropped).
function onPick(square) {
  if (ui.setup) return placePiece(square);
  if (!state || ui.refused || (!puzzles.current() && moveScores.preview())) return;
  const { entry, move, refusal } = pick(puzzles.current() ? puzzles.pickerState() : state, ui.entry, square);
  ui.entry = entry;
  if (move) return playMove(move);
  if (entry.picked.length > 0) ui.error = null;  // the piece that may move: the reproach is answered
  if (refusal) ui.error = { key: `refusal.${refusal}` };
  render();
}

function playMove(move) {
  ui.entry = NO_ENTRY;
  if (puzzles.current()) return act("puzzle-move", { squares: move.path });
  if (!confirmReplaceRest()) return render();
  act("move", { squares: move.path });
}

// ---- Drawing ------------------------------------------------------------

function render() {
  if (!state) return renderNoGame();
  for (const control of idle) control.disabled = false;
  idle.clear();
  // First, so that the board's arrow and the move list's marks are this
  // state's analysis, not the one before.
  analysis.render(state);
  renderBoard();
  renderControls();
  renderEngine();
  moveScores.renderScores();
  puzzles.renderPuzzle();
  moveList.renderMoves();
  if (ui.refused) disableActions();
  renderStatus();
}

// What only changes this page's view stays; every control that would send
// the game an action is disabled, as the server refuses them all.
const VIEW_ONLY = new Set(["flip", "numbers", "algebraic", "animate", "sound", "language", "copy-fen", "fen", "keys-button"]);
function disableActions() {
  for (const control of document.querySelectorAll("button, select, input, textarea"))
    if (!VIEW_ONLY.has(control.id) && !control.closest("dialog")) control.disabled = true;
}

// While the page has no game (the server not reached yet, or refusing for
// now) it offers no action on one; "My games" needs none. What it disables
// so is enabled again with the first game.
const idle = new Set();
function renderNoGame() {
  for (const control of document.querySelectorAll("button, select, input, textarea")) {
    if (VIEW_ONLY.has(control.id) || control.id === "my-games" || control.closest("dialog") || control.disabled) continue;
    control.disabled = true;
    idle.add(control);
  }
  $("banner").hidden = true;
  renderStatus();
}

function renderBoard() {
  if (!state) return;
  // A move of "All moves" previewed: the position after it, the game's own
  // marks aside.
  const puzzle = ui.setup ? null : puzzles.current();
  if (puzzle) {
    // The puzzle's position; its hint marks the piece to move.
    const entering = marks(puzzles.pickerState(), ui.entry);
    if (!entering.selected && puzzle.hint) entering.selected = puzzle.hint;
    board.render({ squares: puzzle.position.squares, flipped: ui.flipped, numbers: ui.numbers, last: puzzle.last,
      hint: null, ...entering }, null);
    $("eval-bar").classList.toggle("flipped", ui.flipped);
    return;
  }
  const previewed = ui.setup ? null : moveScores.preview();
  const entering = ui.setup || previewed ? marks(state, NO_ENTRY) : marks(state, ui.entry);
  const view = {
    squares: ui.setup || (previewed ? previewed.after.squares : state.position.squares),
    flipped: ui.flipped,
    numbers: ui.numbers,
    last: ui.setup ? null : previewed ? previewed.move : state.last,
    hint: ui.setup || previewed ? null : state.hint || analysis.better(state.ply),
    ...entering,
  };
  board.render(view, ui.animate && !reducedMotion() ? ui.moved : null);
  ui.moved = null;
  $("eval-bar").classList.toggle("flipped", ui.flipped);
}

// The page in `name`'s words: its fixed text, then everything drawn.
function showLanguage(name) {
  ui.language = name;
  setLanguage(name);
  $("language").value = name;
  translatePage(document);
  translateMenus();
  translateDialogs();
  translateStoredGames();
  $("copy-fen").textContent = t("tools.copy_fen");
  setConnection(ui.connection);
  render();
}

function reducedMotion() { return window.matchMedia("(prefers-reduced-motion: reduce)").matches; }

// ---- Wiring -------------------------------------------------------------

function step(delta) {
  if (!state) return;
  const ply = Math.max(0, Math.min(state.moves.length, state.ply + delta));
  if (ply !== state.ply) act("show", { ply });
}

function wire() {
  $("new-game").addEventListener("click", () => { if (confirmReplace("confirm.new_game")) act("new", clock.control()); });
  $("language").addEventListener("change", (e) => {
    ui.languagePicked = true;
    showLanguage(e.target.value);
    savePrefs();
  });
  $("resign").addEventListener("click", () => act("resign"));
  $("offer-draw").addEventListener("click", () => act("draw"));
  $("undo").addEventListener("click", () => act("undo"));
  $("redo").addEventListener("click", () => act("redo"));
  $("flip").addEventListener("click", () => { ui.flipped = !ui.flipped; savePrefs(); render(); });
  $("numbers").addEventListener("change", (e) => { ui.numbers = e.target.checked; savePrefs(); render(); });
  $("algebraic").addEventListener("change", (e) => {
    ui.algebraic = e.target.checked;
    setSquareNotation(ui.algebraic);
    savePrefs();
    render();
  });
  $("animate").addEventListener("change", (e) => { ui.animate = e.target.checked; savePrefs(); });
  $("sound").addEventListener("change", (e) => {
    ui.sound = e.target.checked;
    savePrefs();
    if (ui.sound) moveSound(false);  // heard once now, and allowed from this click on
  });
  // The sides and the time are kept by the browser for the next new game.
  const keepPlayers = (chosen) => {
    ui.players = { white: chosen.white, black: chosen.black, seconds: chosen.seconds };
    savePrefs();
    return chosen;
  };
  for (const id of ["white", "black"]) $(id).addEventListener("change", () => act("players", keepPlayers(players())));
  fillLevels();
  for (const side of ["white", "black"]) {
    $(`${side}-level`).addEventListener("change", (e) => {
      ui.levels[side] = Number(e.target.value);
      savePrefs();
      act("players", players());
    });
  }
  $("seconds").addEventListener("change", () => ($("seconds").value === "other" ? askSeconds() : act("players", keepPlayers(players()))));
  if ([...$("clock-control").options].some((option) => option.value === ui.clock)) $("clock-control").value = ui.clock;
  $("clock-control").addEventListener("change", (e) => { ui.clock = e.target.value; savePrefs(); });
  $("database-moves").addEventListener("change", (e) => {
    ui.databaseMoves = e.target.checked;
    savePrefs();
    act("database-moves", { on: ui.databaseMoves });
  });
  $("hint").addEventListener("click", () => act("hint"));
  $("move-now").addEventListener("click", () => act(state.held ? "resume" : "stop"));
  $("analyse").addEventListener("click", () => act("analysis", { on: !state.analysis }));
  $("nav-first").addEventListener("click", () => step(-Infinity));
  $("nav-back").addEventListener("click", () => step(-1));
  $("nav-forward").addEventListener("click", () => step(1));
  $("nav-last").addEventListener("click", () => step(Infinity));
  $("move-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const puzzle = puzzles.current();
    if (!puzzle && !confirmReplaceRest()) return;
    const answer = await act(puzzle ? "puzzle-move" : "move", { text: $("move-text").value });
    if (answer && answer.ok) $("move-text").value = "";
  });
  $("copy-fen").addEventListener("click", async () => {
    const fen = $("fen").value;
    try {
      await navigator.clipboard.writeText(fen);
      $("copy-fen").textContent = t("tools.copied");
    } catch (error) {
      $("fen").select();
      $("copy-fen").textContent = t("tools.press_copy");
    }
    setTimeout(() => { $("copy-fen").textContent = t("tools.copy_fen"); }, 1500);
  });
  wireSetup();
  wireDialogs();
  wireStoredGames();

  document.addEventListener("keydown", (event) => {
    const target = event.target;
    if (target.closest && target.closest("input, textarea, select, dialog")) return;
    if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
    const moves = { ArrowLeft: -1, ArrowRight: 1, Home: -Infinity, End: Infinity };
    if (event.key in moves) {
      event.preventDefault();
      step(moves[event.key]);
      return;
    }
    // A key that stands for a button does what the button does, and only
    // when the button can.
    const buttons = { f: "flip", h: "hint", n: "new-game", u: "undo", " ": "move-now" };
    // By the key's place too, so that the Russian layout (а for f) does the same.
    const letter = /^Key[A-Z]$/.test(event.code || "") ? event.code.slice(3).toLowerCase() : event.key.toLowerCase();
    let button = buttons[event.key.toLowerCase()] || buttons[letter];
    if (button === "hint" && puzzles.current()) button = "puzzle-hint";  // the puzzle's, on its board
    // Space on a focused button or link presses that one.
    if (event.key === " " && target.closest && target.closest("button, a")) return;
    if (button && !ui.setup && !$(button).disabled) {
      event.preventDefault();
      $(button).click();
    } else if (event.key === "?") {
      event.preventDefault();
      showKeys();
    }
  });
}

setDrawing(render, renderBoard, renderStatus);
board = boards.create($("board"), onPick);
showLanguage(ui.language);
wire();
moveList.attach((ply) => act("show", { ply }));
clock.start(() => { if (state) act("clock"); });
analysis.attach({ act, notation });
moveScores.attach(act, render);
puzzles.attach(act);
start();
