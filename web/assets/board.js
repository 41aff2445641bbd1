// The board drawn as SVG. It knows no rules: it draws what it is given (the
// pieces, the last move, the squares to highlight, a hint arrow) and reports
// the squares a person picks by click, drag or keyboard.

const SQUARE = 100;
const MARGIN = 32;
const FULL = 8 * SQUARE + 2 * MARGIN;
const NS = "http://www.w3.org/2000/svg";
const DRAG_START = 6;  // pixels of movement before a press becomes a drag
const STEP_MS = 160;   // the time a moving piece takes for each leg of its move

// Square numbers 1..32 as the engine's host counts them: number = 4y + 4 - x/2
// on the host's columns x and rows y; a1 is square 29 at x = 7, y = 7.
export function hostXY(square) {
  const y = Math.floor((square - 1) / 4);
  const x = 2 * (4 * y + 4 - square) + (y % 2);
  return { x, y };
}

function screenCell(square, flipped) {
  const { x, y } = hostXY(square);
  return flipped ? { col: x, row: 7 - y } : { col: 7 - x, row: y };
}

function squareAtCell(col, row, flipped) {
  const x = flipped ? col : 7 - col;
  const y = flipped ? 7 - row : row;
  if (col < 0 || col > 7 || row < 0 || row > 7 || (x + y) % 2 !== 0) return 0;
  return 4 * y + 4 - Math.floor(x / 2);
}

function center(square, flipped) {
  const { col, row } = screenCell(square, flipped);
  return { cx: MARGIN + col * SQUARE + SQUARE / 2, cy: MARGIN + row * SQUARE + SQUARE / 2 };
}

export function squareName(square) {
  const { x, y } = hostXY(square);
  return "abcdefgh"[7 - x] + (8 - y);
}

const DEFS = `
  <defs>
    <radialGradient id="white-piece" cx="40%" cy="35%" r="70%">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#d9d3c8"/>
    </radialGradient>
    <radialGradient id="black-piece" cx="40%" cy="35%" r="70%">
      <stop offset="0" stop-color="#5a5550"/><stop offset="1" stop-color="#151312"/>
    </radialGradient>
    <marker id="arrow-head" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="3" markerHeight="3" orient="auto-start-reverse">
      <path d="M0,0 L10,5 L0,10 z" fill="#1f5fa8"/>
    </marker>
  </defs>`;

function pieceSvg(letter, cx, cy, extra = "") {
  const white = letter === "w" || letter === "W";
  const king = letter === "W" || letter === "B";
  const fill = white ? "url(#white-piece)" : "url(#black-piece)";
  const edge = white ? "#6d655b" : "#000";
  const ring = white ? "#b3aa9c" : "#4a4541";
  let svg = `<g class="piece ${white ? "white" : "black"}${king ? " king" : ""}" ${extra} pointer-events="none">` +
    `<circle cx="${cx}" cy="${cy + 4}" r="38" fill="rgba(0,0,0,.28)"/>` +
    `<circle cx="${cx}" cy="${cy}" r="38" fill="${fill}" stroke="${edge}" stroke-width="2.5"/>` +
    `<circle cx="${cx}" cy="${cy}" r="27" fill="none" stroke="${ring}" stroke-width="2.5"/>`;
  if (king) {
    const s = 0.9;
    const crown = [[-22, 12], [-24, -12], [-11, 0], [0, -18], [11, 0], [24, -12], [22, 12]]
      .map(([x, y]) => `${cx + x * s},${cy + y * s}`).join(" ");
    svg += `<polygon points="${crown}" fill="#e0b133" stroke="#7a5a12" stroke-width="2.5" stroke-linejoin="round"/>`;
  }
  return svg + "</g>";
}

export function create(element, onPick) {
  const svg = document.createElementNS(NS, "svg");
  svg.setAttribute("viewBox", `0 0 ${FULL} ${FULL}`);
  svg.setAttribute("aria-hidden", "true");
  element.appendChild(svg);
  let view = { squares: [], flipped: false };
  let cursor = 0;
  let press = null;  // { square, x, y, dragging, ghost }
  // Focus the board got from a click or a touch: the arrow keys then still
  // step through the moves; from the keyboard (Tab) they move the cursor.
  let pointerFocus = false;
  let dropped = false;  // a piece just dragged to its square, which need not move again

  function svgPoint(event) {
    const point = svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(svg.getScreenCTM().inverse());
  }

  function squareUnder(event) {
    const p = svgPoint(event);
    return squareAtCell(Math.floor((p.x - MARGIN) / SQUARE), Math.floor((p.y - MARGIN) / SQUARE), view.flipped);
  }

  function draw() {
    const v = view;
    const parts = [DEFS, `<rect width="${FULL}" height="${FULL}" rx="10" fill="#3a2f26"/>`];
    for (let row = 0; row < 8; row++) {
      for (let col = 0; col < 8; col++) {
        const square = squareAtCell(col, row, v.flipped);
        const x = MARGIN + col * SQUARE, y = MARGIN + row * SQUARE;
        const colour = square ? "var(--dark-square)" : "var(--light-square)";
        const data = square ? ` data-square="${square}" data-name="${squareName(square)}" class="sq"` : "";
        parts.push(`<rect x="${x}" y="${y}" width="${SQUARE}" height="${SQUARE}" fill="${colour}"${data}/>`);
      }
    }
    const overlay = (square, fill, name = "") => {
      const { col, row } = screenCell(square, v.flipped);
      const named = name ? ` class="${name}" data-marks="${square}"` : "";
      parts.push(`<rect x="${MARGIN + col * SQUARE}" y="${MARGIN + row * SQUARE}" width="${SQUARE}" height="${SQUARE}" fill="${fill}" pointer-events="none"${named}/>`);
    };
    if (v.last) {
      v.last.path.forEach((square, i) =>
        overlay(square, i === 0 || i === v.last.path.length - 1 ? "rgba(246, 214, 74, .55)" : "rgba(246, 214, 74, .3)"));
    }
    if (v.selected) overlay(v.selected, "rgba(80, 170, 90, .55)", "selected");
    for (const square of v.entered || []) overlay(square, "rgba(80, 170, 90, .35)");
    for (let i = 0; i < 8; i++) {
      const file = v.flipped ? "hgfedcba"[i] : "abcdefgh"[i];
      const rank = v.flipped ? i + 1 : 8 - i;
      const c = MARGIN + i * SQUARE + SQUARE / 2;
      parts.push(`<text x="${c}" y="${FULL - 8}" class="coord" text-anchor="middle" font-size="23" fill="#eadfcb" pointer-events="none">${file}</text>`);
      parts.push(`<text x="${MARGIN / 2}" y="${c + 8}" class="coord" text-anchor="middle" font-size="23" fill="#eadfcb" pointer-events="none">${rank}</text>`);
    }
    v.squares.forEach((letter, i) => {
      if (!letter) return;
      const square = i + 1;
      const { cx, cy } = center(square, v.flipped);
      const lifted = press && press.dragging && press.square === square ? ` opacity=".35"` : "";
      parts.push(pieceSvg(letter, cx, cy, `data-piece="${square}"${lifted}`));
    });
    if (v.numbers) {
      for (let square = 1; square <= 32; square++) {
        const { col, row } = screenCell(square, v.flipped);
        parts.push(`<text x="${MARGIN + col * SQUARE + 5}" y="${MARGIN + row * SQUARE + 4}" dominant-baseline="hanging" font-size="17" font-weight="700" fill="#fff3dc" stroke="#5b3b24" stroke-width="3" paint-order="stroke" pointer-events="none" class="number">${square}</text>`);
      }
    }
    for (const square of v.steps || []) {
      const { cx, cy } = center(square, v.flipped);
      parts.push(`<circle cx="${cx}" cy="${cy}" r="40" fill="none" stroke="rgba(40, 120, 60, .85)" stroke-width="6" stroke-dasharray="10 8" pointer-events="none"/>`);
    }
    for (const square of v.targets || []) {
      const { cx, cy } = center(square, v.flipped);
      parts.push(`<circle cx="${cx}" cy="${cy}" r="16" fill="rgba(30, 110, 50, .8)" pointer-events="none" class="target"/>`);
    }
    if (v.hint) {
      const points = v.hint.path.map((square) => center(square, v.flipped)).map(({ cx, cy }) => `${cx},${cy}`).join(" ");
      parts.push(`<polyline points="${points}" fill="none" stroke="#1f5fa8" stroke-opacity=".8" stroke-width="14" stroke-linecap="round" stroke-linejoin="round" marker-end="url(#arrow-head)" pointer-events="none" class="hint-arrow"/>`);
    }
    if (cursor) {
      const { col, row } = screenCell(cursor, v.flipped);
      parts.push(`<rect x="${MARGIN + col * SQUARE + 3}" y="${MARGIN + row * SQUARE + 3}" width="${SQUARE - 6}" height="${SQUARE - 6}" fill="none" stroke="#1f5fa8" stroke-width="6" pointer-events="none"/>`);
    }
    svg.innerHTML = parts.join("");
  }

  svg.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const square = squareUnder(event);
    if (!square) return;
    event.preventDefault();
    if (document.activeElement !== element) pointerFocus = true;
    element.focus({ preventScroll: true });
    onPick(square);
    press = { square, x: event.clientX, y: event.clientY, dragging: false, ghost: null };
    svg.setPointerCapture(event.pointerId);
  });

  svg.addEventListener("pointermove", (event) => {
    if (!press) return;
    const letter = view.squares[press.square - 1];
    if (!press.dragging) {
      const moved = Math.hypot(event.clientX - press.x, event.clientY - press.y);
      if (moved < DRAG_START || !letter || view.selected !== press.square) return;
      press.dragging = true;
      draw();
    }
    const p = svgPoint(event);
    if (press.ghost) press.ghost.remove();
    const group = document.createElementNS(NS, "g");
    group.innerHTML = pieceSvg(letter, p.x, p.y);
    press.ghost = group;
    svg.appendChild(group);
  });

  const release = (event) => {
    if (!press) return;
    const { dragging, square } = press;
    if (press.ghost) press.ghost.remove();
    press = null;
    if (dragging) {
      dropped = true;
      const target = event.type === "pointerup" ? squareUnder(event) : 0;
      if (target && target !== square) onPick(target);
      else draw();
    }
  };
  svg.addEventListener("pointerup", release);
  svg.addEventListener("pointercancel", release);

  element.addEventListener("keydown", (event) => {
    const steps = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };
    if (event.key in steps) {
      if (pointerFocus && !cursor) return;
      event.preventDefault();
      event.stopPropagation();
      const start = cursor || (view.flipped ? 4 : 29);
      let { col, row } = screenCell(start, view.flipped);
      const [dc, dr] = steps[event.key];
      // Diagonal neighbours first, so that each key press lands on a dark square.
      const tries = dc ? [[dc, -1], [dc, 1]] : [[-1, dr], [1, dr]];
      for (const [tc, tr] of tries) {
        const square = squareAtCell(col + tc, row + tr, view.flipped);
        if (square) { cursor = square; break; }
      }
      if (!cursor) cursor = start;
      draw();
    } else if ((event.key === "Enter" || event.key === " ") && cursor) {
      event.preventDefault();
      onPick(cursor);
    } else if (event.key === "Escape") {
      onPick(0);
    }
  });
  element.addEventListener("blur", () => {
    pointerFocus = false;
    if (cursor) { cursor = 0; draw(); }
  });

  // Slides the piece now on the move's last square along the move's path:
  // drawn already where it lands, it starts offset back at the first square.
  function animate(move) {
    const path = move.path;
    const end = center(path[path.length - 1], view.flipped);
    const piece = svg.querySelector(`g[data-piece="${path[path.length - 1]}"]`);
    if (!piece || !piece.animate) return;
    const frames = path.map((square) => {
      const { cx, cy } = center(square, view.flipped);
      return { transform: `translate(${cx - end.cx}px, ${cy - end.cy}px)` };
    });
    piece.animate(frames, { duration: Math.min(STEP_MS * (path.length - 1), 600), easing: "ease-out" });
  }

  return {
    // `moved`, when given, is the move that led to this view, to be shown moving.
    render(next, moved) {
      view = next;
      draw();
      if (moved && !press && !dropped) animate(moved);
      if (moved) dropped = false;
    },
  };
}
