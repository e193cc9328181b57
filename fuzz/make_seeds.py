#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/): small, real-looking
inputs in each target's input layout. Run it again after changing a layout."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


# --- dropfile: one byte picks the file name (see kNames), then the text ---
DOOR32, DOORSYS, DORINFO1, DOORDROP, BBSDEV, OTHER = 0, 2, 4, 7, 9, 10
door32 = ["2", "5", "115200", "Mystic BBS 1.12", "17", "Ann Smith", "Annie", "50", "45", "1", "3"]
door_sys = ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", "Ann Smith", "Springfield, IL",
            "555-1212", "555-1213", "", "50", "123", "09/12/25", "2700", "45", "GR", "25", "N",
            "1,2,3", "1", "12/31/99", "17", "Z", "3", "10", "0", "9999", "01/01/80", "C:\\BBS",
            "C:\\BBS\\GEN", "Sysop", "Annie", "none", "Y", "N", "Y", "7", "0", "09/12/25", "14:05",
            "13:00", "999", "0", "100", "200", "Hi", "3", "12"]
dorinfo = ["Pinvale Test BBS", "Joe", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "ANN", "SMITH",
           "Springfield", "1", "50", "45", "-1"]
ini = ["[comm]", "COMM_TYPE=stdio", "COMM_CHARSET=CP437", "[user]", "USER_ALIAS=Annie",
       "TIME_LEFT=2700", "[system]", "SYS_NODE_NUM=3"]
put("dropfile", "door32", bytes([DOOR32]) + crlf(door32).encode())
put("dropfile", "door32_lf_only", bytes([DOOR32]) + "\n".join(door32).encode())
put("dropfile", "door_sys_52", bytes([DOORSYS]) + crlf(door_sys).encode())
put("dropfile", "door_sys_31", bytes([DOORSYS]) + crlf(door_sys[:31]).encode())
put("dropfile", "dorinfo", bytes([DORINFO1]) + crlf(dorinfo).encode() + b"\x1a")
put("dropfile", "doordrop_ini", bytes([DOORDROP]) + crlf(ini).encode())
put("dropfile", "bbsdev_drp", bytes([BBSDEV]) + crlf(ini[3:]).encode())
put("dropfile", "door32_as_other_name", bytes([OTHER]) + crlf(door32).encode())
hostile = "\x1b[2J\x1b]0;owned\x07|1F\x00\x9b31m\xe9" + "A" * 200
put("dropfile", "door32_hostile_alias",
    bytes([DOOR32]) + crlf(door32[:6] + [hostile] + door32[7:]).encode("latin-1"))
put("dropfile", "door_sys_truncated", bytes([DOORSYS]) + crlf(door_sys[:12]).encode())
put("dropfile", "binary", bytes([DOOR32]) + bytes(range(256)))

# --- keys and read_input: pieces are a header byte (low 5 bits: length - 1, high 3 bits: the
# pause before, see kPauseMs) and the bytes ---
def piece(data, pause=0):
    data = data.encode("latin-1") if isinstance(data, str) else data
    out = b""
    for i in range(0, len(data), 32):
        chunk = data[i:i + 32]
        out += bytes([(pause << 5) | (len(chunk) - 1)]) + chunk
        pause = 0
    return out

put("keys", "arrows_and_enter", bytes([4]) + piece("\x1b[A\x1bOB\x1b[C\x1b[D\r\n5 \r\x00x\x7f\x08"))
put("keys", "lone_esc_after_pause", bytes([4]) + piece("\x1b") + piece("q", 5) + piece("\x1b[") +
    piece("A", 4) + piece("\x1bO") + piece("z", 6))
put("keys", "split_sequences", bytes([4]) + piece("\x1b") + piece("[") + piece("1;5") + piece("C") +
    piece("\r") + piece("\n", 2) + piece("\x1b[3~\x1b[H\x1b[F\x1b[K"))
put("keys", "telnet_negotiation", bytes([5]) + piece(b"\xff\xfd\x01\xff\xfb\x03\xff\xfb\x18" +
    b"\xff\xfa\x18\x01\xff\xf0a\xff\xffb\xff\xf1\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0\r\x00"))
put("keys", "telnet_server", bytes([7]) + piece(b"\xff\xfd\x01\xff\xfd\x03\xff\xfe\x01\xff\xfd\x01q"))
put("keys", "flood", bytes([0]) + piece("5" * 400) + piece("\x1b[" + "1;" * 200 + "A"))

def field(width, maximum, column, choice):
    return bytes([width, maximum, column, choice])

fields = field(2, 2, 50, 0x20) + field(10, 20, 5, 0x00) + field(3, 3, 30, 0x80 | 0x40 | 0x08) + \
    field(0, 5, 1, 0x60 | 0x10)
put("read_input", "day_prompt", bytes([0]) + fields + piece("12\r") + piece("x3\x08\x08\x0879\r") +
    piece("YnY\x19N\r") + piece("ab c\x1b") + piece("7\r", 4))
put("read_input", "telnet_utf8", bytes([3]) + fields + piece(b"1\xff\xfd\x012\r\x00\xe9\xff\xff\r\n"))
put("read_input", "idle", bytes([0]) + fields + piece("1") + piece("2", 7))
put("read_input", "no_echo", bytes([4]) + fields + piece("31\r") + piece("\x1b[A\x1b[D9\r"))

# --- ansi_writer: flags byte (bit 0 UTF-8), then operations (see the switch in the target) ---
def text(s, op=0):
    s = s.encode("latin-1") if isinstance(s, str) else s
    return bytes([op, len(s)]) + s

ops = (bytes([8]) + bytes([2, 29, 15]) + bytes([3, 0x1E]) + text("|1FHello |0Ethere |zz|") +
       bytes([4, 12, 5, 1]) + text("\x1b[1;33;44mX\x1b[0m\x1b[?7l \x1b[?7h") + bytes([6, 5]) + b"Hi |0C" +
       bytes([7, 13]) + text("\xc9\xcd\xbb\x03\x04\x05\x06\xff", 1) + bytes([9]) + text("m") +
       text("\r\n\x1b[5;10H\x1b[K\x1b7\x1b8\x08\t") + bytes([2, 85, 30]) + text("end"))
put("ansi_writer", "cp437_page", bytes([0]) + ops)
put("ansi_writer", "utf8_page", bytes([1]) + ops)
put("ansi_writer", "long_csi", bytes([0]) + text("\x1b[" + "9;" * 23) + text("9;" * 23 + "m") +
    bytes([3, 0x4F]) + text("x"))

# --- record_decode and tracker: play-log records and records files ---
EPOCH = 45913  # 2025-09-13 as days since 1899-12-30

def play(name, date, score, frame=10, length=None):
    n = name.encode("latin-1")
    return (bytes([len(n) if length is None else length]) + n.ljust(40, b"\0")[:40] +
            b"\0" * 7 + struct.pack("<dii", date, score, frame))

log = (play("Ann", EPOCH, 120) + play("Bob", EPOCH, 150) + play("Ann", EPOCH + 1, 100) +
       play("Bob", EPOCH + 18, 90) + play("Cy", EPOCH, 150, 4))
damaged = (play("X" * 40, float("nan"), -2147483648) + play("Y", 1e300, 2147483647, 0, 200) +
           play("\x1b[31mZ", -700000.0, 0))
empty_records = bytes(1200)
put("record_decode", "log", log)
put("record_decode", "damaged", damaged + b"torn")
put("record_decode", "records_file", empty_records[:44] + struct.pack("<i", 300) + empty_records[48:])


def journal_slot(name, date, score, frame, sequence):
    n = name.encode("latin-1")
    body = (b"PNVLJRN1" + bytes([len(n)]) + n.ljust(40, b"\0") + b"\0" * 3 +
            struct.pack("<Idii", sequence, date, score, frame) + b"\0" * 4)
    return body + struct.pack("<I", zlib.crc32(body))

put("record_decode", "journal", journal_slot("Ann", EPOCH, 57, 3, 4) +
    journal_slot("Ann", EPOCH, 30, 2, 3))



def game_keys(name, date, score, frame, moves):
    n = name.encode("latin-1")
    packed = bytearray(260)
    for i, move in enumerate(moves):
        packed[i // 2] |= move << (4 * (i % 2))
    body = (b"PNK1" + bytes([len(n)]) + n.ljust(40, b"\0") + b"\0" * 3 +
            struct.pack("<diiH", date, score, frame, len(moves)) + bytes(packed) + b"\0" * 6)
    return body + struct.pack("<I", zlib.crc32(body))

put("record_decode", "game_keys", game_keys("Ann", EPOCH, 187, 10, [5, 0, 10, 3, 1, 0, 7]))

put("tracker", "log_with_zero_records", bytes([0, 0, 40]) + log)
put("tracker", "log_torn_tail", bytes([3, 0, 7]) + log + b"half a record")
put("tracker", "damaged_log_and_short_records", bytes([2, 100, 0x80]) + bytes(800) + damaged)
put("tracker", "records_only", bytes([1, 0, 1]) + bytes(1200))

# --- site_value: the text of strikes.cfg ---
for name, content in [("plain", "48213\r\n"), ("blanks", "  \t 777 extra\n"), ("negative", "-5"),
                      ("dos", "31337\x1a garbage"), ("garbage", "12abc"), ("zero", "0\r\n"),
                      ("too_big", "99999999999"), ("empty", "")]:
    put("site_value", name, content)

# --- cursor_report: what comes in while the door waits for the terminal's answer ---
for name, content in [("utf8_answer", "\x1b[1;2R"), ("keys_around_answer", "x\x1b[A\x1b[24;3Rq"),
                      ("broken_answers", "\x1b[1;2\x1b\x1b[;R\x1b[12345;1R"),
                      ("telnet_then_answer", "\xff\xfb\x01\xff\xfd\x03\x1b[1;2R")]:
    put("cursor_report", name, content)

# --- credentials: lines of pnvlacct.dat and boards.cfg ---
for name, content in [("accounts", "Ann\t$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\nBob\t$x\t3\t1700000000\r\n"),
                      ("damaged", "# comment\n\tno name\nCy\t\nDi\th\t-1\t0\nEd\th\t1\nno newline"),
                      ("empty_lines", "\n\n\r\n")]:
    put("credentials", name, content)

# --- public_keys: lines of pnvlsshk.dat and of a caller's .pub file ---
for name, content in [("keys", "Ann\tssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMziijWsRB0JyyfDDpmpIrLifydDGurZ6yIb9Zd2QMt1 ann@laptop\n"
                               "Bob\tecdsa-sha2-nistp256 AAAAE2VjZHNh+/= \r\n"),
                      ("pub_line", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMziijWsRB0JyyfDDpmpIrLifydDGurZ6yIb9Zd2QMt1 root@vm\n"),
                      ("damaged", "# ours\n\tssh-ed25519 AAAA\nCy ssh-rsa AAAA\nDi\tssh-ed25519\nEd\tssh ed25519 A*A\n\x1b[2J\tx y")]:
    put("public_keys", name, content)

# --- rlogin: the handshake a board sends ---
for name, content in [("good", "\x00s3cret\x00[BBS1]Ann Lee\x00ansi-bbs/38400\x00"),
                      ("no_tag", "\x00pw\x00Ann\x00vt100/9600\x00"),
                      ("not_rlogin", "GET / HTTP/1.0\r\n\r\n"),
                      ("cut_short", "\x00pw\x00[x]Bo")]:
    put("rlogin", name, content)
