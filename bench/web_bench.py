#!/usr/bin/env python3
"""The web front door's figures against telnet on loopback, over the built door (use a release
build):

  - key to screen change: in the browser, from the arrow key's keydown in the page to the
    terminal's buffer holding the door's answer (xterm.js onWriteParsed) and to its drawing
    (onRender, at the next animation frame), timed inside the page so the driver's own round
    trips do not count; over telnet, from sending the arrow's bytes to the first byte back;
  - bytes per game: one whole game by the same keys (the reference caller's), the door's bytes
    to the caller: WebSocket payload plus each message's frame header, against telnet's bytes;
  - memory per caller: the proportional set size (Pss, /proc/PID/smaps_rollup) of the processes
    that serve one caller at the game's screen: the web caller's door and its relay child, against
    the telnet caller's door process.

    /usr/bin/python3 bench/web_bench.py build/release/pinvale \\
        build/release/tests/browser/reference_game . [KEYS]
"""

import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "browser"))
import web_support as ws  # noqa: E402

ARROWS = ["\x1b[C", "\x1b[D"]  # right, left: each moves the game's cursor and redraws it

RENDER_JS = """
const keys = arguments[0], done = arguments[arguments.length - 1];
const term = window.pinvale.term;
const times = [], parsed = [];
let pressed = null, parsedAt = null;
const area = document.querySelector("#terminal textarea");
area.addEventListener("keydown", () => { pressed = performance.now(); parsedAt = null; }, true);
term.onWriteParsed(() => {
  if (pressed !== null && parsedAt === null) parsedAt = performance.now() - pressed;
});
term.onRender(() => {
  if (pressed !== null && parsedAt !== null) {
    times.push(performance.now() - pressed);
    parsed.push(parsedAt);
    pressed = null;
  }
});
window.pinvaleTimes = times;
window.pinvaleParsed = parsed;
done(true);
"""


def pss_kib(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def door_processes(server):
    pids = [int(m.group(1)) for line in server.log
            for m in [re.search(r"connected \(door process (\d+)\)", line)] if m]
    alive = [p for p in pids if os.path.exists("/proc/%d" % p)]
    return alive


def bench_browser(pinvale, reference, source, keys):
    with tempfile.TemporaryDirectory(prefix="pinvale-bench-") as data:
        ws.write_board(data, source)
        server = ws.Server(pinvale, data)
        browser = ws.chromium()
        try:
            moves = ws.reference_game(server, reference, data)
            ws.start_game(browser, server, "Bench", "bench-secret")
            time.sleep(1)
            # Memory of this caller: the door process and its relay child.
            kib = 0
            for pid in door_processes(server):
                for p in [pid] + children(pid):
                    kib += pss_kib(p)
            browser.execute_async_script(RENDER_JS, None)
            for i in range(keys):
                ws.type_keys(browser, ARROWS[i % 2])
                browser.execute_async_script(
                    "const n = arguments[0], done = arguments[arguments.length - 1];"
                    "(function poll() { if (window.pinvaleTimes.length > n) done(true);"
                    " else setTimeout(poll, 1); })();", i)
            latencies = (browser.execute_script("return window.pinvaleParsed"),
                         browser.execute_script("return window.pinvaleTimes"))
            # A whole game by the reference keys, counting what the door sends.
            start = browser.execute_script("return Object.assign({}, window.pinvale.received)")
            for move in moves["moves"]:
                ws.play_move(browser, move)
            end = browser.execute_script("return Object.assign({}, window.pinvale.received)")
            payload = end["bytes"] - start["bytes"]
            messages = end["messages"] - start["messages"]
            return latencies, payload, messages, kib
        finally:
            ws.quit_chromium(browser)
            server.stop()


class Telnet:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.text = b""
        self.received = 0

    def read(self, timeout):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return b""
        self.received += len(data)
        self.text = (self.text + data)[-20000:]
        return data

    def wait_for(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while text.encode() not in re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", self.text):
            if time.monotonic() > deadline:
                raise RuntimeError("no %r over telnet" % text)
            self.read(0.05)
        self.text = b""

    def settle(self, quiet=0.05):
        while self.read(quiet):
            pass


def bench_telnet(pinvale, reference, source, keys):
    with tempfile.TemporaryDirectory(prefix="pinvale-bench-") as data:
        ws.write_board(data, source)
        server = ws.Server(pinvale, data, "--utf8", front="--serve")
        try:
            t = Telnet(server.port)
            for send, shown in ws.sign_up_steps("Bench", "bench-secret") + [("P", "Frame 1/10")]:
                if send:
                    t.sock.sendall(send.encode())
                t.wait_for(shown)
            t.settle(0.5)
            kib = sum(pss_kib(pid) for pid in door_processes(server))
            latencies = []
            for i in range(keys):
                sent = time.perf_counter()
                t.sock.sendall(ARROWS[i % 2].encode())
                while not t.read(5):
                    pass
                latencies.append((time.perf_counter() - sent) * 1000)
                t.settle(0.01)
            today = time.strftime("%Y-%m-%d")
            moves = json.loads(subprocess.run([reference, data, today], check=True,
                                              capture_output=True, text=True).stdout)
            t.settle(0.1)
            start = t.received
            for move in moves["moves"]:
                t.sock.sendall(move["keys"].encode())
                t.read(5)
                t.settle(0.01)
            t.settle(0.5)
            return latencies, t.received - start, kib
        finally:
            server.stop()


def main():
    pinvale, reference, source = sys.argv[1:4]
    keys = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    b_lat, payload, messages, b_kib = bench_browser(pinvale, reference, source, keys)
    t_lat, t_bytes, t_kib = bench_telnet(pinvale, reference, source, keys)
    print("key to screen change, %d arrow keys at the game:" % keys)
    parsed, rendered = b_lat
    print("  browser, keydown to the terminal's buffer changed: median %.2f ms, p95 %.2f ms"
          % (statistics.median(parsed), percentile(parsed, 95)))
    print("  browser, keydown to the change drawn: median %.2f ms, p95 %.2f ms"
          % (statistics.median(rendered), percentile(rendered, 95)))
    print("  telnet on loopback (send to first byte): median %.2f ms, p95 %.2f ms"
          % (statistics.median(t_lat), percentile(t_lat, 95)))
    print("bytes from the door for one whole game by the same keys:")
    # A server's frame header is 2 bytes up to 125 payload bytes, 4 up to 65535.
    print("  WebSocket: %d payload bytes in %d messages (at most %d with frame headers)"
          % (payload, messages, payload + 4 * messages))
    print("  telnet: %d bytes" % t_bytes)
    print("memory per caller at the game (Pss): web %d KiB (the door and its relay), "
          "telnet %d KiB" % (b_kib, t_kib))


if __name__ == "__main__":
    main()
