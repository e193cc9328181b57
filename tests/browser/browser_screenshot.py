#!/usr/bin/env python3
"""The README's picture of a game in the browser, made with the browser tests' own setup: the
built door serving --web, headless chromium signed up and some moves into today's game by the
reference caller's keys, then a screenshot of the page.

    browser_screenshot.py PINVALE REFERENCE_GAME SOURCE_DIR OUTPUT.png
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support as ws  # noqa: E402

MOVES = 14  # into frame 2 or so: a few cards on the rack, the score sheet begun


def main():
    pinvale, reference_game, source, output = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="pinvale-shot-") as data:
        ws.write_board(data, source)
        server = ws.Server(pinvale, data)
        browser = ws.chromium(["--window-size=1040,720", "--hide-scrollbars"])
        try:
            reference = ws.reference_game(server, reference_game, data)
            ws.start_game(browser, server, "Visitor", "visitor-secret")
            for move in reference["moves"][:MOVES]:
                ws.play_move(browser, move)
            browser.save_screenshot(output)
        finally:
            ws.quit_chromium(browser)
            server.stop()
    print("rendered " + output)


if __name__ == "__main__":
    main()
