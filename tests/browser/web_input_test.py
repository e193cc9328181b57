#!/usr/bin/env python3
"""The web front door against bad input, over raw sockets: oversized headers and WebSocket
messages, paths outside what is served, other methods, a slow client, an upgrade elsewhere than
the door's path and bytes that are no HTTP at all. Each is refused cleanly, nothing outside the
page's files is served, no process crashes, and the server goes on answering.

    web_input_test.py PINVALE SOURCE_DIR [unittest arguments]
"""

import base64
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support as ws  # noqa: E402

PINVALE, SOURCE = sys.argv[1:3]
del sys.argv[1:3]
# What the server allows a client to take over sending its request (web_server.h), and slack.
HEADER_TIMEOUT_S = 10
SLACK_S = 10


class BadInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.TemporaryDirectory(prefix="pinvale-web-")
        ws.write_board(cls.data.name, SOURCE)
        cls.server = ws.Server(PINVALE, cls.data.name)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.data.cleanup()

    def tearDown(self):
        # The server still serves the page, and no process of it died of a signal.
        status, _, body = ws.fetch(self.server.url("/"))
        self.assertEqual(status, 200)
        self.assertIn(b"xterm.js", body)
        self.assertEqual(self.server.crashed_processes(), [])

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.server.port), timeout=HEADER_TIMEOUT_S
                                     + SLACK_S)
        self.addCleanup(s.close)
        return s

    @staticmethod
    def receive(s):
        """The next bytes from the server; empty once it has closed (or reset) the connection."""
        try:
            return s.recv(65536)
        except ConnectionResetError:
            return b""

    def exchange(self, data):
        """Sends data and reads until the server closes or has answered a whole head."""
        s = self.connect()
        s.sendall(data)
        answer = b""
        while True:
            chunk = self.receive(s)
            if not chunk:
                break
            answer += chunk
            if b"\r\n\r\n" in answer and not answer.startswith(b"HTTP/1.1 200"):
                break
        return answer

    def status_of(self, answer):
        return int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.1 ") else None

    def test_paths_outside_the_page_are_not_served(self):
        for path in ["/../../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc/passwd",
                     "//etc/passwd", "/xterm.js/../../../etc/passwd", "/CMakeLists.txt",
                     "/node_modules/@xterm/xterm/package.json", "/standings.json/x",
                     "/index.html%00.txt", "/\\..\\..\\etc\\passwd"]:
            with self.subTest(path=path):
                answer = self.exchange(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                                        % path).encode())
                self.assertNotEqual(self.status_of(answer), 200, answer[:200])
                self.assertNotIn(b"root:", answer)

    def test_oversized_headers_and_other_methods_are_refused(self):
        big = self.exchange(b"GET / HTTP/1.1\r\nHost: x\r\nX-Filler: " + b"a" * 20000
                            + b"\r\n\r\n")
        self.assertNotEqual(self.status_of(big), 200, big[:200])
        long_path = self.exchange(b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertNotEqual(self.status_of(long_path), 200, long_path[:200])
        for method in (b"POST", b"PUT", b"DELETE", b"OPTIONS"):
            with self.subTest(method=method):
                answer = self.exchange(method + b" /standings HTTP/1.1\r\nHost: x\r\n"
                                       b"Content-Length: 5\r\nConnection: close\r\n\r\nhello")
                self.assertNotEqual(self.status_of(answer), 200, answer[:200])
        junk = self.exchange(b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + os.urandom(64)
                             + b"\r\n\r\n")
        self.assertNotEqual(self.status_of(junk), 200)

    def test_a_client_that_stops_sending_is_let_go(self):
        s = self.connect()
        s.sendall(b"GET / HTTP/1.1\r\nHost:")
        started = time.monotonic()
        while s.recv(4096):
            pass
        self.assertLess(time.monotonic() - started, HEADER_TIMEOUT_S + SLACK_S)

    def upgrade(self, path):
        s = self.connect()
        key = base64.b64encode(os.urandom(16)).decode()
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: pinvale-door\r\n\r\n"
                   % (path, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = s.recv(4096)
            if not chunk:
                break
            head += chunk
        return s, head

    def test_the_door_is_reached_only_by_its_websocket_and_within_message_bounds(self):
        _, elsewhere = self.upgrade("/")
        self.assertNotEqual(self.status_of(elsewhere), 101, elsewhere[:200])
        plain = self.exchange(b"GET /door HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertEqual(self.status_of(plain), 404)

        # A message far past any key press: the server closes with 1009 (message too big).
        self.assertEqual(self.close_code_after(0x82, os.urandom(64 * 1024)), 1009)
        # A text message that is not UTF-8: 1007 (invalid payload).
        self.assertEqual(self.close_code_after(0x81, b"\xff\xfe keys"), 1007)

    def close_code_after(self, first_byte, payload):
        """Opens the door's WebSocket, sends one masked frame, and gives the code of the close
        frame the server answers with (None when it sends none)."""
        s, head = self.upgrade("/door")
        self.assertEqual(self.status_of(head), 101, head[:200])
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        if len(payload) < 126:
            header = struct.pack("!BB", first_byte, 0x80 | len(payload))
        else:
            header = struct.pack("!BBQ", first_byte, 0x80 | 127, len(payload))
        s.sendall(header + mask + masked)
        received = head.split(b"\r\n\r\n", 1)[1]
        deadline = time.monotonic() + HEADER_TIMEOUT_S + SLACK_S
        close_code = None
        while time.monotonic() < deadline and close_code is None:
            chunk = self.receive(s)
            if not chunk:
                break
            received += chunk
            # Walk the server's frames (never masked) for a close frame.
            at = 0
            while at + 2 <= len(received):
                opcode, length = received[at] & 0x0F, received[at + 1] & 0x7F
                start = at + 2
                if length == 126:
                    length, start = struct.unpack_from("!H", received, at + 2)[0], at + 4
                elif length == 127:
                    length, start = struct.unpack_from("!Q", received, at + 2)[0], at + 10
                if start + length > len(received):
                    break
                if opcode == 0x8 and length >= 2:
                    close_code = struct.unpack_from("!H", received, start)[0]
                at = start + length
        return close_code


class StartUp(unittest.TestCase):
    """A certificate that cannot be used stops the door before it listens, with the reason."""

    def test_a_certificate_that_cannot_be_used_is_refused_at_start_up(self):
        with tempfile.TemporaryDirectory(prefix="pinvale-web-") as data:
            cert, key, other = (os.path.join(data, n) for n in ("c.pem", "k.pem", "o.pem"))
            for key_file, cert_file in ((key, cert), (other, None)):
                command = ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                           "1", "-subj", "/CN=127.0.0.1", "-keyout", key_file, "-out",
                           cert_file or os.path.join(data, "unused.pem")]
                subprocess.run(command, check=True, capture_output=True)
            fifo = os.path.join(data, "fifo.pem")
            os.mkfifo(fifo)  # nothing ever writes to it: refused, never waited on
            for given, said in (((os.path.join(data, "none.pem"), key), "cannot read"),
                                ((fifo, key), "cannot read %s: not a regular file" % fifo),
                                ((cert, other), "cannot be used together")):
                with self.subTest(said=said):
                    run = subprocess.run([PINVALE, "--web", "127.0.0.1:0", "--data", data,
                                          "--tls-cert", given[0], "--tls-key", given[1]],
                                         capture_output=True, text=True, timeout=60)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertIn(said, run.stderr)
                    self.assertNotIn("listening", run.stderr)


if __name__ == "__main__":
    unittest.main()
