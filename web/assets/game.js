// The page's game on the server: the states it is sent (the answer to every
// action, and on the WebSocket at every change), the actions it sends, and
// the socket kept open across the server's restarts. The tab remembers its
// game's key in the store: a server that no longer knows the game (a
// restart, a long pause) is asked for it back from the games file.

import * as api from "./api.js";
import * as clock from "./clock.js";
import { moveSound } from "./sound.js";
import { NO_ENTRY } from "./picker.js";
import { reasonOf } from "./i18n.js";
import { errorKind, render, renderStatus, setConnection, setState, showError, state, ui } from "./page.js";

const SESSION_KEY = "tavrin-session";
const GAME_KEY = "tavrin-game-key";
let socket = null;
const retry = { timer: 0, delay: 1000 };
// What waits for the socket's tab token: an action sent before it would be refused.
let onWatching = null;

// A newer state of the game, or the first of another one.
export function accept(next) {
  if (state && next.version < state.version && next.id === state.id) return;
  const moved = !state || state.position.fen !== next.position.fen || state.version === undefined;
  // One move onward in the same game: shown moving, and heard.
  const stepped = state && next.id === state.id && next.ply === state.ply + 1 && next.last &&
    state.position.fen !== next.position.fen;
  ui.moved = stepped ? next.last : null;
  if (stepped && ui.sound) moveSound(next.last.captures.length > 0);
  setState(next);
  if (next.key) sessionStorage.setItem(GAME_KEY, next.key);
  clock.show(state.clock);
  if (errorKind() === api.UNREACHABLE) ui.error = null;  // it answered
  if (moved) ui.entry = NO_ENTRY;
  render();
}

// Sends an action of this game; its answer is the new state, or the reason
// it was refused, shown under the board.
export async function act(action, body = {}) {
  if (!state) return null;  // no game yet: the page offers no action
  const answer = await api.postAction(state.id, action, body);
  if (answer.status === 404) return recover({ key: "info.game_gone" });
  if (!answer.ok) {
    showError(reasonOf(answer.data, "error"));
    return answer;
  }
  ui.error = null;
  ui.info = null;
  if (answer.data.version !== undefined) accept(answer.data);
  // The socket may have brought a newer state first: the message still goes.
  renderStatus();
  return answer;
}

// A socket that drops (the server restarting, the network) is opened again,
// less often the longer it fails; one the server sends away is not.
function connect() {
  if (socket) {
    socket.onclose = null;
    socket.close();
  }
  const opened = api.openSocket(state.id, {
    onOpen() {
      retry.delay = 1000;
      setConnection(null);
      if (errorKind() === api.UNREACHABLE) showError(null);
    },
    onTab(token) {
      api.setTab(token);
      ui.refused = false;
      const waiting = onWatching;
      onWatching = null;
      if (waiting) waiting();
    },
    onState: accept,
    onError: (message) => showError(reasonOf(message, "error")),
    onClose(event) {
      if (socket !== opened) return;
      socket = null;
      api.setTab("");
      if (event.code === api.CLOSE_TOO_MANY_TABS) {
        // Sent away for good: the server refuses this tab's actions, and the
        // page offers none.
        ui.refused = true;
        setConnection({ kind: "too_many_tabs", text: event.reason });
        return render();
      }
      if (event.code === api.CLOSE_GAME_DROPPED) return recover({ key: "info.dropped" });
      setConnection({ key: "connection.reconnecting" });
      clearTimeout(retry.timer);
      retry.timer = setTimeout(reconnect, retry.delay);
      retry.delay = Math.min(2 * retry.delay, 8000);
    },
  });
  socket = opened;
}

async function reconnect() {
  const answer = await api.fetchGame(state.id);
  if (answer.status === 404) return recover({ key: "info.restarted" });
  if (answer.ok) accept(answer.data);
  // Opened again even when the server did not answer: a failed socket
  // schedules the next try.
  connect();
}

// Tried again, less often the longer it fails, while the server cannot be
// reached or refuses for now; the reason is shown meanwhile.
function later(again, answer) {
  setConnection(answer ? { ...reasonOf(answer.data, "error"), retrying: true } : { key: "connection.reconnecting" });
  clearTimeout(retry.timer);
  retry.timer = setTimeout(again, retry.delay);
  retry.delay = Math.min(2 * retry.delay, 8000);
}

function passing(answer) { return answer.status === 0 || answer.status >= 500; }

// This tab's game becomes `data`, a game new to it.
function begin(data, info) {
  sessionStorage.setItem(SESSION_KEY, data.id);
  api.setTab("");  // the token was the game before's
  retry.delay = 1000;
  setState(null);
  ui.info = info;
  ui.error = null;
  setConnection(null);
  accept(data);
  connect();
}

// The game the server no longer has, back from the games file; a new one
// when it was never saved (a game without moves).
async function recover(info) {
  const key = sessionStorage.getItem(GAME_KEY);
  if (!key) return restart(info);
  const answer = await api.openStoredGame(key);
  if (answer.ok) return begin(answer.data, { key: "info.reopened" });
  if (passing(answer)) return later(() => recover(info), answer);
  sessionStorage.removeItem(GAME_KEY);
  restart(info);
}

// A stored game chosen under "My games" becomes this tab's game; the answer
// says why when it cannot be opened.
export async function openStored(key) {
  const answer = await api.openStoredGame(key);
  if (answer.ok) begin(answer.data, { key: "info.opened" });
  return answer;
}

async function restart(info = null) {
  const answer = await api.createGame();
  if (!answer.ok) return later(() => restart(info), passing(answer) ? answer : null);
  begin(answer.data, info);
  // A new game plays with the sides, levels and time this browser keeps,
  // once its socket watches.
  onWatching = () => {
    const { players } = state;
    const kept = { ...players, ...ui.players, white_level: ui.levels.white, black_level: ui.levels.black };
    if (Object.keys(kept).some((name) => kept[name] !== players[name])) act("players", kept);
    const { database } = state;
    if (database && ui.databaseMoves !== null && ui.databaseMoves !== database.moves_on)
      act("database-moves", { on: ui.databaseMoves });
  };
}

// The game this tab had before a reload, or its stored game, or a new one.
export async function start() {
  const id = sessionStorage.getItem(SESSION_KEY);
  if (id) {
    const answer = await api.fetchGame(id);
    if (answer.ok) {
      accept(answer.data);
      connect();
      return;
    }
    if (passing(answer)) return later(start, answer);
    return recover(answer.status === 404 ? { key: "info.restarted" } : null);
  }
  restart();
}
