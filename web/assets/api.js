// The server's API as the page calls it: every action is a POST whose answer
// is the game's new state or the reason it was refused; the game's WebSocket
// only brings the state at every change.

// Reasons of the page's own, said by their kind as the server's are.
export const UNREACHABLE = "unreachable";
// The server closes the socket with these when it sends the page away for good.
export const CLOSE_TOO_MANY_TABS = 4429;
export const CLOSE_GAME_DROPPED = 4404;

// The token this tab's socket was granted, "" while none watches: every
// request carries it, and the server takes a game's actions only from a tab
// whose socket watches the game, so that a tab sent away (or cut off) does
// not play on a board it no longer sees.
let tab = "";
export function setTab(token) { tab = token || ""; }

// A body is sent as JSON, or as it stands when its type is given. The answer
// is { ok, status, data }, status 0 when the server did not answer.
export async function request(method, path, body, type) {
  const options = { method, headers: { "X-Tavrin-Tab": tab } };
  if (body !== undefined) {
    options.headers["Content-Type"] = type || "application/json";
    options.body = type ? body : JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (error) {
    return { ok: false, status: 0, data: { error: "the server cannot be reached", error_kind: UNREACHABLE } };
  }
  let data = null;
  try {
    data = await response.json();
  } catch (error) {
    const status = response.status;
    data = { error: `the server answered ${status}`, error_kind: "server_answered", error_params: { status } };
  }
  return { ok: response.ok, status: response.status, data };
}

export function createGame() { return request("POST", "/api/sessions", {}); }

// The stored game `key` as a game of its own (or the one open on it already).
export function openStoredGame(key) { return request("POST", "/api/games/open", { key }); }

// A page of the stored games, the newest first, from game `from` (1-based).
export function listStoredGames(from = 1) { return request("GET", `/api/games?from=${from}`); }

export function fetchGame(id) { return request("GET", `/api/sessions/${id}`); }

export function postAction(id, action, body = {}) { return request("POST", `/api/sessions/${id}/${action}`, body); }

// A PDN text or file as it stands, however large; `query` chooses a game of
// it (?game=N) or a page of its list (?from=F).
export function postPdn(id, body, query = "") {
  return request("POST", `/api/sessions/${id}/pdn-file${query}`, body, "application/x-pdn");
}

// The address that saves the game as PDN.
export function pdnAddress(id, algebraic, annotated = false) {
  return `/api/sessions/${id}/pdn?${annotated ? "annotated=1&" : ""}notation=${algebraic ? "algebraic" : "numeric"}`;
}

// The game's WebSocket: `onTab(token)` for the tab's token it grants first,
// `onState(state)` for each state it brings, `onError(message)` for a
// refusal (the message holds its reason as "error"), `onOpen()` and
// `onClose(event)`.
export function openSocket(id, { onOpen, onTab, onState, onError, onClose }) {
  const scheme = location.protocol === "https:" ? "wss" : "ws";
  const socket = new WebSocket(`${scheme}://${location.host}/api/sessions/${id}/socket`);
  socket.onopen = () => onOpen();
  socket.onmessage = (event) => {
    let message;
    try { message = JSON.parse(event.data); } catch (error) { return; }
    if (message.kind === "tab") onTab(message.tab);
    else if (message.kind === "state") onState(message.state);
    else if (message.kind === "error") onError(message);
  };
  socket.onclose = (event) => onClose(event);
  return socket;
}
