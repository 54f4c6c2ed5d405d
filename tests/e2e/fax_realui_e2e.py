#!/usr/bin/env python3
"""End to end through the package's own fax printer driver: the print command prints to a printer of the driver
"Quorel CedarFX Fax" (the real fax user-interface library qocedarfaxui.dll and graphics driver, the package's
spooler layer, a standard TCP/IP port at the device simulator). The fax user interface starts the real address
book, which qoaddrdrive drives as a user would (numbers, cover page, Send); a job refused for its size makes
the fax user interface start the real fax monitor, whose window qoaddrdrive reads and closes.

Run by CTest under the wineserver fixture: QO_BINARY_DIR, QO_SOURCE_DIR and QO_STAGE_DIR name the build.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import fax_e2e as common
import faxpages
from faxstream import MAGIC, read_stream, tiff_frames

PRINTER = "QoFax Real UI E2E"
DRIVER = "Quorel CedarFX Fax"
PORT = "QOE2E_REALUI_TCP"
# A loopback address of this run alone (the address book talks to the device at the port's address on the
# standard port 9100): runs of other build folders may go on at the same time.
ADDRESS = "127.%d.%d.27" % (1 + os.getpid() % 254, (os.getpid() >> 8) % 256)
DRIVE = os.path.join(common.BINARY, "tests", "e2e", "qoaddrdrive.exe.so")
SIZE_MESSAGE = "The fax file exceeds the size limit. The fax was not sent."
# The papers of the fax printer, as its driver lists them, with the paper numbers -s takes.
PAPERS = "A4 (9), Letter (1), Legal (5)"


def said(program):
    """What a finished program printed and how it ended, for a failure message: its exit code alone (-9 when
    Wine killed it) does not tell where it was."""
    ended = "killed by signal %d" % -program.returncode if program.returncode < 0 else "exit code %d" % program.returncode
    return "%s (%s)\n--- standard output:\n%s--- standard error:\n%s" % (
        " ".join(program.args), ended, program.stdout or "", program.stderr or "")


class FaxThroughTheRealUserInterface(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qofax-realui-")
        cls.record = os.path.join(cls.work, "device")
        os.makedirs(cls.record)
        cls.device = common.start_device(ADDRESS, 9100, cls.record, cls.work)
        cls.add_printer(PRINTER, PORT, 9100)
        cls.pdf = os.path.join(cls.work, "two-pages.pdf")
        subprocess.run([sys.executable, os.path.join(common.SOURCE, "tools", "print", "sample-pdf.py"), cls.pdf],
                       check=True)

    @classmethod
    def add_printer(cls, printer, port, number):
        """A printer of the installed fax driver on a standard TCP/IP port to the device's address."""
        base = r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print"
        reg = os.path.join(cls.work, "printer.reg")
        with open(reg, "w", encoding="utf-16") as f:
            f.write(common.reg_text([
                (base + r"\Printers" + "\\" + printer,
                 {"Name": printer, "Port": port, "Printer Driver": DRIVER, "Print Processor": "winprint",
                  "Datatype": "RAW", "Attributes": 0x40, "Priority": 1}),
                (r"HKEY_LOCAL_MACHINE\Software\Quorel\Spooler\Ports" + "\\" + port,
                 {"Monitor": "TCPMON.DLL", "Description": "Standard TCP/IP Port", "IPAddress": ADDRESS,
                  "PortNumber": number, "Protocol": 1}),
            ]))
        subprocess.run(["wine", "regedit", "/S", common.dos(reg)], env=common.wine_env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.device.terminate()
        cls.device.wait(10)
        shutil.rmtree(cls.work, ignore_errors=True)

    def fax_jobs(self, names):
        """The received TCP streams that are fax jobs (the address book's phone-book talk is not)."""
        jobs = []
        for name in sorted(names):
            with open(os.path.join(self.record, name), "rb") as f:
                data = f.read()
            if data[:4] == b"@FAX" and len(data) >= 36 and struct.unpack_from("<3I", data, 4) == (MAGIC, 2, 1):
                jobs.append(data)
        return jobs

    def received(self):
        return {n for n in os.listdir(self.record) if n.startswith("tcp-")}

    def fax(self, document, print_args, numbers, drive_args=()):
        """Prints while qoaddrdrive answers the address book; returns (print exit code, its stderr, fax jobs
        the device received)."""
        before = self.received()
        # Output into a file, not a pipe: the fax monitor the job may start inherits it and stays open.
        log = os.path.join(self.work, "print.log")
        with open(log, "w") as output:
            printing = subprocess.Popen(
                ["wine", os.path.join(common.STAGE, "qoprint.exe"), "-p", PRINTER, *print_args, common.dos(document)],
                env=common.wine_env(), stdin=subprocess.DEVNULL, stdout=output, stderr=output)
        drive = subprocess.run(["wine", DRIVE, *drive_args, "--printer", PRINTER, "--timeout", "120", *numbers],
                               env=common.wine_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=200)
        try:
            printing.wait(timeout=400)
        except subprocess.TimeoutExpired:
            printing.kill()
            raise
        with open(log) as output:
            err = output.read()
        self.assertEqual(drive.returncode, 0, said(drive))
        time.sleep(0.5)  # the simulator stores a stream once the connection has closed
        return printing.returncode, err, self.fax_jobs(self.received() - before)

    def test_two_pages_to_two_numbers_with_a_cover_page(self):
        texts = {"--recipient": "Harbour Office", "--sender": "Quorel Accounts", "--subject": "Quarterly figures"}
        code, err, jobs = self.fax(self.pdf, ["-r", "200x200", "-s", "a4"], ["0312345678", "0398765432"],
                                   [a for option in texts.items() for a in option])
        self.assertEqual(code, 0, err)
        self.assertEqual(len(jobs), 1)
        job = read_stream(jobs[0])
        self.assertEqual(job.numbers, ["0312345678", "0398765432"])
        self.assertEqual(job.resolution, 1)
        path = os.path.join(self.work, "fax.tif")
        with open(path, "wb") as f:
            f.write(job.image)
        frames = tiff_frames(path)
        self.assertEqual(len(frames), 3)  # the cover page, then the two pages
        for frame in frames:
            self.assertEqual((frame["width"], frame["height"]), (1728, 2338))
            self.assertEqual((frame["xres"], frame["yres"]), (204, 196))
            self.assertEqual(frame["compression"], "CCITT Group 4")
        for page in (1, 2):
            common.check_frame(self, path, page, faxpages.rendered_darkness(self.pdf, page, 204, 196, 1728, 2338),
                               "page %d" % page)
        # The texts typed into the cover settings dialog, as an OCR engine reads them off the cover page.
        cover = os.path.join(self.work, "cover.png")
        subprocess.run(["convert", path + "[0]", cover], check=True)
        seen = subprocess.run(["tesseract", cover, "-"], capture_output=True, text=True, check=True,
                              env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
        for text in texts.values():
            self.assertIn(text, seen)

    def test_a_job_prints_with_the_users_printing_preferences(self):
        # What OK in the printing preferences leaves for the user (SetPrinterW level 9): the fax printer's
        # whole record as its library builds it, with A4 and superfine chosen.
        public = bytearray(220)
        name = DRIVER.encode("utf-16-le")[:62]
        public[0:len(name)] = name
        struct.pack_into("<HHHHI", public, 64, 0x0401, 0x0500, 220, 4844, 0x12D0F)
        struct.pack_into("<hhhhhhhhhhh", public, 76, 1, 9, 2970, 2100, 0, 1, 0, 200, 1, 0, 400)
        form = "A4".encode("utf-16-le")
        public[102:102 + len(form)] = form
        record = bytes(public) + bytes(4844)
        key = r"HKCU\Printers\DevModePerUser"
        subprocess.run(["wine", "reg", "add", key, "/v", PRINTER, "/t", "REG_BINARY", "/d", record.hex(), "/f"],
                       env=common.wine_env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Without -s and -r the job takes them: an A4 PDF comes out with A4's superfine rows; -r overrides
            # them for one job.
            for options, rows, yres, resolution in (([], 4677, 391, 2), (["-r", "fine"], 2338, 196, 1)):
                with self.subTest(options=options):
                    code, err, jobs = self.fax(self.pdf, options, ["0312345678"])
                    self.assertEqual(code, 0, err)
                    self.assertEqual(len(jobs), 1)
                    job = read_stream(jobs[0])
                    self.assertEqual(job.resolution, resolution)
                    path = os.path.join(self.work, "preferences.tif")
                    with open(path, "wb") as f:
                        f.write(job.image)
                    frames = tiff_frames(path)
                    self.assertEqual(len(frames), 2)
                    for frame in frames:
                        self.assertEqual((frame["width"], frame["height"], frame["yres"]), (1728, rows, yres))
        finally:
            subprocess.run(["wine", "reg", "delete", key, "/v", PRINTER, "/f"], env=common.wine_env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_the_command_line_refuses_what_the_printer_lacks_before_the_address_book(self):
        """Papers and resolutions the printer does not list are refused with the ones it has, a file that cannot
        be opened says why, and a port no job can be sent to is refused before the address book opens (it would
        wait for numbers here: nobody answers it). Nothing reaches the device."""
        def run(*args):
            return subprocess.run(["wine", os.path.join(common.STAGE, "qoprint.exe"), *args], env=common.wine_env(),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        shown = run("--help")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertTrue(shown.stdout.startswith("usage: qoprint "), shown.stdout)
        self.assertIn("superfine (200x400)", shown.stdout)
        # The same driver on a port whose number is text: what passes the printer's checks ends at the port.
        unsendable = "QoFax Real UI Port Text"
        self.add_printer(unsendable, "QOE2E_REALUI_TEXT", "abc")
        folder = os.path.join(self.work, "a folder.pdf")
        os.makedirs(folder, exist_ok=True)
        missing = os.path.join(self.work, "missing.pdf")
        papers = "its papers: %s" % PAPERS
        resolutions = "its resolutions: 200x100 (standard), 200x200 (fine), 200x400 (superfine), 300x300 (ultrafine) dpi"
        port = ('the document cannot be sent: the port "QOE2E_REALUI_TEXT" has PortNumber "abc", which is text, '
                "not a TCP port number from 1 to 65535")
        before = self.received()
        cases = [
            (PRINTER, ["-r", "250x250"], self.pdf, 1,
             'the printer "%s" does not print at 250x250 dpi; %s' % (PRINTER, resolutions)),
            (PRINTER, ["-r", "hyperfine"], self.pdf, 1, "resolution must be standard, fine, superfine, ultrafine"),
            (PRINTER, ["--resolution", "1200x600"], self.pdf, 1, "does not print at 1200x600 dpi; " + resolutions),
            (PRINTER, ["-s", "11"], self.pdf, 1, 'the printer "%s" has no paper 11; %s' % (PRINTER, papers)),
            (PRINTER, ["-s", "8"], self.pdf, 1, "has no paper 8; " + papers),
            (PRINTER, ["-s", "999"], self.pdf, 1, "has no paper 999; " + papers),
            (PRINTER, [], missing, 2, "%s: cannot open the file: there is no such file" % common.dos(missing)),
            (PRINTER, [], folder, 2, "%s: cannot open the file: it is a folder" % common.dos(folder)),
            (unsendable, ["-s", "11"], self.pdf, 1, "has no paper 11; " + papers),
            (unsendable, ["-r", "600"], self.pdf, 1, "does not print at 600x600 dpi; " + resolutions),
            # Every paper and resolution the printer lists is taken: these reach the port's refusal.
            (unsendable, [], self.pdf, 3, port),
            (unsendable, ["-s", "a4", "-r", "standard"], self.pdf, 3, port),
            (unsendable, ["-s", "letter", "-r", "ultrafine"], self.pdf, 3, port),
            (unsendable, ["-s", "legal", "-r", "200x400"], self.pdf, 3, port),
        ]
        for printer, options, document, code, said in cases:
            with self.subTest(printer=printer, options=options, document=os.path.basename(document)):
                refused = run("-p", printer, *options, common.dos(document))
                self.assertEqual(refused.returncode, code, refused.stderr)
                self.assertIn("qoprint: " + said if said.startswith(("the ", "Z:")) else said, refused.stderr)
        self.assertEqual(self.received(), before)  # nothing was sent

    def test_job_over_the_size_limit_is_not_sent_and_the_fax_monitor_says_so(self):
        noise = os.path.join(self.work, "noise.bmp")
        common.write_noise_bmp(noise)
        code, err, jobs = self.fax(noise, ["-r", "300x300", "-n", "8"], ["0312345678"])
        self.assertEqual(code, 3, err)
        self.assertIn("larger than the 12 MB the device takes: send fewer pages or use a lower resolution", err)
        self.assertEqual(jobs, [])
        monitor = subprocess.run(["wine", DRIVE, "--fax-monitor", PRINTER, "--timeout", "60"],
                                 env=common.wine_env(), capture_output=True, text=True, timeout=120)
        self.assertEqual(monitor.returncode, 0, said(monitor))
        self.assertIn(SIZE_MESSAGE, monitor.stdout, said(monitor))


if __name__ == "__main__":
    unittest.main(verbosity=2)
