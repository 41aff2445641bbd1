// The engine panel and the evaluation bar: the search of the position shown
// while there is one, else the figures last known there.

import { sayReason, t } from "./i18n.js";
import { $, notation, state } from "./page.js";

const DECISIVE = 4950;        // from here on a score is a won or lost game

export function evalText(line) {
  const white = line.white_eval;
  if (Math.abs(white) >= DECISIVE) {
    const plies = 5000 - Math.abs(white);
    const side = white > 0 ? "white" : "black";
    return plies > 0 ? t(`eval.wins_in.${side}`, { plies }) : t(`eval.wins.${side}`);
  }
  return menText(line.white_men);
}

// The server's figure in men ("-2.24", rounded once, as the saved PDN has it)
// with its sign as the page writes it.
export function menText(men) {
  if (men.startsWith("-")) return `−${men.slice(1)}`;
  return /^[0.]+$/.test(men) ? men : `+${men}`;
}

let barWhite = 0;  // the bar's evaluation, White's view, kept through forced moves

function groupDigits(n) { return n == null ? "" : Math.round(n).toLocaleString("en-US"); }

// What the panel shows: the search of the position shown, while there is
// one, or else the figures last known for that position.
function shownFigures() {
  const search = state.search;
  if (search && search.fen === state.position.fen) return { report: search.report, lines: search.lines };
  return { report: state.known, lines: [] };
}

// The evaluation of a report: its last finished iteration's, never the
// score of one cut short; a forced move weighs nothing (one shallow
// iteration at most), and is shown with the evaluation known before it
// (`before`, figures of an earlier search) when there is one.
export function reportText(report, before = null) {
  if (report && report.forced && before) report = { ...report, line: before };
  if (report && report.line) return report.forced ? t("engine.forced.after", { eval: evalText(report.line) }) : evalText(report.line);
  return report && report.forced ? t("engine.forced") : "–";
}

// The database's word on the position shown: "database: White wins in 13
// moves", "database: drawn".
export function databaseText(shown) {
  if (shown.result === "draw") return t("database.draw");
  if (shown.moves === null) return t("database.win_no_distance", { side: shown.winner });
  return t("database.win", { side: shown.winner, moves: shown.moves });
}

// The database's line of the panel, shown while the database holds the
// position shown: its value and the moves that keep it.
function renderDatabase() {
  const shown = state.database && state.database.shown;
  $("database-line").hidden = !shown;
  if (!shown) return null;
  const value = $("database-value");
  value.textContent = databaseText(shown);
  value.title = shown.plies === null ? "" : t("database.plies", { plies: shown.plies });
  $("database-best").textContent = shown.best.length === 0 ? ""
    : t("database.best", { count: shown.best.length, moves: shown.best.map(notation).join(", ") });
  // A tournament rule of the endings would draw the win before its end.
  const rule = $("database-rule");
  const drawRule = shown.draw_rule;
  rule.hidden = !drawRule;
  rule.textContent = drawRule
    ? t("database.draw_rule", { why: sayReason(drawRule) })
    : "";
  return shown;
}

// Whether the move into the position shown, the engine's last, was the database's.
function playedFromDatabase() {
  const last = state.ply > 0 ? state.moves[state.ply - 1] : null;
  return !!(last && last.line && last.line.database);
}

export function renderEngine() {
  const search = state.search;
  const rows = $("lines").tBodies[0];
  rows.replaceChildren();
  const running = { move: "engine.thinking", hint: "engine.hinting", analysis: "engine.analysing", draw: "engine.weighing" };
  let label = "";
  if (search) {
    if (search.state === "waiting") label = t("engine.waiting");
    else if (search.state === "running") label = t(running[search.kind]);
    else if (search.state === "yielded") label = t("engine.yielded");
    else label = t(`engine.${search.kind}.${search.state}`);
    if (search.report && search.report.forced && search.state !== "waiting") label = t("engine.forced.label", { label });
    if (search.kind === "move" && search.state === "done" && state.ply === state.moves.length && playedFromDatabase())
      label = t("engine.move.database");
  }
  const database = renderDatabase();
  $("search-state").textContent = label;
  $("line-note").textContent = search ? t(state.lines_from_table ? "engine.line_note.table" : "engine.line_note.moves") : "";
  const { report, lines } = shownFigures();
  const latest = report ? report.line : null;
  $("eval-text").textContent = reportText(report, state.known && state.known.line);
  // A forced move or hint weighs nothing: the bar keeps the evaluation it
  // showed, rather than falling back to even under a won game's banner.
  const known = state.known && state.known.line;
  const figures = report && report.forced ? known || latest : latest || known;
  if (figures) barWhite = figures.white_eval;
  else if (!(report && report.forced)) barWhite = 0;
  const white = barWhite;
  let share = Math.abs(white) >= DECISIVE ? (white > 0 ? 1 : 0) : 0.5 + 0.5 * Math.tanh(white / 600);
  // The database knows what the engine only weighs.
  if (database) share = database.winner === "white" ? 1 : database.winner === "black" ? 0 : 0.5;
  $("eval-fill").style.height = `${(share * 100).toFixed(1)}%`;
  $("eval-bar").title = database ? databaseText(database)
    : figures ? t("evalbar.now", { eval: evalText(figures) }) : t("evalbar.title");
  const shownLines = lines.length ? lines : latest && !report.earlier ? [latest] : [];
  for (const line of [...shownLines].reverse()) {
    const row = rows.insertRow();
    const unweighed = unweighedRow(report, line);
    if (unweighed) row.className = "unweighed";
    else if (line.kind !== "thinking") row.className = "final";
    const moves = line.pv.length ? line.pv : line.move ? [line.move] : [];
    const score = unweighed ? t(`engine.row.${unweighed}`) : evalText(line);
    const cells = [line.depth, score, groupDigits(line.nodes), groupDigits(line.nps), ""];
    cells.forEach((text, i) => {
      const cell = row.insertCell();
      cell.textContent = text;
      if (i === 4) {
        cell.className = "pv";
        cell.append(...variationParts(moves));
      }
    });
  }
}

// "forced" or "stopped" for a line whose score is no result: every line of
// a forced move, which weighs nothing, and the closing line of a stopped
// search with the iteration it cut short ([eval 0], as a rule); else "".
function unweighedRow(report, line) {
  if (!report) return "";
  if (report.forced) return "forced";
  if (!report.stopped) return "";
  if (line.kind === "interrupted") return "stopped";
  return line.kind === "thinking" && (!report.line || line.depth > report.line.depth) ? "stopped" : "";
}

// A variation's moves, each kept whole when the line wraps.
function variationParts(moves) {
  const parts = [];
  moves.forEach((move, i) => {
    if (i > 0) parts.push(" ");
    const span = document.createElement("span");
    span.className = "pv-move";
    span.textContent = notation(move);
    parts.push(span);
  });
  return parts;
}
