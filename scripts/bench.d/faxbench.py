#!/usr/bin/env python3
"""The fax printing benchmark behind scripts/bench: one table, our chain and an outside converter side by side.

1. The imaging chain of one A4 page in process (faxdrv_bench, Google Benchmark medians of CPU time) at fine
   and superfine resolution, against `tiffcp -c g4` encoding the same bilevel page as a process.
2. Text PDFs of 1, 2 and 20 pages printed with qoprint to a fax printer of the package (the real graphics
   driver and print host, a TCP/IP port to the device simulator) against Ghostscript's tiffg4 device at the
   same resolution: CPU (user + system) and wall time per job, the cost of each page beyond the second
   from the 20- and 2-page jobs, the peak RSS of the process, the G4 bytes per page.

Runs are paired (ours and the other one after each other, the order alternating) and medians are shown:
the machine may be shared, so CPU time is the steadier figure. The bench printer's user-interface library is
the end-to-end tests' stand-in (tests/e2e/jobfiles), which writes the job files the address book would.

    faxbench.py --build BUILD --source ROOT [--runs N] [--resolution fine|superfine]
"""
import argparse
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from faxstream import read_stream  # noqa: E402

PRINTER = "QoFax Bench Printer"
DRIVER = "QoFax Bench Driver"
PORT = "QOBENCH_TCP"
# resolution name -> (qoprint option, Ghostscript -r, fax rows of an A4 page)
RESOLUTIONS = {"fine": ("200x200", "200x200", 2338), "superfine": ("200x400", "200x400", 4677)}


def run_measured(argv, env=None, cwd=None):
    """Runs a process to its end: (exit code, CPU seconds of it and its children, wall seconds, peak RSS MB)."""
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (os.path.basename(argv[0]), process.returncode, error[-800:]))
    return usage.ru_utime + usage.ru_stime, wall, usage.ru_maxrss / 1024.0


def bilevel_tiff(raw, width, rows, path):
    """An uncompressed 1-bit TIFF (min-is-white, one strip) of a fax frame: what tiffcp is given."""
    entries = [(256, 4, width), (257, 4, rows), (258, 3, 1), (259, 3, 1), (262, 3, 0), (273, 4, 8),
               (277, 3, 1), (278, 4, rows), (279, 4, len(raw))]
    ifd = 8 + len(raw)
    with open(path, "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", ifd) + raw)
        f.write(struct.pack("<H", len(entries)))
        for tag, kind, value in entries:
            f.write(struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3
                                                          else struct.pack("<I", value)))
        f.write(struct.pack("<I", 0))


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.source = os.path.abspath(args.source)
        self.stage = os.path.join(self.build, "stage")
        self.prefix = os.path.join(self.build, "bench-prefix")
        self.drivers = os.path.join(self.prefix, "drive_c", "windows", "system32", "spool", "drivers", "x64", "3")
        self.work = tempfile.mkdtemp(prefix="qofax-bench-")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.device = None
        # The end-to-end test's helpers: printer records, the device simulator, Windows paths.
        os.environ.update(QO_BINARY_DIR=self.build, QO_SOURCE_DIR=self.source, QO_STAGE_DIR=self.stage,
                          WINEPREFIX=self.prefix)
        import fax_e2e
        self.e2e = fax_e2e

    def dos(self, path):
        return self.e2e.dos(path)

    def wine(self, *argv, check=True):
        return subprocess.run(["wine", *argv], env=self.env, check=check, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # ---- set-up ----------------------------------------------------------------------------------------------------
    def prepare(self):
        subprocess.run([os.path.join(self.source, "scripts", "prefix"), self.prefix, "--stage", self.stage],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        self.wine("cmd", "/c", "exit")
        shutil.copy(os.path.join(self.build, "tests", "e2e", "jobfiles", "qoe2eui.dll"), self.drivers)
        self.record = os.path.join(self.work, "device")
        os.makedirs(self.record)
        port = self.e2e.free_port()
        self.device = self.e2e.start_device("127.0.0.1", port, self.record, self.work)
        self.e2e.register_printer(self.work, PRINTER, DRIVER, PORT, port)
        self.pdfs = {}
        for pages in (1, 2, 20):
            path = os.path.join(self.work, "text-%d.pdf" % pages)
            subprocess.run([sys.executable, os.path.join(self.source, "tools", "print", "sample-pdf.py"), path,
                            "--text", "--pages", str(pages)], check=True)
            self.pdfs[pages] = path

    def close(self):
        if self.device:
            self.device.terminate()
            self.device.wait(10)
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- the runs ------------------------------------------------------------------------------------------------
    def streams(self):
        return {n for n in os.listdir(self.record) if n.startswith("tcp-")}

    def ours(self, pages, resolution):
        before = self.streams()
        env = dict(self.env, QO_E2E_INFO="good", QO_E2E_COVER="none", QO_E2E_NUMBERS="0312345678")
        measured = run_measured(["wine", os.path.join(self.drivers, "qoprint.exe"), "-p", PRINTER, "-s", "a4",
                                 "-r", RESOLUTIONS[resolution][0], self.dos(self.pdfs[pages])], env=env)
        for _ in range(50):  # the simulator stores a stream once the connection has closed
            new = sorted(self.streams() - before)
            if new:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("the device received no job")
        data = open(os.path.join(self.record, new[-1]), "rb").read()
        os.remove(os.path.join(self.record, new[-1]))
        return measured, len(read_stream(data).image)

    def ghostscript(self, pages, resolution):
        out = os.path.join(self.work, "gs.tif")
        measured = run_measured(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4",
                                 "-r" + RESOLUTIONS[resolution][1], "-sPAPERSIZE=a4", "-dFIXEDMEDIA",
                                 "-sOutputFile=" + out, self.pdfs[pages]])
        return measured, os.path.getsize(out)

    def jobs(self, resolution):
        """{(who, pages): [(cpu, wall, rss, bytes)]} from paired runs, the order alternating."""
        results = {}
        for pages in (1, 2, 20):
            self.ours(pages, resolution)  # warms the page cache and the fonts
            for run in range(self.args.runs):
                order = [("ours", self.ours), ("gs", self.ghostscript)]
                for who, how in (order if run % 2 == 0 else order[::-1]):
                    (cpu, wall, rss), size = how(pages, resolution)
                    results.setdefault((who, pages), []).append((cpu, wall, rss, size))
        return results

    def in_process(self):
        """Medians of the in-process chain (ms CPU) and of tiffcp -c g4 on the same frames (ms CPU)."""
        bench = os.path.join(self.build, "FaxSrc", "faxdriver", "faxdrv_bench.exe.so")
        frames = os.path.join(self.work, "frames")
        os.makedirs(frames)
        subprocess.run(["wine", bench, "--write-frames", self.dos(frames)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        run = subprocess.run(["wine", bench, "--benchmark_filter=BM_ImagingChainToTiff",
                              "--benchmark_repetitions=%d" % max(self.args.runs, 5),
                              "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                             env=self.env, check=True, capture_output=True, text=True)
        medians = {}
        for entry in json.loads(run.stdout)["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[entry["time_unit"]]
                medians[entry["label"]] = entry["cpu_time"] * scale
        rows = []
        for name, label, rows_count in (("fine", "A4 fine", 2338), ("superfine", "A4 superfine", 4677)):
            raw = open(os.path.join(frames, name + ".raw"), "rb").read()
            page = os.path.join(self.work, name + ".tif")
            bilevel_tiff(raw, 1728, rows_count, page)
            out = os.path.join(self.work, name + "-g4.tif")
            times = [run_measured(["tiffcp", "-c", "g4", page, out])[0] * 1000 for _ in range(self.args.runs)]
            rows.append((name, medians.get(label), statistics.median(times), os.path.getsize(out)))
        return rows


def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--resolution", choices=sorted(RESOLUTIONS), default="fine")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    bench = Bench(args)
    try:
        bench.prepare()
        chain = bench.in_process()
        jobs = bench.jobs(args.resolution)
    finally:
        bench.close()

    print("Fax printing benchmark: medians of %d paired runs (CPU = user + system of the process)" % args.runs)
    print()
    print("1. One A4 page in process (render excluded) against tiffcp -c g4 on the same bilevel page")
    print("%-12s %14s %16s %8s %12s" % ("page", "chain ms CPU", "tiffcp ms CPU", "ratio", "G4 bytes"))
    fine_chain = chain[0][1]
    for name, ms, tiffcp, size in chain:
        print("%-12s %14.2f %16.2f %8.2f %12d" % (name, ms or 0, tiffcp, (ms or 0) / tiffcp if tiffcp else 0, size))
    if fine_chain and chain[1][1]:
        print("superfine / fine in process: %.2f" % (chain[1][1] / fine_chain))
    print()
    print("2-4. Text PDF at %s resolution: qoprint to the fax printer and device vs Ghostscript tiffg4"
          % args.resolution)
    print("%-6s %11s %11s %7s %10s %10s %9s %9s %11s %11s" % (
        "pages", "ours ms CPU", "gs ms CPU", "ratio", "ours ms", "gs ms", "ours MB", "gs MB", "ours B/page",
        "gs B/page"))
    summary = {}
    for pages in (1, 2, 20):
        ours, gs = jobs[("ours", pages)], jobs[("gs", pages)]
        row = {}
        for who, runs in (("ours", ours), ("gs", gs)):
            row[who] = (median([r[0] for r in runs]) * 1000, median([r[1] for r in runs]) * 1000,
                        median([r[2] for r in runs]), median([r[3] for r in runs]) / pages)
        summary[pages] = row
        print("%-6d %11.0f %11.0f %7.1f %10.0f %10.0f %9.1f %9.1f %11.0f %11.0f" % (
            pages, row["ours"][0], row["gs"][0], row["ours"][0] / row["gs"][0], row["ours"][1], row["gs"][1],
            row["ours"][2], row["gs"][2], row["ours"][3], row["gs"][3]))
    extra = {who: ((summary[20][who][0] - summary[2][who][0]) / 18, (summary[20][who][1] - summary[2][who][1]) / 18)
             for who in ("ours", "gs")}
    print("per extra page (20 - 2 pages) / 18: ours %.1f ms CPU, %.1f ms wall; gs %.1f ms CPU, %.1f ms wall; "
          "ratio %.1f" % (extra["ours"][0], extra["ours"][1], extra["gs"][0], extra["gs"][1],
                          extra["ours"][0] / extra["gs"][0] if extra["gs"][0] else 0))


if __name__ == "__main__":
    main()
