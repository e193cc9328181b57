#!/usr/bin/env python3
"""The web front door in a real browser (headless Debian chromium through chromedriver): a whole
game played with keys, its saved score against the engine's reference for those keys, the
standings pages against --export-json; two browsers at once over HTTPS with a certificate made
here, and a third turned away.

    web_browser_test.py PINVALE REFERENCE_GAME SOURCE_DIR [unittest arguments]
"""

import json
import os
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support as ws  # noqa: E402

PINVALE, REFERENCE, SOURCE = sys.argv[1:4]
del sys.argv[1:4]


def last_play(data_dir):
    """Name and score of the play log's last record (64 bytes: name 0-40, score at 56)."""
    with open(os.path.join(data_dir, "pnvlplay.dat"), "rb") as f:
        log = f.read()
    record = log[-64:]
    return record[1:1 + record[0]].decode("cp437"), struct.unpack_from("<i", record, 56)[0]


class GameInBrowser(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.TemporaryDirectory(prefix="pinvale-web-")
        ws.write_board(self.data.name, SOURCE)
        self.server = ws.Server(PINVALE, self.data.name)
        self.browser = ws.chromium()

    def tearDown(self):
        ws.quit_chromium(self.browser)
        self.server.stop()
        self.assertEqual(self.server.crashed_processes(), [])
        self.data.cleanup()

    def test_whole_game_with_keys_is_saved_with_the_reference_score(self):
        reference = ws.reference_game(self.server, REFERENCE, self.data.name)

        b = self.browser
        b.get(self.server.url("/"))
        ws.sign_up(b, "Webber", "web-secret")
        ws.type_keys(b, "P")
        self.assertIsNone(ws.wait_for(b, "[R]edraw  [S]cores  [H]elp  [Q]uit"))
        rows = ws.screen(b)
        self.assertIn("Frame 1/10", "\n".join(rows))
        # The header's frame in the CP437 look: box drawing on blue, the title in yellow.
        # The board in the CP437 look: its double frame on blue, the card to play on a white
        # face, red for hearts and diamonds, black for clubs and spades.
        self.assertEqual(ws.cell(b, 20, 4)[:3:2], ["\u2554", 4])
        rank, suit = rows[8][4], rows[8][5]
        self.assertEqual(ws.cell(b, 5, 9)[:3], [rank, 1 if suit in "\u2665\u2666" else 0, 7])

        for n, move in enumerate(reference["moves"]):
            # Placements go with the keypad's 5 every other time, the top row's otherwise.
            problem = ws.play_move(b, move, keypad_five=n % 2 == 0)
            self.assertIsNone(problem, "after move %d (%r)" % (n + 1, move["keys"]))

        rows = ws.screen(b)
        score_row = rows[11][25:53]
        shown = int(score_row.split(":")[1])
        self.assertEqual(shown, reference["score"], "\n".join(rows))
        self.assertEqual(last_play(self.data.name), ("Webber", reference["score"]))

        # Out of the door: the call ends and the page says so.
        ws.type_keys(b, " ")
        self.assertIsNone(ws.wait_for(b, "(COMPLETED)"))
        ws.type_keys(b, "Q")
        status_line = b.find_element("id", "status")
        for _ in range(400):
            if "ended" in status_line.text:
                break
            time.sleep(0.05)
        self.assertIn("The call has ended", status_line.text)

        # The terminal stays 80x25 and fits a smaller window, its font made smaller to fit.
        size = b.execute_script("return window.pinvale.term.options.fontSize")
        b.set_window_size(700, 500)
        fits = """const s = document.querySelector('#terminal .xterm-screen');
                  return [window.pinvale.term.cols, window.pinvale.term.rows,
                          s.offsetWidth <= window.innerWidth, s.offsetHeight <= window.innerHeight,
                          window.pinvale.term.options.fontSize];"""
        for _ in range(100):
            shown = b.execute_script(fits)
            if shown[4] < size and shown[2] and shown[3]:
                break
            time.sleep(0.05)
        self.assertEqual(shown[:4], [80, 25, True, True])
        self.assertLess(shown[4], size)

        # The standings as the JSON export gives them, and as a page.
        status, headers, body = ws.fetch(self.server.url("/standings.json"))
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("application/json"))
        served = json.loads(body)
        exported = ws.export_json(PINVALE, self.data.name)
        # The public copy does not say where the data files are on the server.
        self.assertNotIn("data_directory", served)
        del exported["data_directory"]
        for document in (served, exported):
            del document["generated"]
        self.assertEqual(served, exported)
        self.assertEqual(served["standings"][0]["name"], "Webber")
        b.get(self.server.url("/standings"))
        page = b.find_element("tag name", "body").text
        self.assertIn("Webber", page)
        self.assertIn(str(reference["score"]), page)


class TwoBrowsersOverHttps(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.TemporaryDirectory(prefix="pinvale-web-")
        ws.write_board(self.data.name, SOURCE)
        self.cert = os.path.join(self.data.name, "cert.pem")
        self.key = os.path.join(self.data.name, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", self.key, "-out", self.cert],
                       check=True, capture_output=True)
        self.server = ws.Server(PINVALE, self.data.name, "--tls-cert", self.cert, "--tls-key",
                                self.key, "--max-callers", "2")
        self.browsers = []

    def tearDown(self):
        for b in self.browsers:
            ws.quit_chromium(b)
        self.server.stop()
        self.assertEqual(self.server.crashed_processes(), [])
        self.data.cleanup()

    def test_two_callers_play_at_once_and_a_third_is_turned_away(self):
        # The server presents the certificate it was given.
        with open(self.cert) as f:
            given = ssl.PEM_cert_to_DER_cert(f.read())
        served = ssl.PEM_cert_to_DER_cert(ssl.get_server_certificate(("127.0.0.1",
                                                                       self.server.port)))
        self.assertEqual(served, given)

        for name in ("Ann", "Bob"):
            b = ws.chromium(["--ignore-certificate-errors"])
            self.browsers.append(b)
            ws.start_game(b, self.server, name, name.lower() + "-secret", "https")
        # Both games stand at once, each on its own screen.
        for b in self.browsers:
            self.assertIn("Frame 1/10", "\n".join(ws.screen(b)))
            self.assertTrue(b.execute_script("return window.pinvale.connected()"))

        third = self.browsers[0]
        third.switch_to.new_window("tab")
        third.get(self.server.url("/", "https"))
        self.assertIsNone(ws.wait_for(third, "Every line is busy right now"))

        # Nothing is served in the clear on the HTTPS port.
        with self.assertRaises(Exception):
            ws.fetch(self.server.url("/"))

        # A caller who closes the browser mid-game loses nothing: the door sees the line drop
        # and saves the game as it stands.
        ws.quit_chromium(self.browsers.pop(0))
        log = os.path.join(self.data.name, "pnvlplay.dat")
        for _ in range(400):
            if os.path.exists(log) and os.path.getsize(log) >= 64:
                break
            time.sleep(0.05)
        self.assertEqual(last_play(self.data.name)[0], "Ann")


if __name__ == "__main__":
    unittest.main()
