// What the page asks the person: before a game with moves is replaced, and
// in the dialogs, the Load of a PDN (a text or a file, and the pages of a
// collection's list) and the list of keys.

import { postAction, postPdn } from "./api.js";
import { accept } from "./game.js";
import { reasonOf, say, showMessage, t } from "./i18n.js";
import { $, moveCount, state } from "./page.js";

// No game with moves is lost by a slip: replacing it is asked first, in the
// words of `question` ("confirm.new_game", "confirm.load", "confirm.setup").
export function confirmReplace(question) {
  const plies = state ? state.moves.length : 0;
  if (plies === 0) return true;
  const moves = moveCount(plies, state.start_side === "black" ? 1 : 0);
  return window.confirm(t(question, { moves }));
}

// A move at an earlier position takes the moves after it away.
export function confirmReplaceRest() {
  if (state.ply >= state.moves.length) return true;
  return window.confirm(t("confirm.rest"));
}

export function showKeys() { $("keys-dialog").showModal(); }

// ---- Loading a PDN ------------------------------------------------------

const pdn = {
  file: null,        // the PDN file chosen, sent as it stands
  listed: null,      // the text or file whose games the dialog lists
  page: null,        // the page of that list shown: {from, page, total}
  shown: null,       // the server's answer that page came from
};

// The text or the file is sent as it stands, however large, each time it is
// needed: the server keeps no upload. With no game number, a text of several
// games is answered with a page of their list, from game `from` on; the page
// keeps what it listed, so that another page or a game of it comes from the
// same text even if the box is edited meanwhile.
async function loadPdn() {
  if (!confirmReplace("confirm.load")) return;
  const body = pdn.file || $("pdn-text").value;
  const answer = await postPdn(state.id, body);
  if (!answer.ok) {
    showMessage($("pdn-error"), reasonOf(answer.data, "error"));
    return;
  }
  if (answer.data.games) {
    pdn.listed = body;
    showPdnList(answer.data);
    return;
  }
  $("pdn-dialog").close();
  accept(answer.data);
}

async function listPdn(from) {
  if (pdn.listed === null) return;
  const answer = await postPdn(state.id, pdn.listed, `?from=${from}`);
  if (!answer.ok) {
    showMessage($("pdn-error"), reasonOf(answer.data, "error"));
    return;
  }
  showMessage($("pdn-error"), null);
  showPdnList(answer.data);
}

async function loadListedGame(number) {
  if (pdn.listed === null) return;
  const answer = await postPdn(state.id, pdn.listed, `?game=${number}`);
  if (!answer.ok) {
    showMessage($("pdn-error"), reasonOf(answer.data, "error"));
    return;
  }
  $("pdn-dialog").close();
  accept(answer.data);
}

// A page of the list of a collection: its games, where it stands among
// them, and once for the whole file whether it was read as Windows-1251.
function showPdnList(data) {
  pdn.shown = data;
  const list = $("pdn-game-list");
  list.replaceChildren();
  for (const entry of data.games) list.append(pdnGameItem(entry));
  list.scrollTop = 0;
  pdn.page = { from: data.from, page: data.page, total: data.total };
  const last = data.from + data.games.length - 1;
  $("pdn-games-title").textContent = t("pdn.count", { total: data.total });
  $("pdn-converted").hidden = !data.converted;
  $("pdn-pager").hidden = data.total <= data.games.length;
  $("pdn-range").textContent = t("pdn.range", { first: data.from, last, total: data.total });
  $("pdn-previous").disabled = data.from <= 1;
  $("pdn-next").disabled = last >= data.total;
  $("pdn-from").max = data.total;
  $("pdn-games").hidden = false;
}

function closePdnList() {
  $("pdn-games").hidden = true;
  pdn.listed = null;
  pdn.page = null;
  pdn.shown = null;
}

// The dialog's words after a change of language: the list shown, and the
// name of the file chosen.
export function translateDialogs() {
  if (pdn.shown) {
    const top = $("pdn-game-list").scrollTop;
    showPdnList(pdn.shown);
    $("pdn-game-list").scrollTop = top;
  }
  showChosenFile();
}

function showChosenFile() {
  const file = pdn.file;
  $("pdn-text").placeholder = file ? t("pdn.file_chosen", { name: file.name, size: Math.ceil(file.size / 1024) }) : "";
}

// A game of a collection with its headers: a button that loads it, or, for
// a game that cannot be read, the reason; a game read only in part says so.
function pdnGameItem(entry) {
  const item = document.createElement("li");
  const number = document.createElement("span");
  number.className = "number";
  number.textContent = `${entry.number}.`;
  const body = document.createElement("div");
  body.className = "entry";
  item.append(number, body);
  const headers = [entry.event, entry.date].filter((text) => text && text !== "?").join(", ");
  const players = `${entry.white || "?"} – ${entry.black || "?"}`;
  if (!entry.readable) {
    item.className = "broken";
    body.textContent = t("pdn.broken", { players: `${players}${headers ? ` (${headers})` : ""}`, error: say(entry, "error") });
    return item;
  }
  const button = document.createElement("button");
  button.type = "button";
  const moves = moveCount(entry.moves);
  button.textContent = t("pdn.game", { players, result: entry.result, moves }) + (headers ? ` (${headers})` : "");
  button.addEventListener("click", () => loadListedGame(entry.number));
  body.append(button);
  if (entry.warning) {
    const warning = document.createElement("span");
    warning.className = "warning";
    warning.textContent = t("pdn.in_part", { warning: say(entry, "warning") });
    body.append(warning);
  }
  return item;
}

// The games of the text or file that start from a FEN, played as puzzles
// beside the game, which stays as it is.
async function loadPuzzles() {
  const text = pdn.file ? await pdn.file.text() : $("pdn-text").value;
  const answer = await postAction(state.id, "puzzles", { text });
  if (!answer.ok) {
    showMessage($("pdn-error"), reasonOf(answer.data, "error"));
    return;
  }
  $("pdn-dialog").close();
  accept(answer.data);
}

export function wireDialogs() {
  $("load-pdn").addEventListener("click", () => {
    showMessage($("pdn-error"), null);
    closePdnList();
    $("pdn-dialog").showModal();
  });
  $("pdn-form").addEventListener("submit", (event) => {
    if (event.submitter && event.submitter.value === "load") {
      event.preventDefault();
      closePdnList();
      loadPdn();
    } else if (event.submitter && event.submitter.value === "puzzles") {
      event.preventDefault();
      closePdnList();
      loadPuzzles();
    }
  });
  $("pdn-file").addEventListener("change", (event) => {
    const file = event.target.files[0] || null;
    pdn.file = file;
    $("pdn-text").value = "";
    showChosenFile();
    closePdnList();
    showMessage($("pdn-error"), null);
  });
  $("pdn-text").addEventListener("input", () => {
    closePdnList();  // it lists the text as it was
    if (!pdn.file) return;
    pdn.file = null;
    $("pdn-file").value = "";
    $("pdn-text").placeholder = "";
  });
  $("pdn-previous").addEventListener("click", () => {
    if (pdn.page) listPdn(Math.max(1, pdn.page.from - pdn.page.page));
  });
  $("pdn-next").addEventListener("click", () => {
    if (pdn.page) listPdn(pdn.page.from + pdn.page.page);
  });
  const showFrom = () => {
    const from = Math.floor(Number($("pdn-from").value));
    if (!pdn.page || !(from >= 1)) return;
    listPdn(Math.min(from, pdn.page.total));
  };
  $("pdn-show").addEventListener("click", showFrom);
  $("pdn-from").addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();  // not the dialog's Load
    showFrom();
  });
  $("keys-button").addEventListener("click", showKeys);
}
