#!/usr/bin/env python3
"""A bench printer for the demo when tftpd-hpa cannot be used: tftpd-hpa's
request handler always sets its groups and user, which only root may do, so
an ordinary user gets this plain TFTP server (RFC 1350, octet mode, no
options) instead; the tests use it the same way. It serves and stores files
of one folder, names without a path, on a loopback address (127.0.0.1 unless
given), until it is terminated. Each transfer is answered from a port of
its own on the same address.

    demo_printer.py FOLDER PORT [ADDRESS] [--params NAME]

With --params NAME it behaves like a printer towards parameter files: NAME
is the parameter file it serves (the receive name, "*.prm" by default), and
a parameter file written to it under any name ending in ".prm" is applied,
that is becomes what NAME serves from then on, so that reading the
parameters back gives what was sent.
"""
import os
import socket
import struct
import sys
import tempfile
import threading

RRQ, WRQ, DATA, ACK, ERROR = 1, 2, 3, 4, 5
BLOCK = 512
WAIT, TRIES = 1.0, 5


def error(sock, peer, code, text):
    sock.sendto(struct.pack(">HH", ERROR, code) + text.encode() + b"\0", peer)


def exchange(sock, peer, packet, expect):
    """Sends `packet` until the peer answers with `expect(reply)` true."""
    for _ in range(TRIES):
        sock.sendto(packet, peer)
        try:
            while True:
                reply, source = sock.recvfrom(65536)
                if source == peer and expect(reply):
                    return reply
        except socket.timeout:
            continue
    return None


def serve_read(sock, peer, path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return error(sock, peer, 1, "File not found")
    block = 1
    for start in range(0, len(data) + 1, BLOCK):
        chunk = data[start:start + BLOCK]
        packet = struct.pack(">HH", DATA, block & 0xFFFF) + chunk
        want = block & 0xFFFF
        if exchange(sock, peer, packet,
                    lambda r: r[:4] == struct.pack(">HH", ACK, want)) is None:
            return
        if len(chunk) < BLOCK:
            return
        block += 1


def store(folder, name, data):
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".upload-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.chmod(tmp, 0o644)
    os.replace(tmp, os.path.join(folder, name))


def serve_write(sock, peer, folder, name, params):
    received = bytearray()
    block = 0
    packet = struct.pack(">HH", ACK, 0)
    while True:
        want = (block + 1) & 0xFFFF
        reply = exchange(sock, peer, packet,
                         lambda r: r[:4] == struct.pack(">HH", DATA, want))
        if reply is None:
            return
        block += 1
        received += reply[4:]
        packet = struct.pack(">HH", ACK, block & 0xFFFF)
        if len(reply) - 4 < BLOCK:
            break
    store(folder, name, received)
    if params and name != params and name.lower().endswith(".prm"):
        store(folder, params, received)  # applied: served from now on
    sock.sendto(packet, peer)


def handle(folder, address, params, request, peer):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 0))
    sock.settimeout(WAIT)
    try:
        opcode = struct.unpack(">H", request[:2])[0]
        fields = request[2:].split(b"\0")
        if opcode not in (RRQ, WRQ) or len(fields) < 2:
            return error(sock, peer, 4, "Illegal TFTP operation")
        name, mode = fields[0].decode("latin-1"), fields[1].decode("latin-1").lower()
        if mode != "octet":
            return error(sock, peer, 4, "Only octet mode")
        if "/" in name or name in ("", ".", ".."):
            return error(sock, peer, 2, "Access violation")
        if opcode == RRQ:
            serve_read(sock, peer, os.path.join(folder, name))
        else:
            serve_write(sock, peer, folder, name, params)
    finally:
        sock.close()


def main():
    args = sys.argv[1:]
    params = None
    if "--params" in args:
        at = args.index("--params")
        if at + 1 >= len(args):
            sys.exit("demo_printer.py: --params needs a file name")
        params = args[at + 1]
        del args[at:at + 2]
        if "/" in params or params in ("", ".", ".."):
            sys.exit("demo_printer.py: --params takes a file name without a folder")
    folder, port = args[0], int(args[1])
    address = args[2] if len(args) > 2 else "127.0.0.1"
    if not address.startswith("127."):
        sys.exit("demo_printer.py: loopback addresses only (127.0.0.0/8)")
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind((address, port))
    while True:
        request, peer = listener.recvfrom(65536)
        threading.Thread(target=handle, args=(folder, address, params, request, peer),
                         daemon=True).start()


if __name__ == "__main__":
    main()
