#!/usr/bin/env python3
"""A stand-in SNMP agent for replies a real agent never sends: listens on ADDRESS:161 (UDP) and answers every
datagram with the bytes REPLY (hex; none when empty), sent from FROM:161 when given (a foreign address),
else from its own socket. Writes each datagram received to DIR/request-N.bin and DIR/ready once it listens.
Stops on SIGTERM.

    standin_agent.py ADDRESS REPLY DIR [FROM]
"""
import os
import signal
import socket
import sys


def main():
    address, reply, folder = sys.argv[1], bytes.fromhex(sys.argv[2]), sys.argv[3]
    sender = None
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind((address, 161))
    if len(sys.argv) > 4:
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.bind((sys.argv[4], 161))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(os.path.join(folder, "ready"), "w") as f:
        f.write("%d\n" % os.getpid())
    count = 0
    while True:
        data, peer = listener.recvfrom(2048)
        count += 1
        with open(os.path.join(folder, "request-%d.bin" % count), "wb") as f:
            f.write(data)
        if reply:
            (sender or listener).sendto(reply, peer)


if __name__ == "__main__":
    main()
