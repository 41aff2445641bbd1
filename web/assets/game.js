// The page's game on the server: the states it is sent (the answer to every
// action, and on the WebSocket at every change), the actions it sends, and
// the socket kept open across the server's restarts.

import * as api from "./api.js";
import * as clock from "./clock.js";
import { moveSound } from "./sound.js";
import { NO_ENTRY } from "./picker.js";
import { reasonOf } from "./i18n.js";
import { errorKind, render, renderStatus, setConnection, setState, showError, state, ui } from "./page.js";

const SESSION_KEY = "tavrin-session";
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
  clock.show(state.clock);
  if (errorKind() === api.UNREACHABLE) ui.error = null;  // it answered
  if (moved) ui.entry = NO_ENTRY;
  render();
}

// Sends an action of this game; its answer is the new state, or the reason
// it was refused, shown under the board.
export async function act(action, body = {}) {
  const answer = await api.postAction(state.id, action, body);
  if (answer.status === 404) return restart({ key: "info.game_gone" });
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
      if (event.code === api.CLOSE_GAME_DROPPED) return restart({ key: "info.dropped" });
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
  if (answer.status === 404) return restart({ key: "info.restarted" });
  if (answer.ok) accept(answer.data);
  // Opened again even when the server did not answer: a failed socket
  // schedules the next try.
  connect();
}

async function restart(info = null) {
  const answer = await api.createGame();
  if (!answer.ok) {
    setConnection(reasonOf(answer.data, "error"));
    if (answer.status === 0) {
      clearTimeout(retry.timer);
      retry.timer = setTimeout(() => restart(info), retry.delay);
    }
    return;
  }
  sessionStorage.setItem(SESSION_KEY, answer.data.id);
  setState(null);
  ui.info = info;
  setConnection(null);
  accept(answer.data);
  // A new game plays at the levels this browser keeps, once its socket watches.
  onWatching = () => {
    const { players } = state;
    if (players.white_level !== ui.levels.white || players.black_level !== ui.levels.black)
      act("players", { ...players, white_level: ui.levels.white, black_level: ui.levels.black });
  };
  connect();
}

// The game this tab had before a reload, or a new one.
export async function start() {
  const id = sessionStorage.getItem(SESSION_KEY);
  if (id) {
    const answer = await api.fetchGame(id);
    if (answer.ok) {
      accept(answer.data);
      connect();
      return;
    }
  }
  restart();
}
