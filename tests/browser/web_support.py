"""What the web front door's tests share: the built door serving --web on a free port, headless
Debian chromium driven through chromedriver, and reads of the page's terminal from xterm.js's own
buffer."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

LISTENING = re.compile(r"listening on (\S+):(\d+)")
KEY_NAMES = {"\x1b[A": "ARROW_UP", "\x1b[B": "ARROW_DOWN", "\x1b[C": "ARROW_RIGHT",
             "\x1b[D": "ARROW_LEFT"}


class Server:
    """pinvale --web (or the front door `front` names, such as --serve) on 127.0.0.1 with a port
    of the system's choosing, in a process group of its own, which the test's signal to stop
    reaches alone."""

    def __init__(self, pinvale, data_dir, *extra, front="--web"):
        self.log = []
        self.proc = subprocess.Popen(
            [pinvale, front, "127.0.0.1:0", "--data", data_dir, *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True, start_new_session=True)
        deadline = time.monotonic() + 30
        self.port = None
        while self.port is None:
            line = self.proc.stderr.readline()
            if not line or time.monotonic() > deadline:
                raise RuntimeError("the server did not start: " + "".join(self.log) + line)
            self.log.append(line)
            found = LISTENING.search(line)
            if found:
                self.port = int(found.group(2))
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        # Until the last connection's process has gone too: they share the listener's stderr.
        for line in self.proc.stderr:
            self.log.append(line)
        self.proc.stderr.close()

    def url(self, path="/", scheme="http"):
        return "%s://127.0.0.1:%d%s" % (scheme, self.port, path)

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.proc.wait(timeout=20)
        # Each connection's process runs in a session of its own and ends by itself: with its
        # browser gone at once, else at the server's time bounds.

    def crashed_processes(self):
        return [line for line in self.log if "ended by signal" in line]


def write_board(data_dir, source_dir):
    """A board's data: the site value 12345 and the sample intro screen."""
    with open(os.path.join(data_dir, "strikes.cfg"), "w") as f:
        f.write("12345\r\n")
    shutil.copy(os.path.join(source_dir, "sample", "data", "intro.ans"), data_dir)


def fetch(url, context=None):
    with urllib.request.urlopen(url, timeout=20, context=context) as answer:
        return answer.status, answer.headers, answer.read()


def chromium(extra_args=()):
    """Headless Debian chromium, quiet and with an empty profile of its own."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    profile = tempfile.mkdtemp(prefix="pinvale-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--window-size=1100,760",
                *extra_args]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(30)
    driver.pinvale_profile = profile
    return driver


def quit_chromium(driver):
    driver.quit()
    shutil.rmtree(driver.pinvale_profile, ignore_errors=True)


# The page's terminal, row by row, from xterm.js's buffer (what the emulator holds, not pixels).
SCREEN_JS = """
const b = window.pinvale.term.buffer.active;
const rows = [];
for (let y = 0; y < 25; ++y) rows.push(b.getLine(y).translateToString(false));
return rows;
"""

# Waits in the page until a text shows (or the time is up): one round trip a wait.
WAIT_JS = """
const want = arguments[0], cursorCard = arguments[1], frame = arguments[2];
const done = arguments[arguments.length - 1];
const started = Date.now();
function rows() {
  const b = window.pinvale && window.pinvale.term.buffer.active;
  const out = [];
  if (!b) return out;
  for (let y = 0; y < 25; ++y) out.push(b.getLine(y).translateToString(false));
  return out;
}
(function poll() {
  const r = rows();
  const text = r.join("\\n");
  let ok = want === null || text.includes(want);
  if (ok && cursorCard !== null) ok = r[8].substring(4, 6) === cursorCard;
  if (ok && frame !== null) ok = text.includes("Frame " + frame + "/10");
  if (ok) return done(null);
  if (Date.now() - started > 20000) return done(text);
  setTimeout(poll, 5);
})();
"""


def screen(driver):
    return driver.execute_script(SCREEN_JS)


def wait_for(driver, text=None, card=None, frame=None):
    """None when the screen shows it; else the screen as it stands, for the failure message."""
    return driver.execute_async_script(WAIT_JS, text, card, frame)


def cell(driver, column, row):
    """The character and colours of a cell (from 1): fg and bg palette numbers, bold."""
    return driver.execute_script("""
        const c = window.pinvale.term.buffer.active.getLine(arguments[1] - 1)
                      .getCell(arguments[0] - 1);
        return [c.getChars(), c.isFgPalette() ? c.getFgColor() : -1,
                c.isBgPalette() ? c.getBgColor() : (c.isBgDefault() ? 0 : -1),
                c.isBold() !== 0];
    """, column, row)


def type_keys(driver, keys, keypad_five=False):
    """Types keys as key presses on the page; arrows as the arrow keys, and with keypad_five a
    5 on the numeric keypad."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    chain = ActionChains(driver)
    i = 0
    while i < len(keys):
        name = KEY_NAMES.get(keys[i:i + 3])
        if name:
            chain.send_keys(getattr(Keys, name))
            i += 3
            continue
        key = keys[i]
        if key == "\r":
            chain.send_keys(Keys.ENTER)
        elif key == "5" and keypad_five:
            chain.send_keys(Keys.NUMPAD5)
        else:
            chain.send_keys(key)
        i += 1
    chain.perform()


def sign_up_steps(name, password):
    """From the sign-in screen to the menu as a new account: the keys of each step and what
    shows once the door has taken them."""
    return [("", "Name or handle:"), (name + "\r", "New password:"),
            (password + "\r", "Once more:"), (password + "\r", "Press any key to continue"),
            (" ", "Your choice:")]


def sign_up(driver, name, password):
    """From the sign-in screen to the menu, as a new account."""
    for keys, shown in sign_up_steps(name, password):
        if keys:
            type_keys(driver, keys)
        missing = wait_for(driver, shown)
        if missing is not None:
            raise AssertionError("%r did not show:\n%s" % (shown, missing))


def start_game(driver, server, name, password, scheme="http"):
    """Opens the server's page, signs up a new account and starts today's game, up to its first
    frame."""
    driver.get(server.url("/", scheme))
    sign_up(driver, name, password)
    type_keys(driver, "P")
    missing = wait_for(driver, "Frame 1/10")
    if missing is not None:
        raise AssertionError("the game did not start:\n%s" % missing)


def export_json(pinvale, data_dir):
    out = subprocess.run([pinvale, "--export-json", "--data", data_dir], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def reference_game(server, reference_game_program, data_dir):
    """The reference caller's moves and score for the server's today (its own date, which the
    JSON export names), on the board of data_dir."""
    _, _, body = fetch(server.url("/standings.json"))
    today = json.loads(body)["generated"][:10]
    return json.loads(subprocess.run([reference_game_program, data_dir, today], check=True,
                                     capture_output=True, text=True).stdout)


def play_move(driver, move, keypad_five=False):
    """Types one reference move and waits for the screen it leads to; None once it shows, else
    the screen as it stands."""
    type_keys(driver, move["keys"], keypad_five)
    if move["card"]:
        return wait_for(driver, None, move["card"], move["frame"])
    return wait_for(driver, "GAME COMPLETE!")
