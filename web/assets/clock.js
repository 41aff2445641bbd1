// The two clocks of a game with time controls. The server keeps the time;
// the page only counts the running clock down from the last state it was
// sent, and asks the server to look at the clock when it shows zero.

const TICK_MS = 100;
let shown = null;      // the server's clock figures, or null for a game without clocks
let receivedAt = 0;    // when they came, on the page's own clock
let flagAsked = false; // the server was asked once about this running clock
let onFlag = () => {};

const $ = (id) => document.getElementById(id);

// 4:05 above ten seconds, 9.4 below.
function format(seconds) {
  const left = Math.max(0, seconds);
  if (left < 10) return left.toFixed(1);
  const whole = Math.floor(left);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

function leftOf(side) {
  if (!shown) return 0;
  const spent = shown.running === side ? (performance.now() - receivedAt) / 1000 : 0;
  return shown[side] - spent;
}

function draw() {
  $("clocks").hidden = !shown;
  if (!shown) return;
  for (const side of ["white", "black"]) {
    const face = $(`clock-${side}`);
    const left = leftOf(side);
    face.querySelector(".clock-time").textContent = format(left);
    face.classList.toggle("running", shown.running === side);
    face.classList.toggle("low", left < 10);
  }
  if (shown.running && leftOf(shown.running) <= 0 && !flagAsked) {
    flagAsked = true;
    onFlag();
  }
}

// `flag` is called when the running clock shows zero.
export function start(flag) {
  onFlag = flag;
  setInterval(draw, TICK_MS);
}

// The clock of a new state from the server (null: no clocks).
export function show(clock) {
  const running = shown && shown.running;
  shown = clock || null;
  receivedAt = performance.now();
  if (!shown || shown.running !== running) flagAsked = false;
  draw();
}

// The time control chosen for a new game: {} for none.
export function control() {
  const [minutes, increment] = $("clock-control").value.split("+").map(Number);
  return minutes > 0 ? { minutes, increment } : {};
}
