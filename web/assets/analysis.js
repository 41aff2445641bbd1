// The analysis of the whole game on the page: "Analyse game" and its
// progress, the evaluation graph under the board, the marks of the move list
// and, on a marked move, the better move and its line. The server analyses;
// this only draws what the state says and asks for moves to be shown.

import { say, t } from "./i18n.js";
import { menText } from "./engine-panel.js";

const $ = (id) => document.getElementById(id);
const SVG = "http://www.w3.org/2000/svg";
const MAN_POINTS = 200;
const DECISIVE = 4950;
const CLAMP_MEN = 5;             // the graph shows up to five men either way
const WIDTH = 600, HEIGHT = 120, PAD = 6;
const MARKS = { 6: { glyph: "?!", name: "dubious" }, 2: { glyph: "?", name: "mistake" }, 4: { glyph: "??", name: "blunder" } };
let hooks = null;                // from app.js: act(action, body), notation(move)
let state = null;

function annotation() { return state && state.annotation; }

function assessed(ply) {
  const found = annotation();
  return found && ply >= 1 && ply <= found.moves.length ? found.moves[ply - 1] : null;
}

// "?!", "?", "??" or "" for the move that made position `ply`.
export function mark(ply) {
  const move = assessed(ply);
  return move && MARKS[move.nag] ? MARKS[move.nag].glyph : "";
}

// "dubious", "mistake" or "blunder" (the class of its colour), or "".
export function markName(ply) {
  const move = assessed(ply);
  return move && MARKS[move.nag] ? MARKS[move.nag].name : "";
}

// The engine's move instead of a marked one, drawn as an arrow on the board.
export function better(ply) {
  const move = assessed(ply);
  return move && MARKS[move.nag] && move.better.length ? move.better[0] : null;
}

function markWords(ply) { return markName(ply) ? t(`mark.${markName(ply)}`) : ""; }

// A move's evaluation: the server's figure in men, as the saved PDN has it.
function moveEval(move) {
  // The endgame database's draw is exact, not a level score.
  if (move.egdb && move.eval === 0) return t("database.draw");
  if (Math.abs(move.eval) >= DECISIVE) return t(move.eval > 0 ? "eval.wins.white" : "eval.wins.black");
  return menText(move.men);
}

// ---- The graph ----------------------------------------------------------

function plies() { return annotation() ? annotation().plies : 0; }
function xOf(ply) { return PAD + (WIDTH - 2 * PAD) * (plies() ? ply / plies() : 0); }
function yOf(points) {
  const men = Math.max(-CLAMP_MEN, Math.min(CLAMP_MEN, points / MAN_POINTS));
  return HEIGHT / 2 - (men / CLAMP_MEN) * (HEIGHT / 2 - PAD);
}

function element(name, attributes) {
  const made = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  return made;
}

function drawGraph() {
  const graph = $("eval-graph");
  const found = annotation();
  const empty = !found || found.moves.length === 0;
  graph.toggleAttribute("hidden", empty);  // an SVG element has no hidden property
  graph.replaceChildren();
  if (empty) return;
  graph.setAttribute("viewBox", `0 0 ${WIDTH} ${HEIGHT}`);
  graph.append(element("rect", { x: 0, y: 0, width: WIDTH, height: HEIGHT / 2, class: "graph-white" }));
  graph.append(element("rect", { x: 0, y: HEIGHT / 2, width: WIDTH, height: HEIGHT / 2, class: "graph-black" }));
  graph.append(element("line", { x1: 0, x2: WIDTH, y1: HEIGHT / 2, y2: HEIGHT / 2, class: "graph-zero" }));
  // A move without an evaluation (a PDN that gives none) breaks the line.
  let run = [];
  const lines = [run];
  found.moves.forEach((move, i) => {
    if (move.eval === null) lines.push(run = []);
    else run.push(`${xOf(i + 1).toFixed(1)},${yOf(move.eval).toFixed(1)}`);
  });
  for (const points of lines)
    if (points.length) graph.append(element("polyline", { points: points.join(" "), class: "graph-line" }));
  if (state.ply <= plies())
    graph.append(element("line", { x1: xOf(state.ply), x2: xOf(state.ply), y1: 0, y2: HEIGHT, class: "graph-cursor" }));
  found.moves.forEach((move, i) => {
    if (move.eval === null) return;
    const ply = i + 1;
    const name = markName(ply);
    const point = element("circle", {
      cx: xOf(ply).toFixed(1), cy: yOf(move.eval).toFixed(1), r: name ? 5 : 2.5,
      class: `graph-point${name ? ` mark-${name}` : ""}${ply === state.ply ? " current" : ""}`,
      "data-ply": ply,
    });
    const title = element("title", {});
    title.textContent = `${moveName(ply)}${mark(ply)}: ${moveEval(move)}`;
    point.append(title);
    graph.append(point);
  });
  // A marked move's stretch of the line is drawn in its mark's colour.
  found.moves.forEach((move, i) => {
    const name = markName(i + 1);
    const from = i > 0 ? found.moves[i - 1].eval : evalKept(move, i);
    if (!name || move.eval === null || from === null) return;
    graph.insertBefore(element("line", {
      x1: xOf(i).toFixed(1), y1: yOf(from).toFixed(1),
      x2: xOf(i + 1).toFixed(1), y2: yOf(move.eval).toFixed(1), class: `graph-segment mark-${name}`,
    }), graph.querySelector(".graph-point"));
  });
  graph.setAttribute("aria-label", t("annotate.graph", { men: CLAMP_MEN, ply: state.ply, plies: plies() }));
}

// What the engine's move would have kept where move `i` was played, from
// White's side: its evaluation and its loss, when the analysis gives one.
function evalKept(move, i) {
  if (move.eval === null || move.loss === undefined) return null;
  const whiteMoved = (i % 2 === 0) === (state.start_side === "white");
  return move.eval + (whiteMoved ? move.loss : -move.loss);
}

function moveName(ply) {
  const move = state.moves[ply - 1];
  if (!move) return "";
  const index = ply - 1 + (state.start_side === "black" ? 1 : 0);
  return `${Math.floor(index / 2) + 1}${index % 2 ? "…" : "."} ${hooks.notation(move)}`;
}

function show(ply) {
  const target = Math.max(0, Math.min(plies(), state.moves.length, ply));
  if (target !== state.ply) hooks.act("show", { ply: target });
}

// The marked move before or after the one shown.
function nextMark(direction) {
  const found = annotation();
  for (let ply = state.ply + direction; ply >= 1 && ply <= found.moves.length; ply += direction)
    if (mark(ply)) return ply;
  return state.ply;
}

function onGraphClick(event) {
  if (!annotation()) return;
  const ply = event.target.dataset && event.target.dataset.ply;
  if (ply) return show(Number(ply));
  const box = event.currentTarget.getBoundingClientRect();
  const x = ((event.clientX - box.left) / box.width) * WIDTH;
  show(Math.round(((x - PAD) / (WIDTH - 2 * PAD)) * plies()));
}

function onGraphKey(event) {
  if (!annotation() || event.altKey || event.ctrlKey || event.metaKey) return;
  const steps = {
    ArrowLeft: () => state.ply - 1, ArrowRight: () => state.ply + 1,
    ArrowUp: () => nextMark(-1), ArrowDown: () => nextMark(1),
    Home: () => 0, End: () => plies(),
  };
  if (!(event.key in steps)) return;
  event.preventDefault();
  event.stopPropagation();  // the page's own keys would step again
  show(steps[event.key]());
}

// ---- Controls, progress, the better line and the summary ---------------

function renderControls() {
  const found = annotation();
  const running = !!found && found.state === "running";
  $("annotate-game").textContent = t(running ? "annotate.stop" : "annotate.start");
  $("annotate-game").disabled = !running && state.moves.length === 0;
  $("annotate-depth").disabled = running;
  const bar = $("annotate-bar");
  bar.hidden = !running;
  let text = "";
  if (found) {
    bar.max = found.total;
    bar.value = found.done;
    const counted = { done: found.done, total: found.total, depth: found.depth };
    if (running) {
      text = t("annotate.running", counted);
      // Said as it is: the engine may be busy with other games' moves.
      if (found.waiting) text += ` ${t(found.gave_way > 0 ? "annotate.gave_way" : "annotate.waiting")}`;
    }
    else if (found.state === "done") text = t("annotate.done", counted);
    else if (found.state === "loaded") text = found.annotator ? t("annotate.loaded_by", { annotator: found.annotator }) : t("annotate.loaded");
    else if (found.state === "failed") text = t("annotate.failed", { error: say(found, "error") });
    else text = t("annotate.stopped", counted);
  }
  $("annotate-progress").textContent = text;
  const save = $("save-annotated");
  save.hidden = !found || found.moves.length === 0;
  save.href = `/api/sessions/${state.id}/pdn?annotated=1&notation=${$("algebraic").checked ? "algebraic" : "numeric"}`;
}

function renderBetter() {
  const move = assessed(state.ply);
  const found = annotation();
  const line = $("annotate-better");
  if (move && MARKS[move.nag]) {
    const instead = move.better.map(hooks.notation).join(" ");
    const parts = { move: `${moveName(state.ply)}${mark(state.ply)}`, mark: markWords(state.ply), eval: moveEval(move), instead };
    line.textContent = t(instead ? "annotate.better" : "annotate.marked", parts);
  } else if (move && move.eval !== null) {
    line.textContent = `${moveName(state.ply)}: ${moveEval(move)}`;
  } else {
    line.textContent = "";
  }
  $("annotate-summary").textContent = summaryText(found);
}

// The board's own summary said in the page's words from its parts; one read
// from a PDN is the record's text.
function summaryText(found) {
  if (!found || !found.summary) return "";
  const parts = found.summary_parts;
  if (!parts) return found.summary[$("algebraic").checked ? "algebraic" : "numeric"] || "";
  const sides = ["white", "black"].map((side) => {
    const counts = parts[side];
    return counts.moves ? t("summary.side", { side, ...counts }) : t("summary.none", { side });
  });
  const sentences = [`${t("summary.opening")} ${sides.join(", ")}.`];
  for (const side of ["white", "black"])
    if (parts[side].lost_balance !== null) sentences.push(t("summary.lost", { side, move: moveName(parts[side].lost_balance + 1) }));
  if (parts.ends_before !== null) sentences.push(t("summary.ends", { move: moveName(parts.ends_before + 1) }));
  return sentences.join(" ");
}

// ---- The mistakes at a glance ---------------------------------------------

const COUNT_OF_MARK = { dubious: "dubious", mistake: "mistakes", blunder: "blunders" };

// A side's marks, average loss and critical moments: the server's figures
// for the board's own analysis; for one read from a PDN, the marks it carries.
function sideFigures(found, side) {
  const parts = found.summary_parts && found.summary_parts[side];
  if (parts) {
    return { ...parts, average: parts.moves ? parts.average : null,
             critical: (found.critical && found.critical[side]) || [] };
  }
  const figures = { dubious: 0, mistakes: 0, blunders: 0, average: null, critical: [] };
  const first = state.start_side === side ? 0 : 1;
  found.moves.forEach((move, i) => {
    const name = markName(i + 1);
    if (i % 2 !== first || !name) return;
    figures[COUNT_OF_MARK[name]] += 1;
    figures.critical.push({ ply: i, nag: move.nag, turn: null });
  });
  return figures;
}

function renderMistakes() {
  const found = annotation();
  const shown = !!found && found.moves.length > 0;
  $("mistakes").hidden = !shown;
  if (!shown) return;
  const rows = $("mistakes-table").tBodies[0];
  rows.replaceChildren();
  const moments = [];
  for (const side of ["white", "black"]) {
    const figures = sideFigures(found, side);
    const row = rows.insertRow();
    const head = document.createElement("th");
    head.scope = "row";
    head.textContent = t(`side.${side}.cap`);
    row.append(head);
    for (const count of [figures.dubious, figures.mistakes, figures.blunders]) row.insertCell().textContent = count;
    row.insertCell().textContent = figures.average !== null ? t("mistakes.men", { average: figures.average }) : "–";
    moments.push(...figures.critical);
  }
  moments.sort((a, b) => a.ply - b.ply);
  const list = $("critical-list");
  list.replaceChildren();
  if (!moments.length) list.textContent = t("mistakes.none");
  for (const moment of moments) {
    const ply = moment.ply + 1;  // the position the move made, with its mark
    const button = document.createElement("button");
    button.type = "button";
    button.className = `critical-move${markName(ply) ? ` mark-${markName(ply)}` : ""}`;
    button.dataset.ply = ply;
    button.textContent = `${moveName(ply)}${mark(ply)}${moment.turn ? ` (${t(`mistakes.turn.${moment.turn}`)})` : ""}`;
    button.title = t("mistakes.show", { move: moveName(ply) });
    if (ply === state.ply) button.setAttribute("aria-current", "true");
    button.addEventListener("click", () => show(ply));
    list.append(button, " ");
  }
}

export function render(next) {
  state = next;
  renderControls();
  drawGraph();
  renderBetter();
  renderMistakes();
}

export function attach(given) {
  hooks = given;
  $("annotate-game").addEventListener("click", () => {
    const found = annotation();
    if (found && found.state === "running") hooks.act("annotate", { on: false });
    else hooks.act("annotate", { on: true, depth: Number($("annotate-depth").value) });
  });
  $("eval-graph").addEventListener("click", onGraphClick);
  $("eval-graph").addEventListener("keydown", onGraphKey);
}
