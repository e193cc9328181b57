#!/usr/bin/env python3
"""Draws sample/data/intro.ans: Pinvale's own CP437 ANSI welcome screen.

The menu writes its items over rows 13-20 from column 24 to 56 and its status line on row 24,
so the art keeps to the banner above (rows 1-11) and the two sides below. Lines stay within
79 columns and end with CR LF. Run it again after changing the drawing.
"""

ESC = "\x1b"
SUITS = {"h": "\x03", "d": "\x04", "c": "\x05", "s": "\x06"}
FG = {0: 30, 1: 34, 2: 32, 3: 36, 4: 31, 5: 35, 6: 33, 7: 37}


def sgr(fg, bg):
    bright = fg >= 8
    return f"{ESC}[0;{'1;' if bright else ''}{FG[fg & 7]};{FG[bg] + 10}m"


FONT = {
    "P": ["#### ", "#   #", "#### ", "#    ", "#    "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
}


def banner_rows(word):
    rows = []
    for r in range(5):
        rows.append(" ".join(FONT[ch][r] for ch in word))
    return rows


def framed(inner, inner_attr, width=77):
    """One row of the banner: frame in light cyan on blue, content centred."""
    pad_left = (width - len(inner)) // 2
    pad_right = width - len(inner) - pad_left
    return (sgr(11, 1) + "\xba" + sgr(*inner_attr) + " " * pad_left + inner + " " * pad_right
            + sgr(11, 1) + "\xba" + sgr(7, 0))


def block_row(text, width=77):
    pad_left = (width - len(text)) // 2
    pad_right = width - len(text) - pad_left
    out = sgr(11, 1) + "\xba" + sgr(14, 1) + " " * pad_left
    for ch in text:
        out += "\xdb" if ch == "#" else " "
    return out + " " * pad_right + sgr(11, 1) + "\xba" + sgr(7, 0)


def card(rank, suit):
    """A 5x3 card face as three strings, like the ones on the game board."""
    glyph = SUITS[suit]
    colour = 4 if suit in "hd" else 0
    top = sgr(colour, 7) + rank + glyph + "   "
    mid = sgr(0, 7) + "  " + sgr(colour, 7) + glyph + sgr(0, 7) + "  "
    bot = sgr(0, 7) + "   " + sgr(colour, 7) + glyph + rank
    return [top, mid, bot]


def main():
    lines = []
    lines.append(sgr(11, 1) + "\xc9" + "\xcd" * 77 + "\xbb" + sgr(7, 0))
    lines.append(framed("K E G M O O T   presents", (15, 1)))
    for row in banner_rows("PINVALE"):
        lines.append(block_row(row))
    lines.append(framed("", (7, 1)))
    lines.append(framed("A patience game of cards, scored like ten-pin bowling", (15, 1)))
    lines.append(framed("Everyone on this board plays the same cards each day", (10, 1)))
    lines.append(sgr(11, 1) + "\xc8" + "\xcd" * 77 + "\xbc" + sgr(7, 0))

    # Below the banner: the rack of pins on the left, a hand of cards on the right.
    pins = ["\xfe   \xfe   \xfe   \xfe", "  \xfe   \xfe   \xfe", "    \xfe   \xfe", "      \xfe"]
    hand = [card("A", "s"), card("K", "h"), card("7", "d")]
    left = [""] * 10
    for i, row in enumerate(pins):
        left[1 + 2 * i] = row
    right = [""] * 10
    for k, face in enumerate(hand):
        for r in range(3):
            right[1 + 3 * k + r] = face[r]
    captions = {8: "Strikes, spares", 9: "and open frames"}
    for i in range(10):
        text = left[i]
        line = sgr(15, 0) + "   " + text + " " * (18 - len(text))
        if i in captions:
            line = sgr(8, 0) + "  " + captions[i] + " " * (19 - len(captions[i]))
        # The menu owns columns 22 to 58; the hand of cards sits from column 64.
        line += sgr(7, 0) + " " * 42
        if right[i]:
            line += right[i] + sgr(7, 0)
        lines.append(line.rstrip(" "))

    lines.append(sgr(8, 0) + " " * 20 + "Play today's deal, catch up on the month, and chase the"
                 + sgr(7, 0))
    lines.append(sgr(8, 0) + " " * 20 + "monthly crown.  Highest score: 300." + sgr(7, 0) + ESC + "[0m")

    data = "\r\n".join(lines).encode("latin-1")
    with open("data/intro.ans", "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
