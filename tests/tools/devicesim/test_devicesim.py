#!/usr/bin/env python3
"""The simulator's own checks, as its users rely on them: fax job streams stored whole, other print
streams kept, phone-book write then read round trip over TCP, earlier results kept by a restart on the same
folder, the named device states of the USB status reply, no simulator left behind by a killed test."""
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
        self.start()

    def start(self, *switches):
        ready = os.path.join(self.dir, "ready")
        if os.path.exists(ready):
            os.remove(ready)
        self.proc = subprocess.Popen([sys.executable, SIM, "--address", ADDRESS, "--record", self.dir,
                                      "--ready-file", ready] + list(switches), stdout=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(ready):
                break
            time.sleep(0.02)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)

    def tearDown(self):
        self.stop()

    def send_fax(self, tiff):
        stream = b"@FAX" + head(2, 1, 2) + b"\1\0" + head(2, 2, len(tiff)) + tiff
        with socket.create_connection((ADDRESS, 9100)) as s:
            s.sendall(stream)
        return stream

    def usb_status(self):
        """The USB vendor request for the status block: (Win32 error, reply bytes)."""
        with socket.create_connection((ADDRESS, 9101)) as s:
            s.sendall(struct.pack("<5I", 0x42535551, 3, 0x22003C, 3, 64) + bytes(3))
            data = b""
            while len(data) < 12 or len(data) < 12 + struct.unpack("<3I", data[:12])[2]:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
        magic, error, length = struct.unpack("<3I", data[:12])
        return error, data[12:12 + length]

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

    def test_a_restart_on_the_same_folder_keeps_what_is_there(self):
        first = self.send_fax(b"II*\0first")
        self.assertEqual(self.wait_for("fax-001.bin"), first)
        entry = bytes([7]) + b"Alice".ljust(32, b"\0") + b"5550107".ljust(32, b"\0")
        sd, gr = bytes([1, 1]) + entry, bytes([2, 0])
        with socket.create_connection((ADDRESS, 9100)) as s:
            s.sendall(b"@FAX" + head(16, 1, len(sd)) + sd + head(16, 2, len(gr)) + gr)
            s.recv(32)
        book = open(os.path.join(self.dir, "phonebook.json"), "rb").read()
        tcp = {name: open(os.path.join(self.dir, name), "rb").read()
               for name in os.listdir(self.dir) if name.startswith("tcp-")}
        self.assertEqual(sorted(tcp), ["tcp-001.bin", "tcp-002.bin"])
        self.stop()

        self.start()
        second = self.send_fax(b"II*\0second")
        self.assertEqual(self.wait_for("fax-002.bin"), second)
        self.wait_for("tcp-003.bin")
        self.assertEqual(open(os.path.join(self.dir, "fax-001.bin"), "rb").read(), first)
        self.assertEqual(open(os.path.join(self.dir, "fax-001.tif"), "rb").read(), b"II*\0first")
        for name, data in tcp.items():
            self.assertEqual(open(os.path.join(self.dir, name), "rb").read(), data, name)
        self.assertEqual(open(os.path.join(self.dir, "phonebook.json"), "rb").read(), book)
        self.stop()

        # A phone book the simulator cannot read is left alone, and said so.
        with open(os.path.join(self.dir, "phonebook.json"), "w") as f:
            f.write('{"entries": [{"name": "no number"}]')
        run = subprocess.run([sys.executable, SIM, "--address", ADDRESS, "--record", self.dir],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1)
        self.assertIn("phonebook.json holds no phone book", run.stderr)
        self.assertEqual(open(os.path.join(self.dir, "phonebook.json")).read(), '{"entries": [{"name": "no number"}]')
        self.start()  # for tearDown

    def test_named_states_of_the_status_reply(self):
        # state byte, toner remaining, toner-low level, error flags (active low), group code byte
        cases = {"ready": (1, 100, 0, 0xFFFFFFFF, None), "toner-low": (1, 8, 1, 0xFFFFFFFF, None),
                 "paper-out": (5, 100, 0, 0xFFFFFFFB, (42, 8)), "paper-jam": (5, 100, 0, 0xFFFFFFFB, (42, 4)),
                 "cover-open": (5, 100, 0, 0xFFFFFFFD, (41, 1)), "printing": (4, 100, 0, 0xFFFFFFFF, None)}
        for state, (byte0, toner, low, flags, code) in cases.items():
            with self.subTest(state=state):
                self.stop()
                self.start("--state", state)
                error, block = self.usb_status()
                self.assertEqual(error, 0)
                self.assertEqual(len(block), 60)
                self.assertEqual(tuple(block[:4]), (byte0, 0, toner, low))
                self.assertEqual(struct.unpack_from("<I", block, 36)[0], flags)
                if code:
                    self.assertEqual(block[code[0]], code[1])
        self.stop()
        self.start("--state", "offline")
        self.assertEqual(self.usb_status(), (31, b""))


if __name__ == "__main__":
    unittest.main()
