"""The page of `tavrin serve` in headless chromium: a move by two clicks and
the engine's reply, undo, flip, a hint, an analysis, a capture back to its
own square entered by clicks and by a drag, a PDN loaded and stepped
through, a collection of an old encoding listed in pages, a position set up
from a FEN, screenshots of the board; a game on clocks, resigned; sixteen tabs
each playing its own game; a new tab with the table full of games and with
the server refusing at first; the page reconnecting to a restarted server
and getting its game back from the games file; My games listing the games
kept and reopening one. Every server it starts keeps its games in a file of
a temporary folder.

With --url it plays one game on a server already running (tavrin.exe under
Wine): a move by two clicks and the engine's reply, then the engine against
itself to the end."""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import Select, WebDriverWait

TIMEOUT = 30

PDN = """[Event "Browser test"]
[White "First"]
[Black "Second"]
[Result "*"]

1. c3-d4 {a sound start} f6-g5 2. b2-c3 g7-f6 *
"""
# The position after 1. c3-d4 f6-g5, and after 2. b2-c3 as well.
AFTER_TWO_PLIES = "W:W18,21,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,16"
AFTER_THREE_PLIES = "B:W18,21,22,23,24,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,16"
SET_UP = "B:W22,K29:B5,6"
# White's first move gives Black a shot: a5-b4, a3:c5 forced, and b6:d4:f2
# takes two. The captures are forced and unmarked.
BLUNDER_PDN = """[Event "Shot"]
[White "First"]
[Black "Second"]
[Result "*"]
[FEN "W:Wa3,c1,d2,h2:Ba5,a7,b6,h8"]

1. d2-e3 a5-b4 2. a3:c5 b6:d4:f2 *
"""
ANALYSIS_DEPTH = "6"


# The games file of every server the test starts: never the user's own.
GAMES = os.path.join(tempfile.mkdtemp(prefix="tavrin-games-"), "games.pdn")


def start_server(tavrin, port=0, games=GAMES, more=()):
    server = subprocess.Popen([tavrin, "serve", "--port", str(port), "--games", games, *more], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    line = server.stdout.readline()
    match = re.search(r"http://[^ ]+/", line)
    if not match:
        server.kill()
        sys.exit(f"tavrin serve printed no URL: {line!r}")
    # A pipe nobody empties would stop the server once full.
    threading.Thread(target=server.stdout.read, daemon=True).start()
    return server, match.group(0)


def stop_server(server):
    """Ctrl-C; the exit status, or a text saying it had to be killed."""
    server.send_signal(signal.SIGINT)
    try:
        return server.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        server.kill()
        return "none: it had to be killed"


def start_browser(chromium, driver_path, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     f"--user-data-dir={profile}", "--window-size=1200,900"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver_path), options=options)


class Page:
    def __init__(self, driver):
        self.driver = driver

    def wait(self, condition, what):
        # The page redraws its lists on every state: an element found may be
        # replaced before it is read.
        wait = WebDriverWait(self.driver, TIMEOUT, ignored_exceptions=[StaleElementReferenceException])
        try:
            return wait.until(lambda _: condition())
        except TimeoutException:
            status = self.driver.find_element(By.ID, "status").text
            raise AssertionError(f"waited in vain for {what}; the page says: {status!r}")

    def find(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def click_square(self, square, attempts=5):
        # The board is drawn again for every state the server sends (an
        # analysis sends several a second): a square found may be replaced
        # before the click reaches it, and is then found again.
        for attempt in range(attempts):
            try:
                self.find(f'rect[data-square="{square}"]').click()
                return
            except StaleElementReferenceException:
                if attempt == attempts - 1:
                    raise

    def piece(self, square):
        found = self.driver.find_elements(By.CSS_SELECTOR, f'g[data-piece="{square}"]')
        return found[0].get_attribute("class") if found else ""

    def click_move(self, index, attempts=5):
        # The move list too is drawn again for every state: a stale button is
        # found again.
        for attempt in range(attempts):
            try:
                self.moves()[index].click()
                return
            except StaleElementReferenceException:
                if attempt == attempts - 1:
                    raise

    def moves(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#move-list button[data-ply]:not([data-ply='0'])")

    def fen(self):
        return self.find("#fen").get_attribute("value")

    def button(self, element_id):
        self.find(f"#{element_id}").click()

    def connection(self):
        return self.find("#connection").text

    def status(self):
        return self.find("#status").text

    def answer_question(self, words, accept=True):
        """The page asks before replacing a game: the question must hold `words`."""
        alert = WebDriverWait(self.driver, TIMEOUT).until(expected_conditions.alert_is_present())
        text = alert.text
        if accept:
            alert.accept()
        else:
            alert.dismiss()
        check(words in text, f"the page asked {text!r}")

    def board_ready(self):
        self.wait(lambda: page_ready(self), "the board")

    def play_first_move(self):
        """c3-d4 by two clicks, at 0.1 s a move for the engine, which plays Black."""
        Select(self.find("#seconds")).select_by_value("0.1")
        self.wait(lambda: self.find("#seconds").get_attribute("value") == "0.1", "the time per move")
        self.click_square(22)
        self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the destinations of c3")
        self.click_square(18)


def set_up(page, fen):
    """A new game from `fen` by the set-up panel."""
    page.button("setup")
    page.find("#fen-input").clear()
    page.find("#fen-input").send_keys(fen)
    asks = len(page.moves()) > 0
    page.find("#fen-form button").click()
    if asks:
        page.answer_question("replaces the game")
    page.wait(lambda: page.fen() == fen, f"the position {fen}")


def choose_sides(page, white, black, seconds="0.1"):
    for element_id, value in (("white", white), ("black", black), ("seconds", seconds)):
        Select(page.find(f"#{element_id}")).select_by_value(value)
        page.wait(lambda: page.find(f"#{element_id}").get_attribute("value") == value, f"{element_id}: {value}")


def play_any_move(page):
    """Clicks the own pieces in turn until one shows destinations, then
    clicks the first of them; the board alone is touched."""
    # Each click redraws the board: the squares are read first.
    squares = [piece.get_attribute("data-piece")
               for piece in page.driver.find_elements(By.CSS_SELECTOR, "g.piece.white")]
    for square in squares:
        page.click_square(square)
        targets = page.driver.find_elements(By.CSS_SELECTOR, "circle.target")
        if targets:
            ActionChains(page.driver).move_to_element(targets[0]).click().perform()
            return
    raise AssertionError("White had no move to click")


def page_ready(page):
    return page.driver.find_elements(By.CSS_SELECTOR, 'rect[data-square="22"]') and page.piece(22)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_no_script_errors(driver):
    # Refused requests show as network errors, on purpose; script errors, and
    # anything the page's security policy blocked, do not.
    errors = [entry for entry in driver.get_log("browser")
              if entry["level"] == "SEVERE" and entry.get("source") != "network"]
    check(not errors, f"the page logged errors: {errors}")


def run(page, out):
    driver = page.driver
    page.board_ready()
    # A move by two clicks; the engine, playing Black, answers on the board.
    page.play_first_move()
    page.wait(lambda: len(page.moves()) == 2, "the engine's reply")
    check("white" in page.piece(18), "c3-d4 left no white man on d4")
    check(page.find("#move-list").text.startswith("Start position\n1.\nc3-d4"), "the move list shows c3-d4 first")
    check("depth" in page.moves()[1].text, "the engine's move carries its last search line")

    page.button("undo")
    page.wait(lambda: len(page.moves()) == 0, "the undo of both moves")
    check("white" in page.piece(22) and not page.piece(18), "undo restored c3")

    before = page.find('rect[data-square="1"]').get_attribute("x")
    page.button("flip")
    page.wait(lambda: page.find('rect[data-square="1"]').get_attribute("x") != before, "the flipped board")
    page.button("flip")

    page.button("hint")
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "polyline.hint-arrow"), "the hint arrow")
    check(len(page.moves()) == 0, "a hint plays no move")

    page.button("analyse")
    # Every finished depth shows a line, not its move alone, and the panel says
    # where it is from. The rows are drawn anew with every line: read at once.
    rows_script = """return [...document.querySelectorAll('#lines tbody tr')].map(row => ({
        depth: Number(row.cells[0].textContent), moves: row.querySelectorAll('.pv-move').length,
        text: row.textContent, final: row.classList.contains('final')}));"""
    page.wait(lambda: sum(1 for row in page.driver.execute_script(rows_script) if row["depth"] >= 5) >= 2,
              "analysis lines of depth 5 and more")
    deep_rows = [row for row in page.driver.execute_script(rows_script) if row["depth"] >= 5 and not row["final"]]
    check(deep_rows and all(row["moves"] >= 3 for row in deep_rows),
          f"an analysis shows its depths as {[row['text'] for row in deep_rows]}")
    check("table" in page.find("#line-note").text, f"the panel says of its lines {page.find('#line-note').text!r}")
    page.button("move-now")
    page.wait(lambda: page.find("#analyse").get_attribute("aria-pressed") == "false", "the analysis to stop")
    check(len(page.moves()) == 0, "an analysis plays no move")
    all_moves(page)

    # Engine on neither side, so that the loaded game stays as it is.
    Select(page.find("#black")).select_by_value("human")
    page.wait(lambda: page.find("#black").get_attribute("value") == "human", "Black played by a person")
    page.button("load-pdn")
    page.find("#pdn-text").send_keys(PDN)
    page.button("pdn-load")
    page.wait(lambda: len(page.moves()) == 4, "the loaded game")
    check("First – Second" in page.find("#game-record").text, "the loaded game's players are shown")
    check("Browser test" in page.find("#game-record").text, "the loaded game's event is shown")
    check("a sound start" in page.moves()[0].text, "the comment is shown beside its move")
    body = page.find("body")
    body.send_keys(Keys.HOME)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "0", "the start")
    body.send_keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "1", "move 1")
    body.send_keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.fen() == AFTER_TWO_PLIES, "the position after two plies")
    page.click_move(2)
    page.wait(lambda: page.fen() == AFTER_THREE_PLIES, "the position after three plies")
    body.send_keys(Keys.END)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "4", "the end")
    arrow_keys(page)
    letter_keys(page)

    # The page at work, for the README: the engine's lines of an analysis and
    # the destinations of a picked piece. Also as a phone shows it.
    page.button("analyse")
    page.wait(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, "#lines tbody tr")) >= 4, "analysis lines")
    page.click_square(22)
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the destinations of c3")
    page.driver.save_screenshot(os.path.join(out, "browser-page.png"))
    page.driver.set_window_size(390, 844)
    time.sleep(0.3)
    page.driver.save_screenshot(os.path.join(out, "browser-phone.png"))
    page.driver.set_window_size(1200, 900)
    page.button("move-now")
    page.wait(lambda: page.find("#analyse").get_attribute("aria-pressed") == "false", "the analysis to stop")

    page.button("setup")
    page.find("#fen-input").send_keys("W:W33:B1")
    page.find("#fen-form button").click()
    page.answer_question("replaces the game")
    page.wait(lambda: "bad square" in page.find("#setup-error").text, "the reason a bad FEN is refused")
    page.find("#fen-input").clear()
    page.find("#fen-input").send_keys(SET_UP)
    page.find("#fen-form button").click()
    page.answer_question("replaces the game")
    page.wait(lambda: page.fen() == SET_UP, "the set-up position")
    check("king" in page.piece(29), "a king on a1")
    check(len(page.moves()) == 0, "a set-up position starts a new game")

    page.find("#numbers").click()
    page.find("#board").screenshot(os.path.join(out, "browser-board.png"))
    page.find("#numbers").click()
    check_no_script_errors(driver)


# The contrast (WCAG) of the text of each element under `root` that shows
# text of its own, with the background it is drawn on.
TEXT_CONTRAST = """
const rgb = (text) => text.match(/[\\d.]+/g).map(Number);
const luminance = ([r, g, b]) => {
  const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
};
const background = (e) => {
  for (; e; e = e.parentElement) {
    const colour = rgb(getComputedStyle(e).backgroundColor);
    if (colour.length < 4 || colour[3] > 0) return colour;
  }
  return [255, 255, 255];
};
return [...document.querySelectorAll(arguments[0])]
  .filter((e) => e.offsetParent !== null && !e.disabled && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
  .map((e) => {
    const [a, b] = [luminance(rgb(getComputedStyle(e).color)), luminance(background(e))].sort((x, y) => y - x);
    return [e.id || e.className || e.tagName, (a + 0.05) / (b + 0.05)];
  });
"""


def phone_checks(page, selector, where):
    """At 390x844: every control of the page 44x44 px at least, nothing wider
    than the screen, and the text under `selector` at 4.5:1 at least."""
    driver = page.driver
    check_fits(page, (390, 844))
    small = driver.execute_script(SMALL_CONTROLS)
    check(not small, f"{where}: on a phone these controls are under 44x44 px: {small}")
    wide = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
    check(wide <= 0, f"{where}: the page is {wide} px wider than a phone")
    ratios = driver.execute_script(TEXT_CONTRAST, selector)
    check(ratios and all(ratio >= 4.5 for _, ratio in ratios), f"{where}: the text's contrast: {ratios}")
    driver.set_window_size(1200, 900)


# Each row of "All moves" as drawn, read at once: the rows are drawn anew
# with every state.
SCORE_ROWS = """return [...document.querySelectorAll('#move-scores button')].map(b => ({
    path: b.dataset.path, move: b.querySelector('.score-move').textContent,
    eval: b.querySelector('.score-eval').textContent, current: b.getAttribute('aria-current') === 'true'}));"""


def score_rows(page):
    return page.driver.execute_script(SCORE_ROWS)


def all_moves(page, words="depth"):
    """"All moves" lists the seven moves of the start, each once with its
    evaluation; a click shows the position after one on the board and leaves
    the game as it was."""
    fen = page.fen()
    page.button("all-moves")
    page.wait(lambda: words in page.find("#scores-progress").text, "every move scored")
    rows = score_rows(page)
    check(len(rows) == 7 and len({row["path"] for row in rows}) == 7, f"All moves lists {rows}")
    check(all(re.fullmatch(r"[+−]?\d+\.\d\d", row["eval"]) for row in rows), f"each move's evaluation: {rows}")
    phone_checks(page, "#move-scores span, #scores-progress", "All moves")
    shown = rows[2]
    start, end = (int(square) for square in shown["path"].split("-"))
    page.driver.execute_script(
        "document.querySelector(`#move-scores button[data-path='${arguments[0]}']`).click()", shown["path"])
    page.wait(lambda: page.find("#scores-preview").is_displayed(), "the preview")
    page.wait(lambda: "white" in page.piece(end) and not page.piece(start), "the position after the move on the board")
    check(any(row["current"] for row in score_rows(page)), "the previewed move is marked")
    check(page.fen() == fen and len(page.moves()) == 0, "a previewed move leaves the game as it was")
    # The board is a preview: a man that could move in the game is not picked.
    other = next(int(row["path"].split("-")[0]) for row in rows if not row["path"].startswith(f"{start}-"))
    page.click_square(other)
    check(not page.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the preview takes no move")
    page.button("scores-back")
    page.wait(lambda: "white" in page.piece(start) and not page.piece(end), "the game's position again")
    check(not page.find("#scores-preview").is_displayed(), "the preview ended")
    page.button("all-moves")
    page.wait(lambda: not page.find("#move-scores").is_displayed(), "All moves off")
    check(page.fen() == fen and len(page.moves()) == 0, "All moves leaves the game as it was")


# Two puzzles as tavrin puzzles writes them; the first has a reply to answer.
PUZZLES = """[Event "Этюды"]
[SetUp "1"]
[FEN "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"]

1. 22-18 11-15 2. 18x11 *

[Event "Этюды"]
[SetUp "1"]
[FEN "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"]

1. 23-19 *
"""


def puzzle_status(page):
    return page.find("#puzzle-status").text


def puzzles(page, words=("of 2", "Wrong", "Right!", "Solved"), solved_page=lambda: None, name="puzzles.pdn"):
    """A small file of puzzles loaded from disk: a wrong move told and taken
    back, the hint's piece marked, the line's reply played by the board, the
    puzzle solved and the next one offered; the game as it was after."""
    title, wrong, right, solved = words
    fen, plies = page.fen(), len(page.moves())
    folder = tempfile.mkdtemp(prefix="tavrin-puzzles-")
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(PUZZLES)
    page.button("load-pdn")
    page.find("#pdn-file").send_keys(path)
    page.button("pdn-puzzles")
    page.wait(lambda: page.find("#puzzle-panel").is_displayed(), "the puzzle panel")
    check(title in page.find("#puzzle-title").text, f"the puzzle's title {page.find('#puzzle-title').text!r}")
    page.wait(lambda: "white" in page.piece(23) and not page.piece(18), "the puzzle's position")
    page.click_square(23)
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the destinations of c3")
    page.click_square(19)
    page.wait(lambda: wrong in puzzle_status(page), "the wrong move told")
    phone_checks(page, "#puzzle-panel h2, #puzzle-panel p, #puzzle-panel button", "a wrong move of a puzzle")
    check("white" in page.piece(23) and not page.piece(19), "the wrong move is taken back")
    page.button("puzzle-hint")
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, 'rect.selected[data-marks="22"]'), "the hint's piece")
    page.click_square(22)
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the destinations of the piece")
    page.click_square(18)
    page.wait(lambda: right in puzzle_status(page), "the right move answered")
    page.wait(lambda: "black" in page.piece(15) and not page.piece(11), "the line's reply on the board")
    page.click_square(18)
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the capture's destination")
    page.click_square(11)
    page.wait(lambda: solved in puzzle_status(page), "the puzzle solved")
    check("primary" in page.find("#puzzle-next").get_attribute("class"), "the next puzzle offered")
    solved_page()
    phone_checks(page, "#puzzle-panel h2, #puzzle-panel p, #puzzle-panel button", "a puzzle solved")
    page.button("puzzle-next")
    page.wait(lambda: "2" in page.find("#puzzle-title").text and solved not in puzzle_status(page), "the next puzzle")
    page.button("puzzle-leave")
    page.wait(lambda: not page.find("#puzzle-panel").is_displayed(), "back to the game")
    check(page.fen() == fen and len(page.moves()) == plies, "the puzzles leave the game as it was")
    shutil.rmtree(folder, ignore_errors=True)


def board_in_view(page):
    """The board wholly on screen, the page not scrolled."""
    return page.driver.execute_script(
        "const box = document.getElementById('board').getBoundingClientRect();"
        "return window.scrollY === 0 && box.top >= 0 && box.bottom <= window.innerHeight;")


def phone_scroll(page):
    """On a phone (390x844) the page never scrolls by itself: through a game
    played by clicks, with the engine answering and the move list growing,
    the board stays in view."""
    driver = page.driver
    driver.set_window_size(390, 844)
    choose_sides(page, "human", "engine")
    set_up(page, "W:W21,22,23,24,25,26,27,28:B5,6,7,8,9,10,11,12")
    driver.execute_script("window.scrollTo(0, 0)")
    page.wait(lambda: board_in_view(page), "the board in view at the top of the page")
    for turn in range(1, 9):
        if page.find("#banner").is_displayed():
            break
        played = len(page.moves())
        play_any_move(page)
        check(board_in_view(page), f"move {turn}: a click moved the page away from the board")
        page.wait(lambda: len(page.moves()) >= played + 2 or page.find("#banner").is_displayed(),
                  f"the engine's reply to move {turn}")
        check(board_in_view(page), f"move {turn}: the engine's reply moved the page away from the board")
    check(len(page.moves()) >= 6, f"only {len(page.moves())} plies were played")
    # The PDN dialog fits the phone's width, its file input too.
    page.button("load-pdn")
    overflow = driver.execute_script(
        "const dialog = document.getElementById('pdn-dialog').getBoundingClientRect();"
        "const input = document.getElementById('pdn-file').getBoundingClientRect();"
        "return Math.max(input.right - dialog.right, dialog.right - window.innerWidth);")
    check(overflow <= 0, f"the PDN dialog's file input overflows by {overflow} px")
    page.button("pdn-cancel")
    touch_sizes(page)
    driver.set_window_size(1200, 900)


# Every control a finger can reach that is smaller than 44x44 px: buttons,
# menus, links drawn as buttons, and check boxes with their labels.
SMALL_CONTROLS = """
const small = [];
const shown = (e) => e.offsetParent !== null || getComputedStyle(e).position === "fixed";
for (const e of document.querySelectorAll("button, select, a.button, input[type=checkbox]")) {
  const target = e.type === "checkbox" ? (e.closest("label") || e) : e;
  if (!shown(e) || e.closest("dialog:not([open])")) continue;
  const box = target.getBoundingClientRect();
  if (box.width < 43.5 || box.height < 43.5)
    small.push(`${e.id || e.className || e.tagName} ${box.width.toFixed(0)}x${box.height.toFixed(0)}`);
}
return small;
"""

# The smallest rendered size in px of the board's coordinates and numbers.
BOARD_TEXT_SIZE = """
let least = Infinity;
for (const text of document.querySelectorAll(".board text.coord, .board text.number"))
  least = Math.min(least, parseFloat(getComputedStyle(text).fontSize) * text.getScreenCTM().a);
return least;
"""


def touch_sizes(page):
    """At 390x844 every control is at least 44x44 px, and the board's
    coordinates and square numbers at least 11 px."""
    driver = page.driver
    driver.execute_script("window.scrollTo(0, 0)")
    small = driver.execute_script(SMALL_CONTROLS)
    check(not small, f"on a phone these controls are under 44x44 px: {small}")
    numbers = page.find("#numbers")
    if not numbers.is_selected():
        driver.execute_script("arguments[0].click()", numbers)
    page.wait(lambda: driver.find_elements(By.CSS_SELECTOR, ".board text.number"), "the square numbers")
    size = driver.execute_script(BOARD_TEXT_SIZE)
    check(size >= 11, f"on a phone the board's coordinates or numbers are {size:.1f} px")
    driver.execute_script("arguments[0].click()", numbers)


def arrow_keys(page):
    """The arrow keys step through the moves, also after a click on the board
    gave it the focus; only a board focused from the keyboard takes them for
    its cursor."""
    driver = page.driver
    current = lambda: page.find("#move-list button.current").get_attribute("data-ply")
    end = current()
    cursor = 'rect[stroke="#1f5fa8"]'
    page.click_square(22)
    check(driver.switch_to.active_element.get_attribute("id") == "board", "a click focuses the board")
    ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
    page.wait(lambda: current() == str(int(end) - 1), "ArrowLeft after a click on the board to step back")
    check(not driver.find_elements(By.CSS_SELECTOR, cursor), "a click showed the keyboard cursor")
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
    page.wait(lambda: current() == end, "ArrowRight to step forward")
    # Focused as Tab focuses it: the arrows move the cursor, not the game.
    driver.execute_script("document.getElementById('board').blur(); document.getElementById('board').focus()")
    ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
    page.wait(lambda: driver.find_elements(By.CSS_SELECTOR, cursor), "the keyboard cursor")
    check(current() == end, "the board's cursor keys stepped through the game")
    driver.execute_script("document.getElementById('board').blur()")


def letter_keys(page):
    """f flips the board; ? shows the keys."""
    body = page.find("body")
    body.send_keys("f")
    page.wait(lambda: page.find("#flip").get_attribute("aria-pressed") == "true", "f to flip the board")
    body.send_keys("f")
    page.wait(lambda: page.find("#flip").get_attribute("aria-pressed") == "false", "f to flip it back")
    body.send_keys("?")
    page.wait(lambda: page.find("#keys-dialog").is_displayed(), "the keys on ?")
    check("new game" in page.find("#keys-dialog").text, "the keys name n")
    page.find("#keys-dialog button").click()
    page.wait(lambda: not page.find("#keys-dialog").is_displayed(), "the keys to close")


def animation(page):
    """A move slides its piece to its square, unless Animate moves is off."""
    driver = page.driver
    choose_sides(page, "human", "human")
    set_up(page, "W:W22,27:B4,9")
    driver.execute_script("""
        window.animatedPieces = [];
        const animate = Element.prototype.animate;
        Element.prototype.animate = function (...options) {
          window.animatedPieces.push(this.getAttribute("data-piece"));
          return animate.apply(this, options);
        };""")
    page.click_square(22)
    page.click_square(18)
    page.wait(lambda: len(page.moves()) == 1, "c3-d4")
    page.wait(lambda: driver.execute_script("return window.animatedPieces").count("18") == 1, "c3-d4 to slide")
    page.find("#animate").click()
    page.click_square(9)
    page.click_square(13)
    page.wait(lambda: len(page.moves()) == 2, "b6-a5")
    time.sleep(0.3)
    check("13" not in driver.execute_script("return window.animatedPieces"), "a move slid with Animate moves off")
    page.find("#animate").click()


def stale_messages(page):
    """The reproach for a piece that may not move goes once the right
    capture is under way, and stays gone after the engine's reply."""
    choose_sides(page, "human", "engine")
    set_up(page, "W:W22,27:B1,18")
    page.click_square(27)
    page.wait(lambda: "capture is compulsory" in page.status(), "the reason f2 may not move")
    page.click_square(22)
    page.wait(lambda: "compulsory" not in page.status(), "the message to go once c3 is picked")
    page.click_square(15)
    page.wait(lambda: len(page.moves()) == 2, "the capture and the engine's reply")
    check("compulsory" not in page.status(), f"the page still says {page.status()!r}")


def no_silent_overwrite(page):
    """New game, and a move at an earlier position, ask first; a no keeps
    the game as it was."""
    played = len(page.moves())
    check(played > 0, "a game with moves to keep")
    page.button("new-game")
    page.answer_question("replaces the game", accept=False)
    time.sleep(0.3)
    check(len(page.moves()) == played, "a New game refused still replaced the game")
    page.click_move(0)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "1", "move 1 shown")
    page.click_move(1)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "2", "move 2 shown")
    page.find("#move-text").send_keys("c3-b4\n")
    page.answer_question("replaces the rest", accept=False)
    time.sleep(0.3)
    check(len(page.moves()) == played, "a move refused at an earlier position still replaced the rest")
    page.find("#move-text").clear()
    page.find("#nav-last").click()


def forced_move(page):
    """The engine's forced reply is told as one, not weighed at 0.00."""
    choose_sides(page, "human", "engine")
    set_up(page, "W:W22,27:B4,18")
    page.click_square(22)
    page.click_square(15)
    page.wait(lambda: len(page.moves()) == 2, "the capture and the engine's only reply")
    text = page.find("#eval-text").text
    check("forced move" in text and "0.00" not in text, f"the engine's forced move is shown as {text!r}")
    check("forced move" in page.moves()[1].text, f"the move list shows {page.moves()[1].text!r}")


def bar_share(page):
    """The white part of the evaluation bar, in per cent."""
    return float(page.find("#eval-fill").get_attribute("style").split("height:")[1].split("%")[0])


def forced_bar(page):
    """A forced hint weighs nothing: the evaluation bar keeps the engine's
    evaluation of two men up for Black instead of falling back to even."""
    choose_sides(page, "human", "human")
    set_up(page, "B:W29:B1,2,3")
    choose_sides(page, "human", "engine")
    page.wait(lambda: len(page.moves()) == 1 and page.find("#eval-text").text != "–", "the engine's move")
    page.wait(lambda: bar_share(page) < 35, "the bar showing Black ahead")
    before = bar_share(page)
    page.button("hint")
    page.wait(lambda: "forced" in page.find("#search-state").text, "the forced hint")
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "polyline.hint-arrow"), "the hint's arrow")
    check(bar_share(page) == before, f"a forced hint moved the bar from {before}% to {bar_share(page)}%")
    text = page.find("#eval-text").text
    check("forced move" in text and "0.00" not in text, f"the forced hint's evaluation is shown as {text!r}")
    # The engine's closing eval 0 of a forced move is no score: no row says it.
    rows = page.driver.find_elements(By.CSS_SELECTOR, "#lines tbody tr")
    check(rows and "final" not in rows[0].get_attribute("class"), "a forced hint's closing line is the bold top row")
    check(all("0.00" not in row.text and "forced" in row.text for row in rows),
          f"a forced hint's lines read {[row.text for row in rows]}")


def loop_captures(page):
    """A compulsory capture that comes back to its square, entered on the
    board alone: the piece, its square again (the page asks which way and
    rings the first landing squares), the square both routes land on
    second, then the next; the first landing square of the other loop
    alone; and a drag to a route's first landing square."""
    driver = page.driver
    rings = lambda: driver.find_elements(By.CSS_SELECTOR, "circle[stroke-dasharray]")
    first_move = lambda: page.moves()[0].text.split("\n")[0] if page.moves() else ""
    choose_sides(page, "human", "human")

    set_up(page, "W:W23:B10,11,18,19")
    page.click_square(23)
    page.wait(lambda: len(rings()) == 2, "the rings on c5 and g5 once e3 is picked")
    page.click_square(23)
    page.wait(lambda: "more than one way" in page.status(), "the page to ask for the next landing square")
    check(len(rings()) == 2, f"e3 picked again shows {len(rings())} rings")
    check(driver.find_elements(By.CSS_SELECTOR, "circle.target"), "e3 picked again dropped the piece")
    page.click_square(7)
    page.wait(lambda: len(rings()) == 2 and "more than one way" in page.status(), "the rings after e7")
    page.click_square(16)
    page.wait(lambda: len(page.moves()) == 1, "the capture through e7 and g5")
    check(first_move() == "e3:c5:e7:g5:e3", f"the capture played is {first_move()!r}")

    set_up(page, "W:W22:B9,10,17,18")
    page.click_square(22)
    page.wait(lambda: len(rings()) == 2, "the rings on a5 and e5 once c3 is picked")
    page.click_square(13)
    page.wait(lambda: len(page.moves()) == 1, "the capture through a5")
    check(first_move() == "c3:a5:c7:e5:c3", f"the capture played is {first_move()!r}")

    set_up(page, "W:W23:B10,11,18,19")
    # The board is drawn again as the piece is taken up: the way to g5 is
    # measured first, and the pointer moved by it.
    start, end = (page.find(f'rect[data-square="{square}"]').rect for square in (23, 16))
    ActionChains(driver).move_to_element(page.find('rect[data-square="23"]')).click_and_hold() \
        .move_by_offset(round(end["x"] - start["x"]), round(end["y"] - start["y"])).release().perform()
    page.wait(lambda: len(page.moves()) == 1, "the capture dragged to g5")
    check(first_move() == "e3:g5:e7:c5:e3", f"the capture dragged is {first_move()!r}")
    check_no_script_errors(driver)


COLLECTION = """[White "Good"]\n[Black "One"]\n1. c3-d4 f6-g5 *\n\n
[White "Broken"]\n[Event "Club"]\n1. c3-d4 c3-d4 *\n\n
[White "Third"]\n[Black "Game"]\n[Date "2024.05.01"]\n1. c3-b4 *\n"""


def loaded_game_waits(page):
    """A collection lists every game, a broken one with its reason; a game
    loaded with the engine to move waits until the person lets it play."""
    choose_sides(page, "human", "engine")
    asks = len(page.moves()) > 0
    page.button("load-pdn")
    page.find("#pdn-text").clear()
    page.find("#pdn-text").send_keys(COLLECTION)
    page.button("pdn-load")
    if asks:
        page.answer_question("replaces the game")
    page.wait(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, "#pdn-game-list li")) == 3, "the list of games")
    items = page.driver.find_elements(By.CSS_SELECTOR, "#pdn-game-list li")
    check("Broken" in items[1].text and "cannot be loaded" in items[1].text and "move 1" in items[1].text,
          f"the broken game is listed as {items[1].text!r}")
    check(not items[1].find_elements(By.CSS_SELECTOR, "button"), "a broken game offers no button to load it")
    check("2024.05.01" in items[2].text and "1 move" in items[2].text, f"the third game is listed as {items[2].text!r}")
    items[2].find_element(By.CSS_SELECTOR, "button").click()
    page.wait(lambda: len(page.moves()) == 1, "the third game loaded")
    page.wait(lambda: "Engine plays" in page.status(), "the page to say the engine waits")
    time.sleep(0.5)
    check(len(page.moves()) == 1, "the engine moved by itself in a loaded game")
    check(page.find("#move-now").text == "Engine plays", "the button that lets the engine play")
    page.button("move-now")
    page.wait(lambda: len(page.moves()) == 2, "the engine's move once let")


# An old Russian collection, written in Windows-1251: 120 games, the third
# of another variant, the 60th read only up to a move written as unknown.
CYRILLIC_NAMES = ["Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев", "Соколов"]


def old_collection(games=120):
    text = []
    for number in range(1, games + 1):
        white, black = CYRILLIC_NAMES[number % 8], CYRILLIC_NAMES[(number * 3 + 1) % 8]
        text.append(f'[Event "Первенство клуба {number}"]\n[White "{white}"]\n[Black "{black}"]\n'
                    f'[Result "1-0"]\n')
        if number == 3:
            text.append('[GameType "26"]\n')
        moves = "1. c3-d4 f6-g5 2. - g7-f6 *" if number == 60 else "1. c3-d4 f6-g5 2. b2-c3 g7-f6 3. a1-b2 1-0"
        text.append(f"\n{moves}\n\n")
    return "".join(text).encode("cp1251")


def list_items(page):
    return page.driver.find_elements(By.CSS_SELECTOR, "#pdn-game-list li")


def large_collection(page, out):
    """A file of 120 games in Windows-1251 is listed 50 at a time, in
    Cyrillic, the page saying once that it was converted; Next, Previous and
    Go to game page through it; a game read in part loads with the reason."""
    driver = page.driver
    folder = tempfile.mkdtemp(prefix="tavrin-pdn-")
    path = os.path.join(folder, "club.pdn")
    with open(path, "wb") as file:
        file.write(old_collection())
    try:
        asks = len(page.moves()) > 0
        page.button("load-pdn")
        page.find("#pdn-file").send_keys(path)
        page.button("pdn-load")
        if asks:
            page.answer_question("replaces the game")
        page.wait(lambda: len(list_items(page)) == 50, "the first page of the list")
        check(page.find("#pdn-range").text == "1–50 of 120", f"the list says {page.find('#pdn-range').text!r}")
        check(page.find("#pdn-converted").is_displayed(), "the page does not say the file was converted")
        check("Windows-1251" in page.find("#pdn-converted").text, "the conversion notice names the encoding")
        items = list_items(page)
        check(items[0].text.startswith("1.") and "Петров – Смирнов" in items[0].text,
              f"the first game is listed as {items[0].text!r}")
        check("cannot be loaded" in items[2].text and "GameType 26" in items[2].text,
              f"the game of another variant is listed as {items[2].text!r}")
        check(page.find("#pdn-previous").get_attribute("disabled") is not None, "Previous on the first page")
        for width, height, name in ((1280, 900, "browser-load-list.png"), (390, 844, "browser-load-list-phone.png")):
            driver.set_window_size(width, height)
            time.sleep(0.3)
            overflow = driver.execute_script(
                "const dialog = document.getElementById('pdn-dialog').getBoundingClientRect();"
                "const pager = document.getElementById('pdn-pager').getBoundingClientRect();"
                "return Math.max(pager.right - dialog.right, dialog.right - window.innerWidth);")
            check(overflow <= 0, f"at {width}x{height} the list's pager overflows by {overflow} px")
            driver.save_screenshot(os.path.join(out, name))
        page.button("pdn-next")
        page.wait(lambda: page.find("#pdn-range").text == "51–100 of 120", "the second page")
        items = list_items(page)
        check(items[0].text.startswith("51."), f"the second page begins with {items[0].text!r}")
        check("read in part" in items[9].text and "not given" in items[9].text,
              f"the game read in part is listed as {items[9].text!r}")
        page.find("#pdn-from").send_keys("101")
        page.button("pdn-show")
        page.wait(lambda: page.find("#pdn-range").text == "101–120 of 120", "the last page")
        check(len(list_items(page)) == 20, "the last page lists the last 20 games")
        check(page.find("#pdn-next").get_attribute("disabled") is not None, "Next on the last page")
        page.button("pdn-previous")
        page.wait(lambda: page.find("#pdn-range").text == "51–100 of 120", "the page before")
        driver.set_window_size(1200, 900)
        list_items(page)[9].find_element(By.CSS_SELECTOR, "button").click()
        page.wait(lambda: len(page.moves()) == 2, "the game read in part, loaded up to there")
        record = page.find("#game-record").text
        check(CYRILLIC_NAMES[60 % 8] in record, f"the loaded game's players are shown as {record!r}")
        page.wait(lambda: "read up to there" in page.status(), "the notice of the game read in part")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


TABS = 16


def graph_points(page):
    return page.driver.find_elements(By.CSS_SELECTOR, "#eval-graph circle.graph-point")


def current_ply(page):
    return page.find("#move-list button.current").get_attribute("data-ply")


def load_pdn_text(page, text):
    asks = len(page.moves()) > 0
    page.button("load-pdn")
    page.find("#pdn-text").clear()
    page.find("#pdn-text").send_keys(text)
    page.button("pdn-load")
    if asks:
        page.answer_question("replaces the game")


# The contrast (WCAG) of each analysis mark's text in the move list with the
# background it is drawn on, the highlighted move's included.
MARK_CONTRAST = """
const rgb = (text) => text.match(/[\\d.]+/g).map(Number);
const luminance = ([r, g, b]) => {
  const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
};
const background = (e) => {
  for (; e; e = e.parentElement) {
    const colour = rgb(getComputedStyle(e).backgroundColor);
    if (colour.length < 4 || colour[3] > 0) return colour;
  }
  return [255, 255, 255];
};
return [...document.querySelectorAll("#move-list .mark")].map((mark) => {
  const [a, b] = [luminance(rgb(getComputedStyle(mark).color)), luminance(background(mark))].sort((x, y) => y - x);
  return [mark.closest("button").className + " " + mark.textContent, (a + 0.05) / (b + 0.05)];
});
"""


def game_analysis(page, out):
    """Analyse game on a short game: a point per move on the graph, ?? on the
    blunder, the better move as an arrow, the graph's clicks and keys, the
    annotated PDN saved and loaded back with its marks."""
    driver = page.driver
    load_pdn_text(page, BLUNDER_PDN)
    page.wait(lambda: len(page.moves()) == 4 and page.find("#eval-graph").get_attribute("hidden"), "the shot game")
    Select(page.find("#annotate-depth")).select_by_value(ANALYSIS_DEPTH)
    page.button("annotate-game")
    page.wait(lambda: "Analysed at depth 6" in page.find("#annotate-progress").text, "the game's analysis")
    points = graph_points(page)
    check(len(points) == 4, f"the graph has {len(points)} points for 4 moves")
    check("mark-blunder" in points[0].get_attribute("class"), "the blunder is marked on the graph")
    check(all("mark-" not in point.get_attribute("class") for point in points[1:]), "a forced capture is marked")
    check(page.moves()[0].text.startswith("d2-e3??"), f"the move list shows {page.moves()[0].text!r}")
    # The mistakes at a glance: the blunder's stretch of the line in its
    # colour, each side's counts, and the blunder among the critical moments.
    check(driver.find_elements(By.CSS_SELECTOR, "#eval-graph line.graph-segment.mark-blunder"),
          "the blunder's segment of the graph is not coloured")
    counts = driver.execute_script(
        "return [...document.querySelectorAll('#mistakes-table tbody tr')].map(row => [...row.cells].map(cell => cell.textContent));")
    check(len(counts) == 2 and counts[0][1:4] == ["0", "0", "1"] and counts[1][1:4] == ["0", "0", "0"],
          f"the mistakes table reads {counts}")
    critical = page.driver.find_elements(By.CSS_SELECTOR, "#critical-list button")
    check(len(critical) == 1 and critical[0].text.startswith("1. d2-e3??"),
          f"the critical moments are {[button.text for button in critical]}")
    critical[0].click()
    page.wait(lambda: current_ply(page) == "1", "the position of the critical moment")

    # The pointer where the point of move 3 is drawn, the graph in view.
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", page.find("#eval-graph"))
    ActionChains(driver).move_to_element(page.find('#eval-graph circle[data-ply="3"]')).click().perform()
    page.wait(lambda: current_ply(page) == "3", "the move of the point clicked")
    page.find("#eval-graph").send_keys(Keys.ARROW_UP)
    page.wait(lambda: current_ply(page) == "1", "the marked move before")
    low = driver.execute_script(MARK_CONTRAST)
    check(low and all(ratio >= 4.5 for _, ratio in low), f"the marks' contrast: {low}")
    page.wait(lambda: driver.find_elements(By.CSS_SELECTOR, "polyline.hint-arrow"), "the better move's arrow")
    check("better" in page.find("#annotate-better").text, "the panel gives the better line")
    page.find("#eval-graph").send_keys(Keys.ARROW_RIGHT)
    page.wait(lambda: current_ply(page) == "2", "the next move, by the graph's key")
    page.find("#eval-graph").screenshot(os.path.join(out, "browser-graph.png"))
    driver.save_screenshot(os.path.join(out, "browser-analysis.png"))

    annotated = driver.execute_async_script(
        "const done = arguments[0];"
        "fetch(document.getElementById('save-annotated').href).then((r) => r.text()).then(done);")
    check("[%eval" in annotated and "$4" in annotated, f"the annotated PDN: {annotated!r}")
    new_game(page)
    page.wait(lambda: len(page.moves()) == 0 and not graph_points(page), "a new game without a graph")
    load_pdn_text(page, annotated)
    page.wait(lambda: len(graph_points(page)) == 4, "the graph of the annotated PDN")
    check("from the PDN" in page.find("#annotate-progress").text, "the PDN's analysis is shown, not made again")
    check("mark-blunder" in graph_points(page)[0].get_attribute("class"), "the PDN's ?? is on the graph")
    check_no_script_errors(driver)


def sixteen_tabs(page, url):
    """Sixteen tabs, as many games as the server holds, each with a game of
    its own and its own WebSocket: a browser opens only six HTTP connections
    to a server, which sockets do not count against."""
    driver = page.driver
    first = driver.current_window_handle
    Select(page.find("#black")).select_by_value("engine")
    page.wait(lambda: page.find("#black").get_attribute("value") == "engine", "Black played by the engine")
    asks = len(page.moves()) > 0
    page.button("new-game")
    if asks:
        page.answer_question("replaces the game")
    page.wait(lambda: len(page.moves()) == 0, "a new game in the first tab")
    tabs = [first]
    for _ in range(TABS - 1):
        driver.switch_to.new_window("tab")
        driver.get(url)
        page.board_ready()
        tabs.append(driver.current_window_handle)
    for tab in tabs:
        driver.switch_to.window(tab)
        page.play_first_move()
    games = set()
    for number, tab in enumerate(tabs, 1):
        driver.switch_to.window(tab)
        page.wait(lambda: len(page.moves()) == 2, f"the engine's reply in tab {number}")
        check(page.connection() == "", f"tab {number} says {page.connection()!r}")
        games.add(driver.execute_script("return sessionStorage.getItem('tavrin-session')"))
    check(len(games) == TABS, f"{TABS} tabs held {len(games)} games")
    for tab in tabs[1:]:
        driver.switch_to.window(tab)
        driver.close()
    driver.switch_to.window(first)


def third_tab_refused(page, url):
    """The game opened in a third tab: its socket is sent away, its controls
    are disabled, and a move it sends anyway is refused, not played."""
    driver = page.driver
    first = driver.current_window_handle
    game = driver.execute_script("return sessionStorage.getItem('tavrin-session')")
    moves = len(page.moves())
    fen = page.find("#fen").get_attribute("value")
    others = []
    for _ in range(2):
        driver.switch_to.new_window("tab")
        driver.get(url)
        driver.execute_script("sessionStorage.setItem('tavrin-session', arguments[0])", game)
        driver.refresh()
        page.wait(lambda: page.find("#fen").get_attribute("value") == fen, "the game in another tab")
        others.append(driver.current_window_handle)
    page.wait(lambda: page.connection() != "", "the third tab told it is one too many")
    check("too many tabs" in page.connection(), f"the third tab says {page.connection()!r}")
    for control in ("undo", "new-game", "hint", "resign", "white", "seconds"):
        check(not page.find(f"#{control}").is_enabled(), f"{control} is disabled in a refused tab")
    status = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "import('/api.js').then((api) => api.postAction(arguments[0], 'move', { text: 'c3-d4' }))"
        ".then((answer) => done([answer.status, answer.data.error_kind]));", game)
    check(status == [409, "tab_not_watching"], f"a refused tab's move is answered {status}")
    for tab in others:
        driver.switch_to.window(tab)
        driver.close()
    driver.switch_to.window(first)
    page.wait(lambda: len(page.moves()) == moves, "the game as it was in the first tab")


def new_game(page):
    """New game, saying yes when the page asks before replacing moves."""
    had_moves = len(page.moves()) > 0
    page.button("new-game")
    if had_moves:
        page.answer_question("replaces the game")


def clocks_and_resign(page, out):
    """A new game on clocks of one minute and a second: both clocks shown, the
    side to move's running; resigning ends the game and stops them."""
    driver = page.driver
    Select(page.find("#black")).select_by_value("engine")
    page.wait(lambda: page.find("#black").get_attribute("value") == "engine", "Black played by the engine")
    Select(page.find("#clock-control")).select_by_value("1+1")
    new_game(page)
    page.wait(lambda: page.find("#clocks").is_displayed(), "the clocks")
    white = page.find("#clock-white .clock-time")
    check(page.find("#clock-black .clock-time").text == "1:00", "Black's clock starts at a minute")
    check("running" in page.find("#clock-white").get_attribute("class"), "White's clock runs first")
    page.wait(lambda: white.text not in ("1:00", ""), "White's clock to run")
    page.play_first_move()
    page.wait(lambda: len(page.moves()) == 2, "the engine's reply on its clock")
    page.wait(lambda: "running" in page.find("#clock-white").get_attribute("class"), "White's clock again")
    check(page.find("#clock-black .clock-time").text != "1:00", "Black's clock ran while the engine thought")
    driver.save_screenshot(os.path.join(out, "browser-clocks.png"))
    page.button("resign")
    page.wait(lambda: not page.find("#banner").get_attribute("hidden"), "the end of the game")
    check("White resigned" in page.find("#banner").text, f"the banner says {page.find('#banner').text!r}")
    check(not driver.find_elements(By.CSS_SELECTOR, ".clock.running"), "the clocks stop with the game")
    for button in ("resign", "offer-draw"):
        check(not page.find(f"#{button}").is_enabled(), f"{button} is disabled once the game is over")
    Select(page.find("#clock-control")).select_by_value("0")
    new_game(page)
    page.wait(lambda: not page.find("#clocks").is_displayed(), "a new game without clocks")
    check_no_script_errors(driver)


def time_menu(page):
    """The time per move: 0.2 s and 0.3 s offered, and a time typed in with
    "other..." shown in its place among the others."""
    def values():
        return [o.get_attribute("value") for o in page.find("#seconds").find_elements(By.TAG_NAME, "option")]

    check("0.2" in values() and "0.3" in values(), f"the menu offers {values()}")
    Select(page.find("#seconds")).select_by_value("other")
    prompt = WebDriverWait(page.driver, TIMEOUT).until(expected_conditions.alert_is_present())
    prompt.send_keys("0.25")
    prompt.accept()
    page.wait(lambda: page.find("#seconds").get_attribute("value") == "0.25", "the time typed in")
    check(values().index("0.25") == values().index("0.2") + 1, f"the time typed in is not in its place: {values()}")
    Select(page.find("#seconds")).select_by_value("0.1")
    page.wait(lambda: page.find("#seconds").get_attribute("value") == "0.1", "the time per move back at 0.1 s")


def level_menus(page):
    """A side's level: offered from 1 to 8, shut for a person's side, and
    kept by the browser for the next game of the server."""
    choose_sides(page, "human", "engine")
    levels = [o.get_attribute("value") for o in page.find("#black-level").find_elements(By.TAG_NAME, "option")]
    check(levels == [str(n) for n in range(1, 9)], f"the level menu offers {levels}")
    check(not page.find("#white-level").is_enabled(), "the level of a person's side is shut")
    Select(page.find("#black-level")).select_by_value("2")
    page.wait(lambda: page.find("#black-level").get_attribute("value") == "2", "level 2 for Black")
    # A new game of the server, as a new tab gets: the level comes back.
    page.driver.execute_script("sessionStorage.clear()")
    page.driver.refresh()
    page.wait(lambda: page.find("#black-level").get_attribute("value") == "2", "level 2 kept for the next game")
    Select(page.find("#black-level")).select_by_value("8")
    page.wait(lambda: page.find("#black-level").get_attribute("value") == "8", "level 8 again")


def reconnection(page, servers, url, tavrin):
    """The server stops: the page says it waits; it comes back on the same
    port without the game in memory: the page gets it back from the games
    file, with its moves and its sides, and plays on."""
    Select(page.find("#white")).select_by_value("human")
    Select(page.find("#black")).select_by_value("engine")
    page.wait(lambda: page.find("#black").get_attribute("value") == "engine", "Black played by the engine")
    if not page.moves():
        page.play_first_move()
    page.wait(lambda: len(page.moves()) % 2 == 0 and page.find("#hint").is_enabled(), "White to move")
    moves = [move.text.split("\n")[0] for move in page.moves()]
    check(stop_server(servers[-1]) == 0, "tavrin serve did not stop cleanly on Ctrl-C")
    page.wait(lambda: "reconnecting" in page.connection(), "the page to notice the server is gone")
    page.button("hint")
    page.wait(lambda: "cannot be reached" in page.status(), "the page to say the server cannot be reached")
    port = int(re.search(r":(\d+)/$", url).group(1))
    servers.append(start_server(tavrin, port)[0])
    page.wait(lambda: page.connection() == "", "the page to reconnect")
    page.wait(lambda: "back from the games file" in page.status(), "the page to say its game is back")
    check([move.text.split("\n")[0] for move in page.moves()] == moves,
          f"the game after the restart: {[move.text for move in page.moves()]}, before: {moves}")
    check(page.find("#black").get_attribute("value") == "engine", "Black is no longer the engine's")
    played = len(page.moves())
    play_any_move(page)
    page.wait(lambda: len(page.moves()) == played + 2, "the engine's reply after the restart")
    check_no_script_errors(page.driver)


def post_json(url, path, body):
    request = urllib.request.Request(url.rstrip("/") + path, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=TIMEOUT) as answer:
        return answer.status, json.loads(answer.read())


# The controls that act on a game, which a page without one must not offer.
GAME_ACTIONS = ("new-game", "undo", "hint", "resign", "offer-draw", "setup", "load-pdn", "white", "seconds",
                "move-text")


def full_table(page, url):
    """Sixteen games with moves and no tab (closed tabs): a new tab still gets
    a game and plays. A tab whose server refuses at first (its requests
    blocked) shows no game's controls, takes no key, logs no error, and
    gets its game on its own once the server answers."""
    driver = page.driver
    first = driver.current_window_handle
    for _ in range(TABS):
        status, game = post_json(url, "/api/sessions", {})
        check(status == 201, f"a game was refused: {status}")
        post_json(url, f"/api/sessions/{game['id']}/move", {"text": "c3-d4"})
    driver.switch_to.new_window("tab")
    driver.get(url)
    page.board_ready()
    check(page.find("#new-game").is_enabled(), "a tab with the table full has no New game")
    page.play_first_move()
    page.wait(lambda: len(page.moves()) == 2, "the engine's reply in a tab opened with the table full")
    driver.close()
    driver.switch_to.window(first)

    driver.switch_to.new_window("tab")
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/api/sessions*"]})
    driver.get(url)
    page.wait(lambda: "Waiting for the server" in page.status(), "the page to say it waits for a game")
    page.wait(lambda: "trying again" in page.connection(), "the page to say it tries again")
    for control in GAME_ACTIONS:
        check(not page.find(f"#{control}").is_enabled(), f"{control} is enabled on a page without a game")
    page.find("#board").click()
    for key in ("n", "h", "u", "f"):
        ActionChains(driver).send_keys(key).perform()
    page.button("flip")
    check(page.find("#my-games").is_enabled(), "My games needs no game of the tab's")
    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
    page.board_ready()
    page.wait(lambda: page.find("#new-game").is_enabled(), "the controls once the page has its game")
    page.wait(lambda: page.connection() == "", "the page connected")
    check_no_script_errors(driver)
    driver.close()
    driver.switch_to.window(first)


# Whether anything of the page reaches past the window's right edge.
HORIZONTAL_OVERFLOW = """
const dialog = document.querySelector("dialog[open]");
const right = dialog ? dialog.getBoundingClientRect().right : 0;
return Math.max(document.documentElement.scrollWidth - window.innerWidth, right - window.innerWidth);
"""


def stored_keys(page):
    return page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch('/api/games').then((answer) => answer.json()).then((list) => done(list));")


def my_games(page, out, russian=False):
    """My games lists the games kept, the newest first, each with its players,
    result, date and moves; one of them chosen becomes the tab's game. The
    dialog fits a phone and a screen, its buttons a finger."""
    driver = page.driver
    listed = stored_keys(page)
    check(listed["total"] >= 2, f"the games file holds {listed['total']} games")
    check([game["saved"] for game in listed["games"]] == sorted((game["saved"] for game in listed["games"]),
                                                                reverse=True), "the list is not newest first")
    page.button("my-games")
    page.wait(lambda: driver.find_elements(By.CSS_SELECTOR, "#games-list button"), "the list of My games")
    buttons = driver.find_elements(By.CSS_SELECTOR, "#games-list button")
    check(len(buttons) == min(listed["total"], listed["page"]), f"My games lists {len(buttons)} games")
    words = "ход" if russian else "move"
    check(all(words in button.text and " – " in button.text for button in buttons),
          f"an entry lacks its players or moves: {[button.text for button in buttons[:3]]}")
    if russian:
        # The players' names are the records' own: only the page's words must be Russian.
        names = {word for game in listed["games"] for side in ("white", "black")
                 for word in re.findall(r"[A-Za-z]+", game[side])} - {"Human", "and", "level"}
        left = [word for word in english_words(driver.execute_script(PAGE_TEXTS)) if word not in names]
        check(not left, f"My games: English words on the page in Russian: {left}")
    suffix = "-russian" if russian else ""
    for size in ((390, 844), (1280, 900)):
        driver.set_window_size(*size)
        time.sleep(0.3)
        overflow = driver.execute_script(HORIZONTAL_OVERFLOW)
        check(overflow <= 0, f"at {size[0]}x{size[1]} My games overflows by {overflow} px")
        overflowing = driver.execute_script(OVERFLOWING)
        check(not overflowing, f"at {size[0]}x{size[1]} the text overflows: {overflowing}")
        if size[0] == 390:
            small = driver.execute_script(SMALL_CONTROLS)
            check(not small, f"on a phone these controls of My games are under 44x44 px: {small}")
        driver.save_screenshot(os.path.join(out, f"browser-my-games{suffix}-{size[0]}.png"))
    driver.set_window_size(1200, 900)
    # An older game than the tab's own, with moves.
    own = driver.execute_script("return sessionStorage.getItem('tavrin-game-key')")
    chosen = next((game for game in listed["games"] if game["key"] != own and game["moves"] > 0), None)
    check(chosen is not None, "no other game with moves is listed")
    page.find(f'#games-list button[data-key="{chosen["key"]}"]').click()
    page.wait(lambda: not page.find("#games-dialog").get_attribute("open"), "the dialog closed")
    page.wait(lambda: driver.execute_script("return sessionStorage.getItem('tavrin-game-key')") == chosen["key"],
              "the chosen game as the tab's")
    page.wait(lambda: len(page.moves()) == chosen["moves"], f"the chosen game's {chosen['moves']} plies")
    # Kept across a reload, as any game of the tab's.
    driver.refresh()
    page.wait(lambda: driver.find_elements(By.CSS_SELECTOR, 'rect[data-square="22"]'), "the board after a reload")
    page.wait(lambda: len(page.moves()) == chosen["moves"], "the chosen game after a reload")
    check_no_script_errors(driver)


def one_game(page):
    """A move by two clicks and the engine's reply, then the engine on both
    sides to the game's end."""
    page.board_ready()
    page.play_first_move()
    page.wait(lambda: len(page.moves()) == 2, "the engine's reply")
    Select(page.find("#white")).select_by_value("engine")
    page.wait(lambda: not page.find("#banner").get_attribute("hidden"), "the end of the game")
    print(f"browser test: the game ended after {len(page.moves())} plies: {page.find('#banner').text}")
    check_no_script_errors(page.driver)

# ---- The page in Russian ---------------------------------------------------

# What may stay in Latin letters on the page in Russian: names (the program,
# the engine's own name and version), formats and encodings, the keys as a
# keyboard labels them, the language menu's "English" (each language named
# in its own words), and the files as the board and the keys list name them.
NOT_WORDS = {"Tavrin", "variklis", "v", "PDN", "FEN", "UTF", "Windows", "KB", "Home", "End", "Tab", "Enter", "Ctrl",
             "C", "English", "a", "b", "c", "d", "e", "f", "g", "h", "n", "u"}

# Every text the page shows, as a person or a screen reader meets it: the
# visible text, the text of closed dialogs and hidden panels, titles (the
# graph's points' too), placeholders, aria-labels and the menus' options.
PAGE_TEXTS = """
const texts = [document.title, document.body.innerText];
for (const element of document.querySelectorAll("*"))
  for (const name of ["title", "placeholder", "aria-label"])
    if (element.hasAttribute(name)) texts.push(element.getAttribute(name));
for (const element of document.querySelectorAll("option, dialog, [hidden], svg title"))
  if (!element.closest("#engine-name")) texts.push(element.textContent);
return texts.join("\\n").replace(document.getElementById("engine-name").textContent, "");
"""


def english_words(text):
    """The words in Latin letters left in `text`, moves, squares and FENs aside."""
    text = re.sub(r"\b[WB]:[WBK0-9,:\-]*", " ", text)  # a FEN
    text = re.sub(r"\b[a-h][1-8]\b", " ", text)       # a square of a move
    text = re.sub(r"\bU\+[0-9A-F]{4,6}\b", " ", text)  # a character's code point
    return sorted({word for word in re.findall(r"[A-Za-z]+", text) if word not in NOT_WORDS})


def check_russian(page, where):
    check(page.driver.execute_script("return document.documentElement.lang") == "ru", f"{where}: html lang is not ru")
    left = english_words(page.driver.execute_script(PAGE_TEXTS))
    check(not left, f"{where}: English words on the page in Russian: {left}")


# The page's controls whose text could outgrow them.
OVERFLOWING = """
return [...document.querySelectorAll("button, .button, select, label, .banner, .status, h2")]
  .filter((e) => e.offsetParent !== null && e.scrollWidth > e.clientWidth + 1)
  .map((e) => `${e.id || e.className || e.tagName}: ${e.textContent.trim().slice(0, 40)}`);
"""


def check_fits(page, size):
    page.driver.set_window_size(*size)
    time.sleep(0.3)
    overflowing = page.driver.execute_script(OVERFLOWING)
    check(not overflowing, f"at {size[0]}x{size[1]} the text overflows: {overflowing}")


def start_russian_browser(chromium, driver_path, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run", "--lang=ru",
                     f"--user-data-dir={profile}", "--window-size=1280,900"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"intl.accept_languages": "ru-RU,ru,en-US,en"})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver_path), options=options)


def russian_game(page, out):
    """A whole game with the page in Russian, as a browser that prefers
    Russian opens it: no English word at any step, the server's reasons said
    in Russian by their kind, the text within its buttons on a screen and on
    a phone; the switch to English and back, kept across a reload."""
    page.board_ready()
    check_russian(page, "a new game")
    page.click_square(29)  # a1, hemmed in at the start
    page.wait(lambda: "не может ходить" in page.status(), "the refusal of a man that cannot move")
    check_russian(page, "a man that cannot move")
    # c3-d4 typed with the keys of the Russian layout.
    page.find("#move-text").send_keys("с3-в4" + Keys.ENTER)
    page.wait(lambda: "c3-d4?" in page.status(), "the Latin move guessed")
    check("латиниц" in page.status(), f"the layout's hint says {page.status()!r}")
    check_russian(page, "a move typed on the Russian layout")
    page.find("#move-text").clear()
    page.play_first_move()
    page.wait(lambda: len(page.moves()) == 2, "the engine's reply")
    page.wait(lambda: "глубина" in page.moves()[1].text, "the engine's figures beside its move")
    page.wait(lambda: page.status() == "Ход белых.", "White to move")
    check_russian(page, "after the engine's reply")
    page.button("hint")
    page.wait(lambda: page.status().startswith("Подсказка:"), "the hint")
    check_russian(page, "a hint")
    page.button("analyse")
    page.wait(lambda: "анализирует" in page.find("#search-state").text, "the analysis running")
    check_russian(page, "an analysis")
    page.button("analyse")
    page.wait(lambda: page.find("#analyse").get_attribute("aria-pressed") == "false", "the analysis off")
    page.button("all-moves")
    page.wait(lambda: "глубине" in page.find("#scores-progress").text, "every move scored")
    check_russian(page, "every move scored")
    page.button("all-moves")
    page.wait(lambda: not page.find("#move-scores").is_displayed(), "All moves off")
    puzzles(page, ("из 2", "Неверно", "Верно!", "Решено"), lambda: check_russian(page, "a puzzle solved"),
            "задачи.PDN")
    page.button("undo")
    page.wait(lambda: len(page.moves()) == 0, "the moves taken back")
    page.button("redo")
    page.wait(lambda: len(page.moves()) == 2, "the moves replayed")
    # A refusal of the server's, said by its kind with its parts.
    page.find("#move-text").send_keys("c3-e5" + Keys.ENTER)
    page.wait(lambda: "ход c3-e5 невозможен; возможные ходы:" in page.status(), "the illegal move refused")
    check_russian(page, "an illegal move refused")
    page.find("#move-text").clear()
    # The engine on both sides, to the end of the game.
    choose_sides(page, "engine", "engine")
    page.wait(lambda: not page.find("#banner").get_attribute("hidden"), "the end of the game")
    banner = page.find("#banner").text
    check(re.match(r"(Белые выиграли|Чёрные выиграли|Ничья) \((1-0|0-1|1/2-1/2)\): \S", banner),
          f"the banner says {banner!r}")
    print(f"browser test: the game in Russian ended after {len(page.moves())} plies: {banner}")
    check_russian(page, "the end of the game")
    Select(page.find("#annotate-depth")).select_by_value(ANALYSIS_DEPTH)
    page.button("annotate-game")
    page.wait(lambda: "Проанализировано" in page.find("#annotate-progress").text, "the game's analysis")
    page.wait(lambda: page.find("#annotate-summary").text.startswith("Средняя потеря за ход:"), "the summary")
    check_russian(page, "the game analysed")
    page.driver.execute_script("document.getElementById('game-analysis').scrollIntoView()")
    page.driver.save_screenshot(os.path.join(out, "browser-russian-analysis.png"))
    for size, name in (((1280, 900), "browser-russian.png"), ((390, 844), "browser-russian-phone.png")):
        check_fits(page, size)
        page.driver.execute_script("window.scrollTo(0, 0)")
        page.driver.save_screenshot(os.path.join(out, name))
    page.driver.set_window_size(1280, 900)
    # The dialogs and the set-up panel, and a FEN refused with its reason.
    page.button("keys-button")
    check_russian(page, "the keys")
    page.find("#keys-dialog button").click()
    page.button("load-pdn")
    check_russian(page, "the PDN dialog")
    page.button("pdn-cancel")
    page.button("setup")
    page.find("#fen-input").send_keys("W:W33:B1" + Keys.ENTER)
    page.answer_question("Расстановка заменит партию на доске")
    page.wait(lambda: "неверная FEN: неверное поле «33»" in page.find("#setup-error").text, "the FEN refused")
    check_russian(page, "the set-up panel")
    # The reason shown is said again in the language picked.
    Select(page.find("#language")).select_by_value("en")
    page.wait(lambda: page.find("#setup-error").text == "bad FEN: bad square '33'", "the FEN's refusal in English")
    Select(page.find("#language")).select_by_value("ru")
    page.wait(lambda: "неверное поле «33»" in page.find("#setup-error").text, "the FEN's refusal in Russian again")
    page.button("setup-cancel")
    # New game asks in Russian; a draw offered at the start is agreed. The
    # sides first, so that the engine makes no move of the new game.
    choose_sides(page, "human", "engine")
    page.button("new-game")
    page.answer_question("Новая партия заменит партию на доске")
    page.wait(lambda: len(page.moves()) == 0, "the new game")
    page.button("offer-draw")
    page.wait(lambda: "ничья по соглашению" in page.find("#banner").text, "the draw agreed")
    check_russian(page, "a draw agreed")
    check_no_script_errors(page.driver)
    # English when picked, kept across a reload over the browser's Russian.
    Select(page.find("#language")).select_by_value("en")
    page.wait(lambda: page.find("#new-game").text == "New game", "the page in English")
    check(page.driver.execute_script("return document.documentElement.lang") == "en", "html lang is not en")
    check("a draw agreed" in page.find("#banner").text, f"the banner in English says {page.find('#banner').text!r}")
    page.driver.refresh()
    page.board_ready()
    page.wait(lambda: page.find("#new-game").text == "New game", "English kept across a reload")
    Select(page.find("#language")).select_by_value("ru")
    page.wait(lambda: page.find("#new-game").text == "Новая партия", "the page in Russian again")
    page.driver.refresh()
    page.board_ready()
    page.wait(lambda: page.find("#new-game").text == "Новая партия", "Russian kept across a reload")
    check_russian(page, "after a reload")
    my_games(page, out, russian=True)


def database_text(page):
    line = page.find("#database-line")
    return page.find("#database-value").text if line.is_displayed() else ""


def database_panel(page, tavrin, out):
    """A server with a database of 3 pieces, built in a temporary folder: the
    engine panel says the position's value and best moves, in English and in
    Russian, and the engine's reply comes from the database."""
    folder = os.path.join(os.path.dirname(GAMES), "egdb")
    subprocess.run([tavrin, "egdb", "build", "--pieces", "3", "--dir", folder], check=True, stdout=subprocess.DEVNULL)
    server, url = start_server(tavrin, games=os.path.join(os.path.dirname(GAMES), "egdb-games.pdn"),
                               more=("--egdb", folder))
    try:
        page.driver.set_window_size(1280, 900)
        page.driver.get(url)
        page.board_ready()
        check(page.find("#database-moves").is_selected(), "database moves are not on with a database")
        check(page.find("#database-line").get_attribute("hidden") is not None,
              "the start position shows a database line")
        # Two kings against a man: White wins in 3 moves, by f8-c5 or b8-a7.
        set_up(page, "W:WK1,K3:B28")
        page.wait(lambda: database_text(page) == "database: White wins in 3 moves", "the database's value")
        best = page.find("#database-best").text
        check(best == "best moves: f8-c5, b8-a7", f"the database's best moves read {best!r}")
        page.click_square(3)
        page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the destinations of f8")
        page.click_square(14)
        page.wait(lambda: len(page.moves()) == 2, "the engine's reply")
        reply = page.moves()[1].text
        check("from the database" in reply, f"the engine's reply is not told as the database's: {reply!r}")
        page.wait(lambda: database_text(page) == "database: White wins in 2 moves", "the value after the reply")
        page.driver.save_screenshot(os.path.join(out, "browser-database.png"))
        check_fits(page, (390, 844))
        page.driver.execute_script("document.getElementById('engine-panel').scrollIntoView()")
        page.driver.save_screenshot(os.path.join(out, "browser-database-phone.png"))
        Select(page.find("#language")).select_by_value("ru")
        page.wait(lambda: database_text(page) == "база: белые выигрывают за 2 хода", "the value in Russian")
        check("из базы" in page.moves()[1].text, f"the reply in Russian: {page.moves()[1].text!r}")
        check_russian(page, "the database's panel")
        check_fits(page, (390, 844))
        page.driver.execute_script("document.getElementById('engine-panel').scrollIntoView()")
        page.driver.save_screenshot(os.path.join(out, "browser-database-phone-ru.png"))
        check_fits(page, (1280, 900))
        page.driver.save_screenshot(os.path.join(out, "browser-database-ru.png"))
        # Off: the game keeps it across a reload.
        page.find("#database-moves").click()
        page.wait(lambda: not page.find("#database-moves").is_selected(), "database moves off")
        page.driver.refresh()
        page.wait(lambda: database_text(page), "the board after the reload")
        page.wait(lambda: not page.find("#database-moves").is_selected(), "database moves kept off")
        Select(page.find("#language")).select_by_value("en")
    finally:
        stop_server(server)


def russian_page(chromium, driver_path, url, out):
    profile = tempfile.mkdtemp(prefix="tavrin-chromium-ru-")
    driver = None
    try:
        driver = start_russian_browser(chromium, driver_path, profile)
        driver.get(url)
        russian_game(Page(driver), out)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavrin")
    parser.add_argument("--url", help="play one game on this server instead of starting one")
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--driver", required=True)
    args = parser.parse_args()
    if not args.url and not args.tavrin:
        sys.exit("give --tavrin or --url")

    servers = []
    url = args.url
    if not url:
        server, url = start_server(args.tavrin)
        servers.append(server)
    profile = tempfile.mkdtemp(prefix="tavrin-chromium-")
    driver = None
    code = 0
    try:
        driver = start_browser(args.chromium, args.driver, profile)
        driver.get(url)
        page = Page(driver)
        if args.url:
            one_game(page)
        else:
            run(page, args.out)
            clocks_and_resign(page, args.out)
            stale_messages(page)
            animation(page)
            forced_move(page)
            forced_bar(page)
            loop_captures(page)
            puzzles(page)
            loaded_game_waits(page)
            large_collection(page, args.out)
            phone_scroll(page)
            no_silent_overwrite(page)
            game_analysis(page, args.out)
            time_menu(page)
            sixteen_tabs(page, url)
            third_tab_refused(page, url)
            full_table(page, url)
            reconnection(page, servers, url, args.tavrin)
            my_games(page, args.out)
            level_menus(page)
            check_no_script_errors(driver)
            check(driver.execute_script("return document.documentElement.lang") == "en",
                  "a browser that prefers English is not shown the page in English")
            database_panel(page, args.tavrin, args.out)
            check_no_script_errors(driver)
            russian_page(args.chromium, args.driver, url, args.out)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        for server in servers:
            if server.poll() is None:
                code = stop_server(server)
        shutil.rmtree(os.path.dirname(GAMES), ignore_errors=True)
    if code != 0:
        sys.exit(f"tavrin serve did not stop cleanly on Ctrl-C (exit status {code})")
    print("browser test: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
