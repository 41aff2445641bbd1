// The engine panel and the evaluation bar: the search of the position shown
// while there is one, else the figures last known there.

import { t } from "./i18n.js";
import { $, notation, state } from "./page.js";

const MAN_POINTS = 200;       // the engine's evaluation counts a man 200 points
const DECISIVE = 4950;        // from here on a score is a won or lost game

export function evalText(line) {
  const white = line.white_eval;
  if (Math.abs(white) >= DECISIVE) {
    const plies = 5000 - Math.abs(white);
    const side = white > 0 ? "white" : "black";
    return plies > 0 ? t(`eval.wins_in.${side}`, { plies }) : t(`eval.wins.${side}`);
  }
  const men = white / MAN_POINTS;
  return (men > 0 ? "+" : men < 0 ? "−" : "") + Math.abs(men).toFixed(2);
}

function groupDigits(n) { return n == null ? "" : Math.round(n).toLocaleString("en-US"); }

// What the panel shows: the search of the position shown, while there is
// one, or else the figures last known for that position.
function shownFigures() {
  const search = state.search;
  if (search && search.fen === state.position.fen) return { report: search.report, lines: search.lines };
  return { report: state.known, lines: [] };
}

// The evaluation of a report: its last finished iteration's, never the
// score of one cut short; a forced move weighs nothing.
export function reportText(report) {
  if (report && report.line) return report.forced ? t("engine.forced.after", { eval: evalText(report.line) }) : evalText(report.line);
  return report && report.forced ? t("engine.forced") : "–";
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
  }
  $("search-state").textContent = label;
  const { report, lines } = shownFigures();
  const latest = report ? report.line : null;
  $("eval-text").textContent = reportText(report);
  const white = latest ? latest.white_eval : 0;
  const share = Math.abs(white) >= DECISIVE ? (white > 0 ? 1 : 0) : 0.5 + 0.5 * Math.tanh(white / 600);
  $("eval-fill").style.height = `${(share * 100).toFixed(1)}%`;
  $("eval-bar").title = latest ? t("evalbar.now", { eval: evalText(latest) }) : t("evalbar.title");
  const shownLines = lines.length ? lines : latest ? [latest] : [];
  for (const line of [...shownLines].reverse()) {
    const row = rows.insertRow();
    if (line.kind !== "thinking") row.className = "final";
    const moves = line.pv.length ? line.pv : line.move ? [line.move] : [];
    const cells = [line.depth, evalText(line), groupDigits(line.nodes), groupDigits(line.nps), ""];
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
