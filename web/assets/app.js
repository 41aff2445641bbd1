// The page: keeps the state the server sends (after every request and on the
// page's WebSocket), draws it, and turns clicks and keys into requests. Every
// rule (legal moves, notation, game end, FEN, PDN) is decided by the server.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const SESSION_KEY = "tavrin-session";
  const MAN_POINTS = 200;       // the engine's evaluation counts a man 200 points
  const DECISIVE = 4950;        // from here on a score is a won or lost game
  const UNREACHABLE = "the server cannot be reached";
  // The server closes the socket with these when it sends the page away for good.
  const CLOSE_TOO_MANY_TABS = 4429;
  const CLOSE_GAME_DROPPED = 4404;
  const prefs = JSON.parse(localStorage.getItem("tavrin-prefs") || "{}");
  const ui = {
    flipped: !!prefs.flipped,
    numbers: !!prefs.numbers,
    algebraic: prefs.algebraic !== false,
    entered: [],          // the squares of the move entered so far
    setup: null,          // the board being set up, 32 letters, or null
    pdnFile: null,        // the PDN file chosen, sent as it stands
    error: "",
    info: "",             // what happened to the game meanwhile (a new one after a restart)
  };
  let state = null;
  let socket = null;
  let retry = { timer: 0, delay: 1000 };
  let board = null;

  function savePrefs() {
    localStorage.setItem("tavrin-prefs", JSON.stringify({ flipped: ui.flipped, numbers: ui.numbers, algebraic: ui.algebraic }));
  }

  // ---- Talking to the server --------------------------------------------

  // A body is sent as JSON, or as it stands when its type is given.
  async function request(method, path, body, type) {
    const options = { method, headers: {} };
    if (body !== undefined) {
      options.headers["Content-Type"] = type || "application/json";
      options.body = type ? body : JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, options);
    } catch (error) {
      return { ok: false, status: 0, data: { error: UNREACHABLE } };
    }
    let data = null;
    try { data = await response.json(); } catch (error) { data = { error: `the server answered ${response.status}` }; }
    return { ok: response.ok, status: response.status, data };
  }

  // Sends an action of this game; its answer is the new state, or the reason
  // it was refused, shown under the board.
  async function act(action, body = {}) {
    const answer = await request("POST", `/api/sessions/${state.id}/${action}`, body);
    if (answer.status === 404) return restart("The server no longer had this game: a new game begins.");
    if (!answer.ok) {
      showError(answer.data.error || "refused");
      return answer;
    }
    ui.error = "";
    ui.info = "";
    if (answer.data.version !== undefined) accept(answer.data);
    return answer;
  }

  function showError(text) {
    ui.error = text;
    renderStatus();
  }

  function accept(next) {
    if (state && next.version < state.version && next.id === state.id) return;
    const moved = !state || state.position.fen !== next.position.fen || state.version === undefined;
    state = next;
    if (moved) ui.entered = [];
    render();
  }

  function setConnection(text) { $("connection").textContent = text; }

  // The game's state comes on the page's WebSocket at every change. A socket
  // that drops (the server restarting, the network) is opened again, less
  // often the longer it fails; one the server sends away is not.
  function connect() {
    if (socket) {
      socket.onclose = null;
      socket.close();
    }
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    const opened = new WebSocket(`${scheme}://${location.host}/api/sessions/${state.id}/socket`);
    socket = opened;
    opened.onopen = () => {
      retry.delay = 1000;
      setConnection("");
      if (ui.error === UNREACHABLE) showError("");
    };
    opened.onmessage = (event) => {
      let message;
      try { message = JSON.parse(event.data); } catch (error) { return; }
      if (message.kind === "state") accept(message.state);
      else if (message.kind === "error") showError(message.error);
    };
    opened.onclose = (event) => {
      if (socket !== opened) return;
      socket = null;
      if (event.code === CLOSE_TOO_MANY_TABS) return setConnection(event.reason);
      if (event.code === CLOSE_GAME_DROPPED) return restart("The server had dropped this game after a long pause: a new game begins.");
      setConnection(`${UNREACHABLE}: reconnecting…`);
      clearTimeout(retry.timer);
      retry.timer = setTimeout(reconnect, retry.delay);
      retry.delay = Math.min(2 * retry.delay, 8000);
    };
  }

  async function reconnect() {
    const answer = await request("GET", `/api/sessions/${state.id}`);
    if (answer.status === 404) return restart("The server was restarted and no longer has this game: a new game begins.");
    if (answer.ok) accept(answer.data);
    // Opened again even when the server did not answer: a failed socket
    // schedules the next try.
    connect();
  }

  async function restart(info = "") {
    const answer = await request("POST", "/api/sessions", {});
    if (!answer.ok) {
      setConnection(answer.data.error);
      if (answer.status === 0) {
        clearTimeout(retry.timer);
        retry.timer = setTimeout(() => restart(info), retry.delay);
      }
      return;
    }
    sessionStorage.setItem(SESSION_KEY, answer.data.id);
    state = null;
    ui.info = info;
    setConnection("");
    accept(answer.data);
    connect();
  }

  async function start() {
    board = TavrinBoard.create($("board"), pick);
    const id = sessionStorage.getItem(SESSION_KEY);
    if (id) {
      const answer = await request("GET", `/api/sessions/${id}`);
      if (answer.ok) {
        accept(answer.data);
        connect();
        return;
      }
    }
    restart();
  }

  // ---- Entering a move --------------------------------------------------

  // The legal moves that begin with the squares entered so far.
  function candidates() {
    if (!state) return [];
    return state.legal.filter((move) => ui.entered.every((square, i) => move.path[i] === square));
  }

  function playMove(move) {
    ui.entered = [];
    act("move", { squares: move.path });
  }

  // A picked square: a piece to move, its destination, or the next landing
  // square of a capture whose destination alone is ambiguous.
  function pick(square) {
    if (ui.setup) return placePiece(square);
    if (!state || square === 0) {
      ui.entered = [];
      return render();
    }
    if (ui.entered.length > 0) {
      const options = candidates();
      // The destination alone, when one move ends there (a capture may end
      // where it began).
      const ending = options.filter((move) => move.path[move.path.length - 1] === square);
      if (ending.length === 1) return playMove(ending[0]);
      const through = options.filter((move) => move.path[ui.entered.length] === square);
      if (through.length > 0 && square !== ui.entered[ui.entered.length - 1]) {
        ui.entered = [...ui.entered, square];
        const rest = candidates();
        if (rest.length === 1) return playMove(rest[0]);
        return render();
      }
    }
    const own = state.legal.some((move) => move.path[0] === square);
    ui.entered = own && !(ui.entered.length === 1 && ui.entered[0] === square) ? [square] : [];
    if (!own && state.legal.length > 0 && pieceAt(square)) {
      const capture = state.legal[0].captures.length > 0;
      showError(capture ? "A capture is compulsory: pick a piece that can capture." : "That piece cannot move.");
    }
    render();
  }

  function pieceAt(square) { return state.position.squares[square - 1]; }

  // ---- Drawing ----------------------------------------------------------

  function notation(move) { return ui.algebraic ? move.algebraic : move.numeric; }

  function evalText(line) {
    const white = line.white_eval;
    if (Math.abs(white) >= DECISIVE) {
      const plies = 5000 - Math.abs(white);
      return `${white > 0 ? "White" : "Black"} wins${plies > 0 ? ` in ${plies}` : ""}`;
    }
    const men = white / MAN_POINTS;
    return (men > 0 ? "+" : men < 0 ? "−" : "") + Math.abs(men).toFixed(2);
  }

  function groupDigits(n) { return n == null ? "" : Math.round(n).toLocaleString("en-US"); }

  function render() {
    if (!state) return;
    renderBoard();
    renderControls();
    renderEngine();
    renderMoves();
    renderStatus();
  }

  function renderBoard() {
    const options = candidates();
    const next = ui.entered.length;
    const view = {
      squares: ui.setup || state.position.squares,
      flipped: ui.flipped,
      numbers: ui.numbers,
      last: ui.setup ? null : state.last,
      hint: ui.setup ? null : state.hint,
      selected: next > 0 ? ui.entered[0] : 0,
      entered: ui.entered.slice(1),
      targets: next > 0 ? [...new Set(options.map((move) => move.path[move.path.length - 1]))] : [],
      steps: [],
    };
    if (next > 0) {
      // Landing squares to name only where the destination leaves a choice.
      for (const target of view.targets) {
        const same = options.filter((move) => move.path[move.path.length - 1] === target);
        if (same.length > 1) same.forEach((move) => view.steps.push(move.path[next]));
      }
      view.steps = [...new Set(view.steps)].filter((square) => !view.targets.includes(square));
    }
    board.render(view);
    $("eval-bar").classList.toggle("flipped", ui.flipped);
  }

  function renderControls() {
    $("engine-name").textContent = state.engine;
    $("white").value = state.players.white;
    $("black").value = state.players.black;
    const seconds = String(state.players.seconds);
    if (![...$("seconds").options].some((o) => o.value === seconds)) $("seconds").add(new Option(`${seconds} s`, seconds));
    $("seconds").value = seconds;
    const searching = state.search && (state.search.state === "running" || state.search.state === "waiting");
    const at = state.ply, end = state.moves.length;
    $("undo").disabled = end === 0;
    $("redo").disabled = state.redo === 0;
    $("nav-first").disabled = $("nav-back").disabled = at === 0;
    $("nav-last").disabled = $("nav-forward").disabled = at === end;
    $("hint").disabled = searching || state.legal.length === 0;
    $("move-now").disabled = !searching;
    $("move-now").textContent = searching && state.search.kind === "move" ? "Move now" : "Stop";
    $("analyse").setAttribute("aria-pressed", String(state.analysis));
    $("flip").setAttribute("aria-pressed", String(ui.flipped));
    $("numbers").checked = ui.numbers;
    $("algebraic").checked = ui.algebraic;
    $("fen").value = state.position.fen;
    $("save-pdn").href = `/api/sessions/${state.id}/pdn?notation=${ui.algebraic ? "algebraic" : "numeric"}`;
    const banner = $("banner");
    if (state.outcome && at === end && !ui.setup) {
      const result = state.outcome.result;
      const who = result === "1-0" ? "White wins" : result === "0-1" ? "Black wins" : "Draw";
      banner.textContent = `${who} (${result}): ${state.outcome.reason}`;
      banner.hidden = false;
    } else {
      banner.hidden = true;
    }
  }

  function renderEngine() {
    const search = state.search;
    const rows = $("lines").tBodies[0];
    rows.replaceChildren();
    const names = { move: "thinking", hint: "finding a hint", analysis: "analysing" };
    let label = "";
    if (search) {
      if (search.state === "waiting") label = "waiting: another game is using the engine";
      else if (search.state === "running") label = `${names[search.kind]}…`;
      else if (search.state === "yielded") label = "analysis stopped";
      else label = `${search.kind === "analysis" ? "analysis" : search.kind} ${search.state}`;
    }
    $("search-state").textContent = label;
    const lines = search ? search.lines : [];
    const latest = lines.length ? lines[lines.length - 1] : null;
    $("eval-text").textContent = latest ? evalText(latest) : "–";
    const white = latest ? latest.white_eval : 0;
    const share = Math.abs(white) >= DECISIVE ? (white > 0 ? 1 : 0) : 0.5 + 0.5 * Math.tanh(white / 600);
    $("eval-fill").style.height = `${(share * 100).toFixed(1)}%`;
    $("eval-bar").title = latest ? `Evaluation ${evalText(latest)} (men, White's side)` : "Evaluation bar";
    for (const line of [...lines].reverse()) {
      const row = rows.insertRow();
      if (line.kind !== "thinking") row.className = "final";
      const moves = line.pv.length ? line.pv : line.move ? [line.move] : [];
      const cells = [line.depth, evalText(line), groupDigits(line.nodes), groupDigits(line.nps),
        moves.map(notation).join(" ")];
      cells.forEach((text, i) => {
        const cell = row.insertCell();
        cell.textContent = text;
        if (i === 4) cell.className = "pv";
      });
    }
  }

  function renderMoves() {
    const list = $("move-list");
    list.replaceChildren();
    const startItem = document.createElement("li");
    startItem.className = "start";
    startItem.append(moveButton("Start position", 0));
    list.append(startItem);
    const blackFirst = state.start_side === "black";
    let item = null;
    state.moves.forEach((move, i) => {
      const ply = i + (blackFirst ? 1 : 0);
      if (ply % 2 === 0 || item === null) {
        item = document.createElement("li");
        const number = document.createElement("span");
        number.className = "number";
        number.textContent = `${Math.floor(ply / 2) + 1}.`;
        item.append(number);
        if (ply % 2 === 1) item.append(document.createElement("span"));
        list.append(item);
      }
      const button = moveButton(notation(move), i + 1);
      if (move.line) {
        const line = document.createElement("span");
        line.className = "line";
        line.textContent = `depth ${move.line.depth}, ${evalText(move.line)}`;
        button.append(line);
        button.title = `${move.line.text}`;
      }
      item.append(button);
    });
    const current = list.querySelector("button.current");
    if (current) current.scrollIntoView({ block: "nearest" });
  }

  function moveButton(text, ply) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = text;
    button.dataset.ply = ply;
    if (ply === state.ply) {
      button.classList.add("current");
      button.setAttribute("aria-current", "step");
    }
    button.addEventListener("click", () => act("show", { ply }));
    return button;
  }

  function renderStatus() {
    const status = $("status");
    status.classList.toggle("error", !!ui.error);
    if (ui.error) {
      status.textContent = ui.error;
      return;
    }
    if (!state) return;
    if (ui.setup) {
      status.textContent = "Setting up a position.";
      return;
    }
    const side = state.position.side === "white" ? "White" : "Black";
    const search = state.search;
    let text = `${side} to move.`;
    if (ui.info) text = ui.info;
    else if (state.notice) text = state.notice;
    else if (state.outcome && state.ply === state.moves.length) text = "Game over: take moves back or start a new game.";
    else if (state.ply < state.moves.length) text = `Move ${state.ply} of ${state.moves.length}: ${side} to move. A move played here replaces the rest.`;
    else if (search && search.kind === "move" && search.state === "waiting") text = `${side} (engine) waits: another game is using the engine.`;
    else if (search && search.kind === "move" && search.state === "running") text = `${side} (engine) is thinking…`;
    else if (state.hint) text = `Hint: ${notation(state.hint)}.`;
    if (ui.entered.length > 1) text += " Go on: pick the next landing square.";
    status.textContent = text;
  }

  // ---- Setting up a position --------------------------------------------

  function placePiece(square) {
    if (!square) return;
    const chosen = document.querySelector('input[name="piece"]:checked').value;
    ui.setup[square - 1] = ui.setup[square - 1] === chosen ? "" : chosen;
    $("setup-error").textContent = "";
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
    ui.setup = [...state.position.squares];
    ui.entered = [];
    document.querySelector(`input[name="setup-side"][value="${state.position.side === "white" ? "W" : "B"}"]`).checked = true;
    $("setup-panel").hidden = false;
    $("game-panel").hidden = true;
    $("setup-error").textContent = "";
    render();
  }

  function closeSetup() {
    ui.setup = null;
    $("setup-panel").hidden = true;
    $("game-panel").hidden = false;
    render();
  }

  async function playFrom(fen) {
    const answer = await request("POST", `/api/sessions/${state.id}/new`, { fen });
    if (!answer.ok) {
      $("setup-error").textContent = answer.data.error;
      return;
    }
    closeSetup();
    accept(answer.data);
  }

  // ---- PDN ----------------------------------------------------------------

  // The text or the file is sent as it stands, however large; with no game
  // number, a text of several games is answered with their list.
  async function loadPdn(game) {
    const body = ui.pdnFile || $("pdn-text").value;
    const answer = await request("POST", `/api/sessions/${state.id}/pdn-file${game ? `?game=${game}` : ""}`,
      body, "application/x-pdn");
    if (!answer.ok) {
      $("pdn-error").textContent = answer.data.error;
      return;
    }
    if (answer.data.games) {
      const list = $("pdn-game-list");
      list.replaceChildren();
      for (const entry of answer.data.games) {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = `${entry.white} – ${entry.black}, ${entry.result}, ${entry.moves} moves${entry.event ? ` (${entry.event})` : ""}`;
        button.addEventListener("click", () => loadPdn(entry.number));
        item.append(button);
        list.append(item);
      }
      $("pdn-games").hidden = false;
      return;
    }
    $("pdn-dialog").close();
    accept(answer.data);
  }

  // ---- Wiring -------------------------------------------------------------

  function players() {
    return { white: $("white").value, black: $("black").value, seconds: Number($("seconds").value) };
  }

  function step(delta) {
    if (!state) return;
    const ply = Math.max(0, Math.min(state.moves.length, state.ply + delta));
    if (ply !== state.ply) act("show", { ply });
  }

  function wire() {
    $("new-game").addEventListener("click", () => act("new"));
    $("undo").addEventListener("click", () => act("undo"));
    $("redo").addEventListener("click", () => act("redo"));
    $("flip").addEventListener("click", () => { ui.flipped = !ui.flipped; savePrefs(); render(); });
    $("numbers").addEventListener("change", (e) => { ui.numbers = e.target.checked; savePrefs(); render(); });
    $("algebraic").addEventListener("change", (e) => { ui.algebraic = e.target.checked; savePrefs(); render(); });
    for (const id of ["white", "black", "seconds"]) $(id).addEventListener("change", () => act("players", players()));
    $("hint").addEventListener("click", () => act("hint"));
    $("move-now").addEventListener("click", () => act("stop"));
    $("analyse").addEventListener("click", () => act("analysis", { on: !state.analysis }));
    $("nav-first").addEventListener("click", () => step(-Infinity));
    $("nav-back").addEventListener("click", () => step(-1));
    $("nav-forward").addEventListener("click", () => step(1));
    $("nav-last").addEventListener("click", () => step(Infinity));
    $("move-form").addEventListener("submit", async (event) => {
      event.preventDefault();
      const answer = await act("move", { text: $("move-text").value });
      if (answer && answer.ok) $("move-text").value = "";
    });
    $("copy-fen").addEventListener("click", async () => {
      const fen = $("fen").value;
      try {
        await navigator.clipboard.writeText(fen);
        $("copy-fen").textContent = "Copied";
      } catch (error) {
        $("fen").select();
        $("copy-fen").textContent = "Press Ctrl+C";
      }
      setTimeout(() => { $("copy-fen").textContent = "Copy FEN"; }, 1500);
    });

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

    $("load-pdn").addEventListener("click", () => {
      $("pdn-error").textContent = "";
      $("pdn-games").hidden = true;
      $("pdn-dialog").showModal();
    });
    $("pdn-form").addEventListener("submit", (event) => {
      if (event.submitter && event.submitter.value === "load") {
        event.preventDefault();
        $("pdn-games").hidden = true;
        loadPdn();
      }
    });
    $("pdn-file").addEventListener("change", (event) => {
      const file = event.target.files[0] || null;
      ui.pdnFile = file;
      $("pdn-text").value = "";
      $("pdn-text").placeholder = file ? `${file.name} (${Math.ceil(file.size / 1024)} KB) is loaded as it stands` : "";
      $("pdn-games").hidden = true;
      $("pdn-error").textContent = "";
    });
    $("pdn-text").addEventListener("input", () => {
      if (!ui.pdnFile) return;
      ui.pdnFile = null;
      $("pdn-file").value = "";
      $("pdn-text").placeholder = "";
    });

    document.addEventListener("keydown", (event) => {
      const target = event.target;
      if (target.closest && target.closest("input, textarea, select, dialog")) return;
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const moves = { ArrowLeft: -1, ArrowRight: 1, Home: -Infinity, End: Infinity };
      if (event.key in moves) {
        event.preventDefault();
        step(moves[event.key]);
      }
    });
  }

  wire();
  start();
})();
