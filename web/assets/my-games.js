// "My games": the games the server keeps in its games file, the newest
// first, a page at a time; any one of them becomes this tab's game.

import { listStoredGames } from "./api.js";
import { openStored } from "./game.js";
import { reasonOf, showMessage, t } from "./i18n.js";
import { $, moveCount } from "./page.js";

// The page of the list shown: the server's answer, kept to be said again
// after a change of language.
let shown = null;

async function showPage(from) {
  const answer = await listStoredGames(from);
  if (!answer.ok) {
    showMessage($("games-error"), reasonOf(answer.data, "error"));
    return;
  }
  showMessage($("games-error"), null);
  shown = answer.data;
  drawList();
  $("games-list").scrollTop = 0;
}

function drawList() {
  const data = shown;
  const list = $("games-list");
  list.replaceChildren();
  for (const game of data.games) list.append(gameItem(game));
  const last = data.from + data.games.length - 1;
  $("games-where").textContent = !data.stored ? t("games.not_kept")
    : data.total === 0 ? t("games.none") : t("games.count", { total: data.total });
  $("games-pager").hidden = data.total <= data.games.length;
  $("games-range").textContent = t("pdn.range", { first: data.from, last, total: data.total });
  $("games-previous").disabled = data.from <= 1;
  $("games-next").disabled = last >= data.total;
}

// A player's name as the board writes it ("Human", "Tavrin (level 3)",
// "Human and Tavrin") in the page's words; any other name as written.
function playerName(name) {
  if (!name) return "?";
  const level = /^(.*) \(level ([1-8])\)$/.exec(name);
  if (level) return `${playerName(level[1])} (${t("games.level", { level: level[2] })})`;
  if (name === "Human") return t("players.human");
  if (name.startsWith("Human and ")) return t("games.human_and", { engine: playerName(name.slice("Human and ".length)) });
  return name;
}

function gameItem(game) {
  const item = document.createElement("li");
  const body = document.createElement("div");
  body.className = "entry";
  item.append(body);
  const button = document.createElement("button");
  button.type = "button";
  button.dataset.key = game.key;
  const players = `${playerName(game.white)} – ${playerName(game.black)}`;
  const date = game.date && !game.date.includes("?") ? game.date : game.saved.slice(0, 10);
  // The time of its last save (UTC in the file), as this computer's clock shows it.
  const saved = new Date(`${game.saved.replace(" ", "T")}Z`);
  const time = Number.isNaN(saved.getTime()) ? ""
    : saved.toLocaleTimeString(document.documentElement.lang, { hour: "2-digit", minute: "2-digit" });
  button.textContent = t("games.entry", { players, result: game.result, date, time, moves: moveCount(game.moves) });
  if (!game.readable) button.textContent += ` (${t("games.unreadable")})`;
  button.addEventListener("click", () => open(game.key));
  body.append(button);
  return item;
}

async function open(key) {
  const answer = await openStored(key);
  if (!answer.ok) {
    showMessage($("games-error"), reasonOf(answer.data, "error"));
    return;
  }
  $("games-dialog").close();
}

export function translateStoredGames() {
  if (!shown || !$("games-dialog").open) return;
  const top = $("games-list").scrollTop;
  drawList();
  $("games-list").scrollTop = top;
}

export function wireStoredGames() {
  $("my-games").addEventListener("click", () => {
    showMessage($("games-error"), null);
    $("games-list").replaceChildren();
    $("games-where").textContent = "";
    $("games-pager").hidden = true;
    $("games-dialog").showModal();
    showPage(1);
  });
  $("games-previous").addEventListener("click", () => {
    if (shown) showPage(Math.max(1, shown.from - shown.page));
  });
  $("games-next").addEventListener("click", () => {
    if (shown) showPage(shown.from + shown.page);
  });
}
