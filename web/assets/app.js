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
    animate: prefs.animate !== false,
    sound: !!prefs.sound,
    moved: null,          // the move just made, to be shown moving once
    entered: [],          // the squares of the move entered so far
    setup: null,          // the board being set up, 32 letters, or null
    pdnFile: null,        // the PDN file chosen, sent as it stands
    pdnListed: null,      // the text or file whose games the dialog lists
    pdnPage: null,        // the page of that list shown: {from, page, total}
    error: "",
    info: "",             // what happened to the game meanwhile (a new one after a restart)
  };
  let state = null;
  let socket = null;
  let retry = { timer: 0, delay: 1000 };
  let board = null;

  function savePrefs() {
    localStorage.setItem("tavrin-prefs", JSON.stringify({
      flipped: ui.flipped, numbers: ui.numbers, algebraic: ui.algebraic, animate: ui.animate, sound: ui.sound }));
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
    // The socket may have brought a newer state first: the message still goes.
    renderStatus();
    return answer;
  }

  function showError(text) {
    ui.error = text;
    renderStatus();
  }

  function accept(next) {
    if (state && next.version < state.version && next.id === state.id) return;
    const moved = !state || state.position.fen !== next.position.fen || state.version === undefined;
    // One move onward in the same game: shown moving, and heard.
    const stepped = state && next.id === state.id && next.ply === state.ply + 1 && next.last &&
      state.position.fen !== next.position.fen;
    ui.moved = stepped ? next.last : null;
    if (stepped && ui.sound) moveSound(next.last.captures.length > 0);
    state = next;
    TavrinClock.show(state.clock);
    if (ui.error === UNREACHABLE) ui.error = "";  // it answered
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
    if (!confirmReplaceRest()) return render();
    act("move", { squares: move.path });
  }

  // No game with moves is lost by a slip: replacing it is asked first.
  function confirmReplace(what) {
    const plies = state ? state.moves.length : 0;
    if (plies === 0) return true;
    const moves = moveCount(plies, state.start_side === "black" ? 1 : 0);
    return window.confirm(`${what} replaces the game on the board (${moves} move${moves === 1 ? "" : "s"}). Go on?`);
  }

  // A move at an earlier position takes the moves after it away.
  function confirmReplaceRest() {
    if (state.ply >= state.moves.length) return true;
    return window.confirm("A move here replaces the rest of the game. Go on?");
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
      // A later landing square: the capture goes on through it, however many
      // landings it skips, and even when it is the square the piece left.
      const routes = options
        .map((move) => move.path.slice(0, move.path.indexOf(square, ui.entered.length) + 1))
        .filter((route) => route.length > ui.entered.length);
      const route = routes[0];
      if (route && routes.every((other) => other.join() === route.join())) {
        ui.entered = route;
        const rest = candidates();
        if (rest.length === 1) return playMove(rest[0]);
        return render();
      }
    }
    const own = state.legal.some((move) => move.path[0] === square);
    ui.entered = own && !(ui.entered.length === 1 && ui.entered[0] === square) ? [square] : [];
    if (own) ui.error = "";  // the piece that may move: the reproach is answered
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
    // First, so that the board's arrow and the move list's marks are this
    // state's analysis, not the one before.
    TavrinAnalysis.render(state);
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
      hint: ui.setup ? null : state.hint || TavrinAnalysis.better(state.ply),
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
    board.render(view, ui.animate && !reducedMotion() ? ui.moved : null);
    ui.moved = null;
    $("eval-bar").classList.toggle("flipped", ui.flipped);
  }

  function reducedMotion() { return window.matchMedia("(prefers-reduced-motion: reduce)").matches; }

  // A short knock made by the page itself, a little lower for a capture.
  let audio = null;
  function moveSound(capture) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = audio || new Context();
      const now = audio.currentTime;
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = "triangle";
      tone.frequency.setValueAtTime(capture ? 330 : 520, now);
      tone.frequency.exponentialRampToValueAtTime(capture ? 160 : 260, now + 0.09);
      level.gain.setValueAtTime(0.0001, now);
      level.gain.exponentialRampToValueAtTime(0.25, now + 0.005);
      level.gain.exponentialRampToValueAtTime(0.0001, now + 0.12);
      tone.connect(level).connect(audio.destination);
      tone.start(now);
      tone.stop(now + 0.13);
    } catch (error) {
      // No sound is no fault.
    }
  }

  // A time per move that the menu lacks (typed, or set through the API)
  // joins it in its place among the others.
  function showSeconds(seconds) {
    const menu = $("seconds");
    const value = String(seconds);
    if (![...menu.options].some((o) => o.value === value)) {
      const before = [...menu.options].find((o) => o.value === "other" || Number(o.value) > seconds);
      menu.add(new Option(`${value} s`, value), before);
    }
    menu.value = value;
  }

  // "other...": the person types the seconds; the server says when they are
  // out of its range. A cancel leaves the time as it was.
  function askSeconds() {
    const typed = window.prompt("Seconds per move (0.05 to 600):", String(state.players.seconds));
    const seconds = typed === null ? NaN : Number(typed.trim().replace(",", "."));
    if (typed === null || typed.trim() === "" || !Number.isFinite(seconds)) {
      showSeconds(state.players.seconds);
      return;
    }
    act("players", { white: $("white").value, black: $("black").value, seconds }).then((answer) => {
      if (answer && !answer.ok) showSeconds(state.players.seconds);
    });
  }

  function renderControls() {
    $("engine-name").textContent = state.engine;
    $("white").value = state.players.white;
    $("black").value = state.players.black;
    showSeconds(state.players.seconds);
    const searching = state.search && (state.search.state === "running" || state.search.state === "waiting");
    const at = state.ply, end = state.moves.length;
    $("undo").disabled = end === 0;
    $("redo").disabled = state.redo === 0;
    $("nav-first").disabled = $("nav-back").disabled = at === 0;
    $("nav-last").disabled = $("nav-forward").disabled = at === end;
    $("hint").disabled = searching || state.legal.length === 0;
    $("move-now").disabled = !searching && !state.held;
    $("move-now").textContent = state.held ? "Engine plays" : searching && state.search.kind === "move" ? "Move now" : "Stop";
    $("analyse").setAttribute("aria-pressed", String(state.analysis));
    $("flip").setAttribute("aria-pressed", String(ui.flipped));
    $("numbers").checked = ui.numbers;
    $("algebraic").checked = ui.algebraic;
    $("animate").checked = ui.animate;
    $("sound").checked = ui.sound;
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

  // What the panel shows: the search of the position shown, while there is
  // one, or else the figures last known for that position.
  function shownFigures() {
    const search = state.search;
    if (search && search.fen === state.position.fen) return { report: search.report, lines: search.lines };
    return { report: state.known, lines: [] };
  }

  // The evaluation of a report: its last finished iteration's, never the
  // score of one cut short; a forced move weighs nothing.
  function reportText(report) {
    if (report && report.line) return evalText(report.line) + (report.forced ? " (forced move)" : "");
    return report && report.forced ? "forced move" : "–";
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
      if (search.report && search.report.forced && search.state !== "waiting") label += " (forced move)";
    }
    $("search-state").textContent = label;
    const { report, lines } = shownFigures();
    const latest = report ? report.line : null;
    $("eval-text").textContent = reportText(report);
    const white = latest ? latest.white_eval : 0;
    const share = Math.abs(white) >= DECISIVE ? (white > 0 ? 1 : 0) : 0.5 + 0.5 * Math.tanh(white / 600);
    $("eval-fill").style.height = `${(share * 100).toFixed(1)}%`;
    $("eval-bar").title = latest ? `Evaluation ${evalText(latest)} (men, White's side)` : "Evaluation bar";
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

  // The headers of a loaded game, and what its record says about it.
  function renderRecord() {
    const box = $("game-record");
    const record = state.record;
    box.hidden = !record;
    if (!record) return;
    const known = (text) => text && text !== "?" && text !== "-";
    const players = document.createElement("p");
    players.className = "players-line";
    players.textContent = `${record.white} – ${record.black}` + (known(record.result) && record.result !== "*" ? `, ${record.result}` : "");
    const where = document.createElement("p");
    where.className = "event-line";
    where.textContent = [record.event, record.site, record.date, known(record.round) ? `round ${record.round}` : ""]
      .filter(known).join(" · ");
    box.replaceChildren(players, where);
    if (record.comment) {
      const comment = document.createElement("p");
      comment.className = "comment";
      comment.textContent = record.comment;
      box.append(comment);
    }
  }

  function renderMoves() {
    renderRecord();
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
      if (TavrinAnalysis.mark(i + 1)) {
        const mark = document.createElement("span");
        mark.className = `mark mark-${TavrinAnalysis.markName(i + 1)}`;
        mark.textContent = TavrinAnalysis.mark(i + 1);
        button.append(mark);
      }
      const figures = move.line && move.line.line;
      if (move.line && (figures || move.line.forced)) {
        const line = document.createElement("span");
        line.className = "line";
        line.textContent = figures ? `depth ${figures.depth}, ${reportText(move.line)}` : reportText(move.line);
        if (move.line.stopped) line.textContent += ", stopped";
        button.append(line);
        if (figures) button.title = figures.pv.map(notation).join(" ");
      }
      if (move.comment) {
        const comment = document.createElement("span");
        comment.className = "comment";
        comment.textContent = move.comment;
        button.append(comment);
      }
      item.append(button);
    });
    const current = list.querySelector("button.current");
    if (current) scrollListTo(list, current);
  }

  // Scrolls the move list's own box to the current move. Never the page: on a
  // phone that would move the board out of sight at every move.
  function scrollListTo(list, item) {
    const box = list.getBoundingClientRect(), shown = item.getBoundingClientRect();
    if (shown.top < box.top) list.scrollTop -= box.top - shown.top;
    else if (shown.bottom > box.bottom) list.scrollTop += shown.bottom - box.bottom;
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
    else if (state.ply < state.moves.length) text = `${shownMoveText()}: ${side} to move. A move played here replaces the rest.`;
    else if (state.held) text = `${side} (engine) to move: press Engine plays, or choose the sides.`;
    else if (search && search.kind === "move" && search.state === "waiting") text = `${side} (engine) waits: another game is using the engine.`;
    else if (search && search.kind === "move" && search.state === "running") text = `${side} (engine) is thinking…`;
    else if (state.hint) text = `Hint: ${notation(state.hint)}.`;
    if (ui.entered.length > 1) text += " Go on: pick the next landing square.";
    status.textContent = text;
  }

  // Where the position shown stands, counted in moves (a move is White's
  // and Black's turn), as the list numbers them.
  function shownMoveText() {
    const offset = state.start_side === "black" ? 1 : 0;
    const total = moveCount(state.moves.length, offset);
    if (state.ply === 0) return `At the start of a game of ${total} move${total === 1 ? "" : "s"}`;
    const ply = state.ply - 1 + offset;  // of the move just played, White's first being 0
    const number = Math.floor(ply / 2) + 1;
    return `After ${number}.${ply % 2 ? ".." : ""} ${notation(state.moves[state.ply - 1])} (move ${number} of ${total})`;
  }

  // Moves, not plies: White's and Black's turn count as one.
  function moveCount(plies, offset = 0) { return Math.ceil((plies + offset) / 2); }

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
    if (!confirmReplace("The position set up")) return;
    const answer = await request("POST", `/api/sessions/${state.id}/new`, { fen });
    if (!answer.ok) {
      $("setup-error").textContent = answer.data.error;
      return;
    }
    closeSetup();
    accept(answer.data);
  }

  // ---- PDN ----------------------------------------------------------------

  // The text or the file is sent as it stands, however large, each time it is
  // needed: the server keeps no upload. With no game number, a text of several
  // games is answered with a page of their list, from game `from` on; the page
  // keeps what it listed, so that another page or a game of it comes from the
  // same text even if the box is edited meanwhile.
  async function sendPdn(body, query) {
    return request("POST", `/api/sessions/${state.id}/pdn-file${query}`, body, "application/x-pdn");
  }

  async function loadPdn() {
    if (!confirmReplace("Loading a game")) return;
    const body = ui.pdnFile || $("pdn-text").value;
    const answer = await sendPdn(body, "");
    if (!answer.ok) {
      $("pdn-error").textContent = answer.data.error;
      return;
    }
    if (answer.data.games) {
      ui.pdnListed = body;
      showPdnList(answer.data);
      return;
    }
    $("pdn-dialog").close();
    accept(answer.data);
  }

  async function listPdn(from) {
    if (ui.pdnListed === null) return;
    const answer = await sendPdn(ui.pdnListed, `?from=${from}`);
    if (!answer.ok) {
      $("pdn-error").textContent = answer.data.error;
      return;
    }
    $("pdn-error").textContent = "";
    showPdnList(answer.data);
  }

  async function loadListedGame(number) {
    if (ui.pdnListed === null) return;
    const answer = await sendPdn(ui.pdnListed, `?game=${number}`);
    if (!answer.ok) {
      $("pdn-error").textContent = answer.data.error;
      return;
    }
    $("pdn-dialog").close();
    accept(answer.data);
  }

  // A page of the list of a collection: its games, where it stands among
  // them, and once for the whole file whether it was read as Windows-1251.
  function showPdnList(data) {
    const list = $("pdn-game-list");
    list.replaceChildren();
    for (const entry of data.games) list.append(pdnGameItem(entry));
    list.scrollTop = 0;
    ui.pdnPage = { from: data.from, page: data.page, total: data.total };
    const last = data.from + data.games.length - 1;
    $("pdn-games-title").textContent = `This file holds ${data.total} games: choose one.`;
    $("pdn-converted").hidden = !data.converted;
    $("pdn-pager").hidden = data.total <= data.games.length;
    $("pdn-range").textContent = `${data.from}–${last} of ${data.total}`;
    $("pdn-previous").disabled = data.from <= 1;
    $("pdn-next").disabled = last >= data.total;
    $("pdn-from").max = data.total;
    $("pdn-games").hidden = false;
  }

  function closePdnList() {
    $("pdn-games").hidden = true;
    ui.pdnListed = null;
    ui.pdnPage = null;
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
      body.textContent = `${players}${headers ? ` (${headers})` : ""}: cannot be loaded, ${entry.error}`;
      return item;
    }
    const button = document.createElement("button");
    button.type = "button";
    const moves = moveCount(entry.moves);
    button.textContent = `${players}, ${entry.result}, ${moves} move${moves === 1 ? "" : "s"}${headers ? ` (${headers})` : ""}`;
    button.addEventListener("click", () => loadListedGame(entry.number));
    body.append(button);
    if (entry.warning) {
      const warning = document.createElement("span");
      warning.className = "warning";
      warning.textContent = `read in part: ${entry.warning}`;
      body.append(warning);
    }
    return item;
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
    $("new-game").addEventListener("click", () => { if (confirmReplace("A new game")) act("new", TavrinClock.control()); });
    $("resign").addEventListener("click", () => act("resign"));
    $("offer-draw").addEventListener("click", () => act("draw"));
    $("undo").addEventListener("click", () => act("undo"));
    $("redo").addEventListener("click", () => act("redo"));
    $("flip").addEventListener("click", () => { ui.flipped = !ui.flipped; savePrefs(); render(); });
    $("numbers").addEventListener("change", (e) => { ui.numbers = e.target.checked; savePrefs(); render(); });
    $("algebraic").addEventListener("change", (e) => { ui.algebraic = e.target.checked; savePrefs(); render(); });
    $("animate").addEventListener("change", (e) => { ui.animate = e.target.checked; savePrefs(); });
    $("sound").addEventListener("change", (e) => {
      ui.sound = e.target.checked;
      savePrefs();
      if (ui.sound) moveSound(false);  // heard once now, and allowed from this click on
    });
    for (const id of ["white", "black"]) $(id).addEventListener("change", () => act("players", players()));
    $("seconds").addEventListener("change", () => ($("seconds").value === "other" ? askSeconds() : act("players", players())));
    $("hint").addEventListener("click", () => act("hint"));
    $("move-now").addEventListener("click", () => act(state.held ? "resume" : "stop"));
    $("analyse").addEventListener("click", () => act("analysis", { on: !state.analysis }));
    $("nav-first").addEventListener("click", () => step(-Infinity));
    $("nav-back").addEventListener("click", () => step(-1));
    $("nav-forward").addEventListener("click", () => step(1));
    $("nav-last").addEventListener("click", () => step(Infinity));
    $("move-form").addEventListener("submit", async (event) => {
      event.preventDefault();
      if (!confirmReplaceRest()) return;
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
      closePdnList();
      $("pdn-dialog").showModal();
    });
    $("pdn-form").addEventListener("submit", (event) => {
      if (event.submitter && event.submitter.value === "load") {
        event.preventDefault();
        closePdnList();
        loadPdn();
      }
    });
    $("pdn-file").addEventListener("change", (event) => {
      const file = event.target.files[0] || null;
      ui.pdnFile = file;
      $("pdn-text").value = "";
      $("pdn-text").placeholder = file ? `${file.name} (${Math.ceil(file.size / 1024)} KB) is loaded as it stands` : "";
      closePdnList();
      $("pdn-error").textContent = "";
    });
    $("pdn-text").addEventListener("input", () => {
      closePdnList();  // it lists the text as it was
      if (!ui.pdnFile) return;
      ui.pdnFile = null;
      $("pdn-file").value = "";
      $("pdn-text").placeholder = "";
    });
    $("pdn-previous").addEventListener("click", () => {
      if (ui.pdnPage) listPdn(Math.max(1, ui.pdnPage.from - ui.pdnPage.page));
    });
    $("pdn-next").addEventListener("click", () => {
      if (ui.pdnPage) listPdn(ui.pdnPage.from + ui.pdnPage.page);
    });
    const showFrom = () => {
      const from = Math.floor(Number($("pdn-from").value));
      if (!ui.pdnPage || !(from >= 1)) return;
      listPdn(Math.min(from, ui.pdnPage.total));
    };
    $("pdn-show").addEventListener("click", showFrom);
    $("pdn-from").addEventListener("keydown", (event) => {
      if (event.key !== "Enter") return;
      event.preventDefault();  // not the dialog's Load
      showFrom();
    });

    document.addEventListener("keydown", (event) => {
      const target = event.target;
      if (target.closest && target.closest("input, textarea, select, dialog")) return;
      if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
      const moves = { ArrowLeft: -1, ArrowRight: 1, Home: -Infinity, End: Infinity };
      if (event.key in moves) {
        event.preventDefault();
        step(moves[event.key]);
        return;
      }
      // A key that stands for a button does what the button does, and only
      // when the button can.
      const buttons = { f: "flip", h: "hint", n: "new-game", u: "undo", " ": "move-now" };
      const button = buttons[event.key.toLowerCase()];
      // Space on a focused button or link presses that one.
      if (event.key === " " && target.closest && target.closest("button, a")) return;
      if (button && !ui.setup && !$(button).disabled) {
        event.preventDefault();
        $(button).click();
      } else if (event.key === "?") {
        event.preventDefault();
        $("keys-dialog").showModal();
      }
    });
    $("keys-button").addEventListener("click", () => $("keys-dialog").showModal());
  }

  wire();
  TavrinClock.start(() => { if (state) act("clock"); });
  TavrinAnalysis.attach({ act, notation });
  start();
})();
