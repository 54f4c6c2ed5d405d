#!/usr/bin/env python3
"""The simulator's own checks, as its users rely on them: fax job streams stored whole, other print
streams kept, phone-book write then read round trip over TCP, no simulator left behind by a killed test."""
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SIM = os.path.join(ROOT, "tools", "devicesim", "devicesim.py")
# A loopback address of this run alone: test runs of other build folders may go on at the same time.
ADDRESS = "127.%d.%d.26" % (1 + os.getpid() % 254, (os.getpid() >> 8) % 256)


def head(cmd, sub, length, status=0):
    return struct.pack("<8I", 0x4D465031, cmd, sub, 0, status, length, 0, 0)


class DeviceSimTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="devicesim-")
        ready = os.path.join(self.dir, "ready")
        self.proc = subprocess.Popen([sys.executable, SIM, "--address", ADDRESS, "--record", self.dir,
                                      "--ready-file", ready], stdout=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(ready):
                break
            time.sleep(0.02)

    def tearDown(self):
        self.proc.terminate()
        self.proc.wait(10)

    def wait_for(self, name):
        for _ in range(200):
            if os.path.exists(os.path.join(self.dir, name)):
                return open(os.path.join(self.dir, name), "rb").read()
            time.sleep(0.02)
        self.fail("%s never appeared" % name)

    def test_fax_job_and_print_stream_are_stored(self):
        settings = bytes([1, 2]) + b"123".ljust(32, b"\0") + b"456".ljust(32, b"\0")
        tiff = b"II*\0" + bytes(range(256)) * 40
        stream = b"@FAX" + head(2, 1, len(settings)) + settings + head(2, 2, len(tiff)) + tiff
        with socket.create_connection((ADDRESS, 9100)) as s:
            for i in range(0, len(stream), 1000):  # arrives in pieces, as the spooler writes it
                s.sendall(stream[i:i + 1000])
        self.assertEqual(self.wait_for("fax-001.bin"), stream)
        self.assertEqual(self.wait_for("fax-001.tif"), tiff)
        self.assertEqual(self.wait_for("fax-001-settings.bin"), settings)
        with socket.create_connection((ADDRESS, 9100)) as s:
            s.sendall(b"\x1b%-12345X@PJL\r\n")
        self.assertEqual(self.wait_for("print-001.prn"), b"\x1b%-12345X@PJL\r\n")

    def test_simulator_told_to_end_with_its_parent_frees_its_address(self):
        """A test killed before it could stop its simulator (--exit-with-parent) leaves none listening."""
        address = ADDRESS.rsplit(".", 1)[0] + ".28"
        ready = os.path.join(self.dir, "orphan-ready")
        parent = subprocess.Popen(
            ["/bin/sh", "-c", '"$0" "$1" --address "$2" --usb-port 0 --record "$3" --ready-file "$4" '
             '--exit-with-parent >/dev/null 2>&1 & echo $!; exec sleep 60', sys.executable, SIM, address,
             os.path.join(self.dir, "orphan"), ready], stdout=subprocess.PIPE)
        orphan = int(parent.stdout.readline())
        try:
            for _ in range(500):
                if os.path.exists(ready):
                    break
                time.sleep(0.02)
            self.assertTrue(os.path.exists(ready))
            parent.kill()
            parent.wait()
            parent.stdout.close()
            for _ in range(250):
                with socket.socket() as s:
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                    try:
                        s.bind((address, 9100))
                        return
                    except OSError:
                        time.sleep(0.04)
            self.fail("the simulator still listens on %s after its parent ended" % address)
        finally:
            try:
                os.kill(orphan, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def test_phone_book_written_then_read_back(self):
        entry = bytes([7]) + b"Alice".ljust(32, b"\0") + b"5550107".ljust(32, b"\0")
        group = bytes([203]) + b"Team".ljust(32, b"\0") + bytes([1, 7]) + bytes(98)
        sd, gr = bytes([1, 1]) + entry, bytes([2, 1]) + group
        with socket.create_connection((ADDRESS, 9100)) as s:
            s.sendall(b"@FAX" + head(16, 1, len(sd)) + sd + head(16, 2, len(gr)) + gr)
            reply = s.recv(32)
        self.assertEqual(struct.unpack("<8I", reply)[1:6], (16, 1, 0, 0, 0))
        book = json.loads(self.wait_for("phonebook.json"))
        self.assertEqual(book["entries"], [{"number": 7, "name": "Alice", "fax": "5550107"}])
        self.assertEqual(book["groups"], [{"number": 3, "name": "Team", "members": [7]}])
        with socket.create_connection((ADDRESS, 9100)) as s:
            s.sendall(b"@FAX" + head(15, 1, 0))
            data = b""
            while len(data) < 32 + 67 + 32 + 135:
                data += s.recv(4096)
        self.assertEqual(data[32:32 + 67], sd)
        self.assertEqual(data[32 + 67 + 32:], gr)


if __name__ == "__main__":
    unittest.main()
