// The set-up panel: a position placed piece by piece or given as a FEN,
// played from as a new game once the server takes it.

import { postAction } from "./api.js";
import { confirmReplace } from "./dialogs.js";
import { accept } from "./game.js";
import { reasonOf, showMessage } from "./i18n.js";
import { NO_ENTRY } from "./picker.js";
import { $, render, renderBoard, state, ui } from "./page.js";

// A square picked while setting up: the piece chosen is put there, or taken
// away when it is there already.
export function placePiece(square) {
  if (!square) return;
  const chosen = document.querySelector('input[name="piece"]:checked').value;
  ui.setup[square - 1] = ui.setup[square - 1] === chosen ? "" : chosen;
  showMessage($("setup-error"), null);
  renderBoard();
}

function setupFen() {
  const side = document.querySelector('input[name="setup-side"]:checked').value;
  const list = (colour) => ui.setup
    .map((letter, i) => (letter.toLowerCase() === colour ? (letter === colour ? "" : "K") + (i + 1) : null))
    .filter((entry) => entry !== null).join(",");
  return `${side}:W${list("w")}:B${list("b")}`;
}

function openSetup() {
  if (!state) return;
  ui.setup = [...state.position.squares];
  ui.entry = NO_ENTRY;
  document.querySelector(`input[name="setup-side"][value="${state.position.side === "white" ? "W" : "B"}"]`).checked = true;
  $("setup-panel").hidden = false;
  $("game-panel").hidden = true;
  showMessage($("setup-error"), null);
  render();
}

function closeSetup() {
  ui.setup = null;
  $("setup-panel").hidden = true;
  $("game-panel").hidden = false;
  render();
}

// The server judges the position; a refusal is shown in the panel.
async function playFrom(fen) {
  if (!state || !confirmReplace("confirm.setup")) return;
  const answer = await postAction(state.id, "new", { fen });
  if (!answer.ok) {
    showMessage($("setup-error"), reasonOf(answer.data, "error"));
    return;
  }
  closeSetup();
  accept(answer.data);
}

export function wireSetup() {
  $("setup").addEventListener("click", openSetup);
  $("setup-cancel").addEventListener("click", closeSetup);
  $("setup-clear").addEventListener("click", () => { ui.setup.fill(""); renderBoard(); });
  $("setup-start").addEventListener("click", () => {
    ui.setup = Array.from({ length: 32 }, (_, i) => (i < 12 ? "b" : i >= 20 ? "w" : ""));
    document.querySelector('input[name="setup-side"][value="W"]').checked = true;
    renderBoard();
  });
  $("setup-done").addEventListener("click", () => playFrom(setupFen()));
  $("fen-form").addEventListener("submit", (event) => {
    event.preventDefault();
    playFrom($("fen-input").value.trim());
  });
}
