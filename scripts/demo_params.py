#!/usr/bin/env python3
"""Writes the demo printer's parameter file: an image of the sample machine
type (resources/program: SAMPLE-TYPE in Config.ini and SAMPLE-TYPE.cfg) with
records inside and outside their ranges, one without a definition, and two
option counters. The demo passes it through `qeltool rebuild`, so what the
printer serves is an image as the program itself builds it.

    demo_params.py OUTPUT [send]

"send" gives the file the demo offers for the parameter send: the same
records with the head temperature put back into its range.
"""
import struct
import sys

MAGIC, MARK, SYSTEM = b"SMPL", b"QELSAMPLE", b"SAMPLE"


def record(data_id, data):
    head = struct.pack(">HBB", data_id, 0, len(data))  # sizes here stay below 128
    body = bytearray(head + data)
    body[2] = sum(body) & 0xFF
    return bytes(body)


def image(send=False):
    n = 2  # option counters
    b = bytearray(MAGIC.ljust(4, b"\0"))
    b += bytes([1, 2, 3, 4])
    b += bytes(~c & 0xFF for c in MARK)
    b += SYSTEM + bytes([0, 0x11, 0x22]) + struct.pack(">H", n)
    b += b"\xff" * ((len(b) // 32 + 1) * 32 - len(b))
    for group in range(3):
        for k in range(n):
            entry = struct.pack(">HII", 0x100 * group + k + 1, 1000 * (group + 1) + k, 0)
            b += entry + bytes(32 - len(entry))
    b += record(0x0001, struct.pack(">I", 20240601))  # serial number, no range
    b += record(0x0005, b"SAMPLE-DEMO".ljust(12, b"\0"))  # model name
    # head temperature: 200 is outside 0..100
    b += record(0x0010, struct.pack(">H", 45 if send else 200))
    b += record(0x0011, struct.pack(">b", 5))  # paper width correction 5
    b += record(0x0020, struct.pack(">I", 123456))  # print counter: inside
    b += record(0x0101, struct.pack(">b", 3))  # head X offset
    b += record(0x0102, struct.pack(">b", -2))  # head Y offset
    b += record(0x0103, struct.pack(">H", 245))  # voltage, no range set
    b += record(0x0200, b"\x12\x34\x56")  # no definition for this ID
    b += b"\xff" * max(0, 1024 - len(b))
    return bytes(b)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(image(send=sys.argv[2:] == ["send"]))
