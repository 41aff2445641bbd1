// The game panel's buttons and menus, the banner of a game's end and the
// status line under the board, as the state and the page's options set them.

import { pdnAddress } from "./api.js";
import { act } from "./game.js";
import { message, say, t } from "./i18n.js";
import { $, moveCount, notation, savePrefs, state, ui } from "./page.js";

// A time per move that the menu lacks (typed, or set through the API)
// joins it in its place among the others.
function showSeconds(seconds) {
  const menu = $("seconds");
  const value = String(seconds);
  if (![...menu.options].some((o) => o.value === value)) {
    const before = [...menu.options].find((o) => o.value === "other" || Number(o.value) > seconds);
    menu.add(new Option(t("players.seconds.option", { seconds: value }), value), before);
  }
  menu.value = value;
}

// The level menus, 1 to 8, in the page's language: filled once, named again
// after a change of language.
export function fillLevels() {
  for (const id of ["white-level", "black-level"]) {
    const menu = $(id);
    if (menu.options.length === 0)
      for (let level = 1; level <= 8; level += 1) menu.add(new Option(String(level), String(level)));
    menu.options[0].textContent = t("players.level.lowest");
    menu.options[7].textContent = t("players.level.full");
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
  const typed = window.prompt(t("players.seconds.ask"), String(state.players.seconds));
  const seconds = typed === null ? NaN : Number(typed.trim().replace(",", "."));
  if (typed === null || typed.trim() === "" || !Number.isFinite(seconds)) {
    showSeconds(state.players.seconds);
    return;
  }
  act("players", players(seconds)).then((answer) => {
    if (answer && !answer.ok) return showSeconds(state.players.seconds);
    ui.players = { ...ui.players, seconds };
    savePrefs();
  });
}

// The menus' figures in the page's language: "5 s", "3 min + 2 s".
export function translateMenus() {
  fillLevels();
  for (const option of $("seconds").options)
    if (option.value !== "other") option.textContent = t("players.seconds.option", { seconds: option.value });
  for (const option of $("clock-control").options) {
    const [minutes, increment] = option.value.split("+");
    if (increment !== undefined) option.textContent = t("clock.option", { minutes, increment });
  }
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
  // Offered only when the server has a database.
  $("database-moves-option").hidden = !state.database;
  $("database-moves").checked = !!(state.database && state.database.moves_on);
  const searching = state.search && (state.search.state === "running" || state.search.state === "waiting");
  const at = state.ply, end = state.moves.length;
  // A game lost on time stays lost (the server refuses to reopen it); one
  // that is over has nobody left to resign or to offer a draw.
  $("undo").disabled = end === 0 || state.lost_on_time;
  $("redo").disabled = state.redo === 0 || state.lost_on_time;
  $("resign").disabled = $("offer-draw").disabled = !!state.outcome;
  $("nav-first").disabled = $("nav-back").disabled = at === 0;
  $("nav-last").disabled = $("nav-forward").disabled = at === end;
  $("hint").disabled = searching || state.legal.length === 0;
  $("move-now").disabled = !searching && !state.held;
  $("move-now").textContent = t(state.held ? "game.engine_plays"
    : searching && state.search.kind === "move" ? "game.move_now" : "game.stop");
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
    const who = result === "1-0" ? "banner.white_wins" : result === "0-1" ? "banner.black_wins" : "banner.draw";
    banner.textContent = t(who, { result, reason: say(state.outcome, "reason") });
    banner.hidden = false;
  } else {
    banner.hidden = true;
  }
}

export function renderStatus() {
  const status = $("status");
  status.classList.toggle("error", !!ui.error);
  if (ui.error) {
    status.textContent = message(ui.error);
    return;
  }
  if (!state) {
    status.textContent = t("status.no_game");
    return;
  }
  if (ui.setup) {
    status.textContent = t("status.setup");
    return;
  }
  // A game the server failed to write to its file is said until it is written.
  if (state.save_error_kind) {
    status.classList.add("error");
    status.textContent = say(state, "save_error");
    return;
  }
  const side = state.position.side;
  const search = state.search;
  let text = t("status.to_move", { side });
  if (ui.info) text = message(ui.info);
  else if (state.notice) text = say(state, "notice");
  else if (state.outcome && state.ply === state.moves.length) text = t("status.over");
  else if (state.ply < state.moves.length) text = t("status.earlier", { where: shownMoveText(), side });
  else if (state.held) text = t("status.held", { side });
  else if (search && search.kind === "move" && search.state === "waiting") text = t("status.waiting", { side });
  else if (search && search.kind === "move" && search.state === "running") text = t("status.thinking", { side });
  else if (state.hint) text = t("status.hint", { move: notation(state.hint) });
  if (ui.entry.ask) text += ` ${t("status.ask_route")}`;
  else if (ui.entry.picked.length > 1) text += ` ${t("status.go_on")}`;
  status.textContent = text;
}

// Where the position shown stands, counted in moves (a move is White's
// and Black's turn), as the list numbers them.
function shownMoveText() {
  const offset = state.start_side === "black" ? 1 : 0;
  const total = moveCount(state.moves.length, offset);
  if (state.ply === 0) return t("status.at_start", { total });
  const ply = state.ply - 1 + offset;  // of the move just played, White's first being 0
  const number = Math.floor(ply / 2) + 1;
  const move = `${number}.${ply % 2 ? ".." : ""} ${notation(state.moves[state.ply - 1])}`;
  return t("status.after", { move, number, total });
}
