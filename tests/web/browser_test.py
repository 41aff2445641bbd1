"""The page of `tavrin serve` in headless chromium: a move by two clicks and
the engine's reply, undo, flip, a hint, an analysis, a PDN loaded and stepped
through, a position set up from a FEN, screenshots of the board; sixteen tabs
each playing its own game; the page reconnecting to a restarted server.

With --url it plays one game on a server already running (tavrin.exe under
Wine): a move by two clicks and the engine's reply, then the engine against
itself to the end."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

TIMEOUT = 30

PDN = """[Event "Browser test"]
[White "First"]
[Black "Second"]
[Result "*"]

1. c3-d4 f6-g5 2. b2-c3 g7-f6 *
"""
# The position after 1. c3-d4 f6-g5, and after 2. b2-c3 as well.
AFTER_TWO_PLIES = "W:W18,21,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,16"
AFTER_THREE_PLIES = "B:W18,21,22,23,24,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,12,16"
SET_UP = "B:W22,K29:B5,6"


def start_server(tavrin, port=0):
    server = subprocess.Popen([tavrin, "serve", "--port", str(port)], stdout=subprocess.PIPE,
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

    def click_square(self, square):
        self.find(f'rect[data-square="{square}"]').click()

    def piece(self, square):
        found = self.driver.find_elements(By.CSS_SELECTOR, f'g[data-piece="{square}"]')
        return found[0].get_attribute("class") if found else ""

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

    def board_ready(self):
        self.wait(lambda: page_ready(self), "the board")

    def play_first_move(self):
        """c3-d4 by two clicks, at 0.1 s a move for the engine, which plays Black."""
        Select(self.find("#seconds")).select_by_value("0.1")
        self.wait(lambda: self.find("#seconds").get_attribute("value") == "0.1", "the time per move")
        self.click_square(22)
        self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, "circle.target"), "the destinations of c3")
        self.click_square(18)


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
    page.wait(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, "#lines tbody tr")) >= 2, "analysis lines")
    page.button("move-now")
    page.wait(lambda: page.find("#analyse").get_attribute("aria-pressed") == "false", "the analysis to stop")
    check(len(page.moves()) == 0, "an analysis plays no move")

    # Engine on neither side, so that the loaded game stays as it is.
    Select(page.find("#black")).select_by_value("human")
    page.wait(lambda: page.find("#black").get_attribute("value") == "human", "Black played by a person")
    page.button("load-pdn")
    page.find("#pdn-text").send_keys(PDN)
    page.button("pdn-load")
    page.wait(lambda: len(page.moves()) == 4, "the loaded game")
    body = page.find("body")
    body.send_keys(Keys.HOME)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "0", "the start")
    body.send_keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "1", "move 1")
    body.send_keys(Keys.ARROW_RIGHT)
    page.wait(lambda: page.fen() == AFTER_TWO_PLIES, "the position after two plies")
    page.moves()[2].click()
    page.wait(lambda: page.fen() == AFTER_THREE_PLIES, "the position after three plies")
    body.send_keys(Keys.END)
    page.wait(lambda: page.find("#move-list button.current").get_attribute("data-ply") == "4", "the end")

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
    page.wait(lambda: "bad square" in page.find("#setup-error").text, "the reason a bad FEN is refused")
    page.find("#fen-input").clear()
    page.find("#fen-input").send_keys(SET_UP)
    page.find("#fen-form button").click()
    page.wait(lambda: page.fen() == SET_UP, "the set-up position")
    check("king" in page.piece(29), "a king on a1")
    check(len(page.moves()) == 0, "a set-up position starts a new game")

    page.find("#numbers").click()
    page.find("#board").screenshot(os.path.join(out, "browser-board.png"))
    page.find("#numbers").click()
    check_no_script_errors(driver)


TABS = 16


def sixteen_tabs(page, url):
    """Sixteen tabs, as many games as the server holds, each with a game of
    its own and its own WebSocket: a browser opens only six HTTP connections
    to a server, which sockets do not count against."""
    driver = page.driver
    first = driver.current_window_handle
    Select(page.find("#black")).select_by_value("engine")
    page.wait(lambda: page.find("#black").get_attribute("value") == "engine", "Black played by the engine")
    page.button("new-game")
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


def reconnection(page, servers, url, tavrin):
    """The server stops: the page says it waits; it comes back on the same
    port without the game: the page says so and plays a new one."""
    check(stop_server(servers[-1]) == 0, "tavrin serve did not stop cleanly on Ctrl-C")
    page.wait(lambda: "reconnecting" in page.connection(), "the page to notice the server is gone")
    port = int(re.search(r":(\d+)/$", url).group(1))
    servers.append(start_server(tavrin, port)[0])
    page.wait(lambda: page.connection() == "", "the page to reconnect")
    page.wait(lambda: "new game" in page.status(), "the page to say its game is gone")
    check(len(page.moves()) == 0, "the page plays a new game")
    page.play_first_move()
    page.wait(lambda: len(page.moves()) == 2, "the engine's reply after the restart")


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
            sixteen_tabs(page, url)
            reconnection(page, servers, url, args.tavrin)
            check_no_script_errors(driver)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        for server in servers:
            if server.poll() is None:
                code = stop_server(server)
    if code != 0:
        sys.exit(f"tavrin serve did not stop cleanly on Ctrl-C (exit status {code})")
    print("browser test: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
