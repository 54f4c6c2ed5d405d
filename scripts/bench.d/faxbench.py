#!/usr/bin/env python3
"""The fax printing benchmark behind scripts/bench: our fax path and an outside converter side by side.

1. One A4 fax frame in process: the driver's imaging chain (faxdrv_bench: sharpening and halftoning, then
   AddFrame, rasterpack's Group 4 coder writing the frame into the job TIFF), against libtiff's own Group 4
   coder called in process (ctypes) writing the same bilevel frame into a TIFF.
2. Whole jobs: text PDFs of 1, 2 and 60 pages and photograph pages (tools/print/sample-pdf.py, made at bench
   time) printed with qoprint to a fax printer of the package (the real graphics driver and print host, a
   TCP/IP port to the device simulator) against Ghostscript's tiffg4 device at the same resolution. A job's
   CPU is everything it costs (scripts/bench.d/jobcost.py): the print command, the prefix's wineserver while
   the job runs, the desktop process Wine starts for it and any other process of the prefix. Also: wall
   time, the cost of each page beyond the second ((60 pages - 2 pages) / 58, one figure per run, the median
   and the spread of the runs shown), peak RSS, G4 bytes per page, and how many photograph pages fit the
   driver's 12 MiB job limit.

Runs are paired (ours and Ghostscript one after the other, the order alternating) and medians are shown with
the load average: the machine may be shared, so CPU time is the steadier figure. The bench printer's
user-interface library is the end-to-end tests' stand-in (tests/e2e/jobfiles), which writes the job files
the address book would.

    faxbench.py --build BUILD --source ROOT [--runs N] [--resolution fine|superfine|both] [--keep-images DIR]

--keep-images writes the fax image (TIFF) of each of our jobs into DIR once, named after the job
(fine-text-60.tif, ...), so that output can be compared byte for byte before and after a change.
"""
import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faxstream import read_stream  # noqa: E402
import jobcost  # noqa: E402

PRINTER = "QoFax Bench Printer"
DRIVER = "QoFax Bench Driver"
PORT = "QOBENCH_TCP"
# resolution name -> (qoprint option, Ghostscript -r, fax rows of an A4 page)
RESOLUTIONS = {"fine": ("200x200", "200x200", 2338), "superfine": ("200x400", "200x400", 4677)}
TEXT_PAGES = (1, 2, 60)
PHOTO_PAGES = 2
JOB_LIMIT = 0xC00000  # the driver's 12 MiB limit on a job's fax image
# goals: ours / Ghostscript's
GOALS = {"page": 1.15, "one": 1.6, "rss": 1.5}


def load():
    return os.getloadavg()[0]


class LibtiffCoder:
    """libtiff's Group 4 coder in this process: one bilevel frame written as a one-strip TIFF."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("tiff") or "libtiff.so.6")
        self.lib.TIFFOpen.restype = ctypes.c_void_p
        self.lib.TIFFOpen.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.lib.TIFFWriteEncodedStrip.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_ssize_t]
        self.lib.TIFFClose.argtypes = [ctypes.c_void_p]

    def write(self, raw, width, rows, path):
        tif = self.lib.TIFFOpen(path.encode(), b"w")
        if not tif:
            raise RuntimeError("libtiff cannot write " + path)
        for tag, value in ((256, width), (257, rows), (258, 1), (259, 4), (262, 0), (266, 1), (277, 1),
                           (278, rows)):
            self.lib.TIFFSetField(ctypes.c_void_p(tif), ctypes.c_uint32(tag), ctypes.c_uint32(value))
        buffer = ctypes.create_string_buffer(raw, len(raw))
        if self.lib.TIFFWriteEncodedStrip(tif, 0, buffer, len(raw)) < 0:
            raise RuntimeError("libtiff could not code the frame")
        self.lib.TIFFClose(tif)

    def time(self, raw, width, rows, path, repetitions):
        """Median ms of CPU per frame, and the file's size."""
        times = []
        for _ in range(repetitions):
            start = time.process_time()
            self.write(raw, width, rows, path)
            times.append((time.process_time() - start) * 1000)
        return statistics.median(times), os.path.getsize(path)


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
        self.kept = set()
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
        # Every process the jobs make Wine start comes back to this one when it ends (jobcost.py).
        jobcost.become_subreaper()
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        self.wine("cmd", "/c", "exit")
        shutil.copy(os.path.join(self.build, "tests", "e2e", "jobfiles", "qoe2eui.dll"), self.drivers)
        self.record = os.path.join(self.work, "device")
        os.makedirs(self.record)
        port = self.e2e.free_port()
        self.device = self.e2e.start_device("127.0.0.1", port, self.record, self.work)
        self.e2e.register_printer(self.work, PRINTER, DRIVER, PORT, port)
        self.pdfs = {}
        sample = os.path.join(self.source, "tools", "print", "sample-pdf.py")
        for kind, pages in [("text", n) for n in TEXT_PAGES] + [("photo", PHOTO_PAGES)]:
            path = os.path.join(self.work, "%s-%d.pdf" % (kind, pages))
            subprocess.run([sys.executable, sample, path, "--" + kind, "--pages", str(pages)], check=True)
            self.pdfs[(kind, pages)] = path

    def close(self):
        if self.device:
            self.device.terminate()
            self.device.wait(10)
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- the runs ------------------------------------------------------------------------------------------------
    def streams(self):
        return {n for n in os.listdir(self.record) if n.startswith("tcp-")}

    def ours(self, job, resolution):
        before = self.streams()
        env = dict(self.env, QO_E2E_INFO="good", QO_E2E_COVER="none", QO_E2E_NUMBERS="0312345678")
        cost = jobcost.run_counted(["wine", os.path.join(self.drivers, "qoprint.exe"), "-p", PRINTER, "-s", "a4",
                                    "-r", RESOLUTIONS[resolution][0], self.dos(self.pdfs[job])],
                                   self.prefix, env=env)
        for _ in range(50):  # the simulator stores a stream once the connection has closed
            new = sorted(self.streams() - before)
            if new:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("the device received no job")
        data = open(os.path.join(self.record, new[-1]), "rb").read()
        os.remove(os.path.join(self.record, new[-1]))
        image = read_stream(data).image
        name = "%s-%s-%d.tif" % (resolution, *job)
        if self.args.keep_images and name not in self.kept:
            with open(os.path.join(self.args.keep_images, name), "wb") as f:
                f.write(image)
            self.kept.add(name)
        return cost, len(image)

    def ghostscript(self, job, resolution):
        out = os.path.join(self.work, "gs.tif")
        cost = jobcost.run_counted(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4",
                                    "-r" + RESOLUTIONS[resolution][1], "-sPAPERSIZE=a4", "-dFIXEDMEDIA",
                                    "-sOutputFile=" + out, self.pdfs[job]], None)
        return cost, os.path.getsize(out)

    def pair(self, job, resolution, run, results):
        order = [("ours", self.ours), ("gs", self.ghostscript)]
        for who, how in (order if run % 2 == 0 else order[::-1]):
            cost, size = how(job, resolution)
            results.setdefault((who, job), {})[run] = (cost, size)

    def jobs(self, resolution):
        """{(who, job): {run: (Cost, image bytes)}} from paired runs, the order alternating, and the loads."""
        results = {}
        loads = [load()]
        jobs = [("text", n) for n in TEXT_PAGES] + [("photo", PHOTO_PAGES)]
        for job in jobs:
            self.ours(job, resolution)  # warms the page cache and the fonts
        for run in range(self.args.runs):
            for job in jobs:
                self.pair(job, resolution, run, results)
        # A run whose 60-page job cost less than its 2-page job (the machine was busier during the shorter
        # one) gives no per-page figure: its two jobs are run again, at most twice.
        for run in range(self.args.runs):
            for _ in range(2):
                if all(per_page(results, who, run) > 0 for who in ("ours", "gs")):
                    break
                for job in (("text", 2), ("text", TEXT_PAGES[-1])):
                    self.pair(job, resolution, run, results)
        loads.append(load())
        return results, loads

    def startup(self):
        """{step: [Cost]} of the start steps, run in turn: a program that loads nothing; one that loads gdi32
        and makes one memory DC (what any program that draws with GDI pays Wine, its desktop process included);
        one that loads what a program printing through Wine's spooler loads (gdi32 and Wine's winspool.drv); one
        that loads our job's libraries (which leave Wine's spooler out); the same making the memory DC the print
        host draws a page on (for which Wine starts its desktop process); and the print command stopped at its
        command line."""
        probe = os.path.join(self.build, "tools", "benchprobe", "qostartprobe.exe.so")
        libraries = ("qospool.dll", "qoengine.dll", "qocedarfaxdr.dll", "rasterpack.dll", "qoe2eui.dll")
        ours = ["gdi32.dll"] + [self.dos(os.path.join(self.drivers, name)) for name in libraries]
        steps = [("a program under Wine", [probe]),
                 ("+ gdi32, a memory DC", [probe, "--memory-dc", "gdi32.dll"]),
                 ("+ gdi32, Wine's winspool.drv", [probe, "gdi32.dll", "winspool.drv"]),
                 ("+ our job's libraries", [probe] + ours),
                 ("+ our job's libraries, a memory DC", [probe, "--memory-dc"] + ours),
                 ("qoprint --no-such-option", [os.path.join(self.drivers, "qoprint.exe"), "--no-such-option"])]
        results = {}
        for run in range(self.args.runs):
            for name, argv in (steps if run % 2 == 0 else steps[::-1]):
                results.setdefault(name, []).append(
                    jobcost.run_counted(["wine"] + argv, self.prefix, env=self.env, check=not name.startswith("qoprint")))
        return [(name, results[name]) for name, _ in steps]

    def in_process(self):
        """Medians of the imaging chain with and without AddFrame (ms CPU), and libtiff's coder on the same
        frames (ms CPU, bytes)."""
        bench = os.path.join(self.build, "FaxSrc", "faxdriver", "faxdrv_bench.exe.so")
        frames = os.path.join(self.work, "frames")
        os.makedirs(frames)
        subprocess.run(["wine", bench, "--write-frames", self.dos(frames)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        run = subprocess.run(["wine", bench, "--benchmark_repetitions=%d" % max(self.args.runs, 5),
                              "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                             env=self.env, check=True, capture_output=True, text=True)
        medians = {}
        for entry in json.loads(run.stdout)["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[entry["time_unit"]]
                medians[(entry["run_name"].split("/")[0], entry["label"])] = entry["cpu_time"] * scale
        coder = LibtiffCoder()
        rows = []
        for name, label, rows_count in (("fine", "A4 fine", 2338), ("superfine", "A4 superfine", 4677)):
            raw = open(os.path.join(frames, name + ".raw"), "rb").read()
            out = os.path.join(self.work, name + "-g4.tif")
            ms, size = coder.time(raw, 1728, rows_count, out, max(self.args.runs, 5) * 3)
            chain = medians.get(("BM_ImagingChain", label))
            to_tiff = medians.get(("BM_ImagingChainToTiff", label))
            rows.append((name, chain, to_tiff, ms, size))
        return rows


def per_page(results, who, run):
    """The run's cost of each page beyond the second, ms CPU (may be negative on a busy machine)."""
    many, two = results[(who, ("text", TEXT_PAGES[-1]))].get(run), results[(who, ("text", 2))].get(run)
    if not many or not two:
        return 0.0
    return (many[0].cpu - two[0].cpu) * 1000 / (TEXT_PAGES[-1] - 2)


def per_page_wall(results, who, run):
    many, two = results[(who, ("text", TEXT_PAGES[-1]))][run], results[(who, ("text", 2))][run]
    return (many[0].wall - two[0].wall) * 1000 / (TEXT_PAGES[-1] - 2)


def spread(values, fmt="%.1f"):
    return "%s (%s to %s)" % (fmt % statistics.median(values), fmt % min(values), fmt % max(values))


def goal(text, ratio, limit):
    return "%s %.2fx, goal at most %.2fx: %s" % (text, ratio, limit, "met" if ratio <= limit else "NOT met")


def report_jobs(resolution, results, loads, runs):
    print()
    print("2. PDF jobs at %s resolution: qoprint to the fax printer and the device against Ghostscript tiffg4 "
          "(load %.1f at the start, %.1f at the end)" % (resolution, loads[0], loads[1]))
    print("   ours = the whole job: qoprint + the wineserver's share + the desktop and other processes Wine "
          "starts for it")
    print("%-9s %9s %9s %9s %9s %9s %6s %8s %8s %7s %7s %10s %10s" % (
        "job", "ours CPU", "qoprint", "server", "desktop+", "gs CPU", "ratio", "ours ms", "gs ms", "our MB",
        "gs MB", "our B/page", "gs B/page"))
    med = {}
    for job in [("text", n) for n in TEXT_PAGES] + [("photo", PHOTO_PAGES)]:
        row = {}
        for who in ("ours", "gs"):
            runs_ = list(results[(who, job)].values())
            row[who] = dict(cpu=statistics.median(c.cpu for c, _ in runs_) * 1000,
                            program=statistics.median(c.part("program") for c, _ in runs_) * 1000,
                            server=statistics.median(c.part("wineserver64", "wineserver") for c, _ in runs_) * 1000,
                            wall=statistics.median(c.wall for c, _ in runs_) * 1000,
                            rss=statistics.median(c.rss for c, _ in runs_),
                            bytes=statistics.median(s for _, s in runs_) / job[1])
            row[who]["other"] = statistics.median(
                (c.cpu - c.part("program") - c.part("wineserver64", "wineserver")) for c, _ in runs_) * 1000
        med[job] = row
        o, g = row["ours"], row["gs"]
        print("%-9s %9.0f %9.0f %9.0f %9.0f %9.0f %6.2f %8.0f %8.0f %7.1f %7.1f %10.0f %10.0f" % (
            "%s %d" % job, o["cpu"], o["program"], o["server"], o["other"], g["cpu"], o["cpu"] / g["cpu"],
            o["wall"], g["wall"], o["rss"], g["rss"], o["bytes"], g["bytes"]))
    many = TEXT_PAGES[-1]
    pages = {}
    for who in ("ours", "gs"):
        values = [per_page(results, who, run) for run in range(runs)]
        walls = [per_page_wall(results, who, run) for run in range(runs)]
        pages[who] = (values, walls)
    print("each text page beyond the second, (%d pages - 2 pages) / %d per run, ms: median (lowest to highest run)"
          % (many, many - 2))
    for who, label in (("ours", "ours, whole job"), ("gs", "Ghostscript")):
        values, walls = pages[who]
        positive = [v for v in values if v > 0]
        cpu = spread(values) if positive else "not measurable"
        if len(positive) < len(values):
            cpu += "; %d of %d runs had a dearer 2-page job even after two re-runs (machine too busy)" % (
                len(values) - len(positive), len(values))
        print("   %-16s CPU %s; wall %s" % (label, cpu, spread(walls)))
    ours_page = statistics.median(pages["ours"][0])
    gs_page = statistics.median(pages["gs"][0])
    if gs_page > 0 and ours_page > 0:
        print("   " + goal("per page, ours / Ghostscript:", ours_page / gs_page, GOALS["page"]))
    else:
        print("   per page, ours / Ghostscript: not measurable at this load (a median is not above 0)")
    one = med[("text", 1)]
    print("   " + goal("one-page job CPU, ours / Ghostscript:", one["ours"]["cpu"] / one["gs"]["cpu"], GOALS["one"]))
    big = med[("text", many)]
    print("   " + goal("peak RSS of qoprint (%d pages) / Ghostscript's:" % many, big["ours"]["rss"] / big["gs"]["rss"],
                       GOALS["rss"]))
    photo = med[("photo", PHOTO_PAGES)]
    print("   photograph pages: G4 bytes ours / Ghostscript's %.2f; pages that fit the 12 MiB job limit: ours %d, "
          "at Ghostscript's size %d" % (photo["ours"]["bytes"] / photo["gs"]["bytes"],
                                        JOB_LIMIT // photo["ours"]["bytes"], JOB_LIMIT // photo["gs"]["bytes"]))


def report_startup(steps, loads):
    print()
    print("3. Start-up (load %.1f at the start, %.1f at the end): what each program costs as a whole, ms CPU" % loads)
    print("%-36s %8s %8s %8s %9s %8s %7s" % ("program", "whole", "itself", "server", "desktop+", "wall", "MB"))
    for name, runs in steps:
        print("%-36s %8.0f %8.0f %8.0f %9.0f %8.0f %7.1f" % (
            name, statistics.median(c.cpu for c in runs) * 1000, statistics.median(c.part("program") for c in runs) * 1000,
            statistics.median(c.part("wineserver64", "wineserver") for c in runs) * 1000,
            statistics.median(c.cpu - c.part("program", "wineserver64", "wineserver") for c in runs) * 1000,
            statistics.median(c.wall for c in runs) * 1000, statistics.median(c.rss for c in runs)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--resolution", choices=sorted(RESOLUTIONS) + ["both"], default="both")
    parser.add_argument("--keep-images", metavar="DIR")
    parser.add_argument("--only", choices=("frame", "jobs", "startup", "import"), action="append",
                        help="run only this part (may be given more than once)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if args.keep_images:
        os.makedirs(args.keep_images, exist_ok=True)
    resolutions = sorted(RESOLUTIONS) if args.resolution == "both" else [args.resolution]
    parts = args.only or ("frame", "jobs", "startup", "import")
    imports = import_bench(args) if "import" in parts else None
    if not set(parts) - {"import"}:
        report_import(imports)
        return
    bench = Bench(args)
    try:
        bench.prepare()
        chain_load = load()
        chain = bench.in_process() if "frame" in parts else None
        jobs = {res: bench.jobs(res) for res in resolutions} if "jobs" in parts else {}
        start_loads = [load()]
        startup = bench.startup() if "startup" in parts else None
        start_loads.append(load())
    finally:
        bench.close()

    print("Fax printing benchmark: medians of %d paired runs, CPU = user + system, ms" % args.runs)
    print()
    if chain:
        report_chain(chain, chain_load)
    for res in jobs:
        report_jobs(res, *jobs[res], args.runs)
    if startup:
        report_startup(startup, tuple(start_loads))
    if imports:
        report_import(imports)


def import_bench(args):
    """(load, rows) of the phone book import benchmark (faxaddr_import_bench, in a prefix of its own): per file
    kind and size the median CPU time (ms) of decoding, reading and importing the file."""
    build = os.path.abspath(args.build)
    prefix = os.path.join(build, "bench-import-prefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    at_start = load()
    bench = os.path.join(build, "FaxSrc", "FaxAddress", "faxaddr_import_bench.exe.so")
    run = subprocess.run(["wine", bench, "--benchmark_repetitions=%d" % max(args.runs, 3),
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    rows = []
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[entry["time_unit"]]
            rows.append((entry["run_name"].split("/")[0], entry["label"], entry["cpu_time"] * scale))
    return at_start, rows


def report_import(imports):
    at_start, rows = imports
    print("4. Phone book import (load %.1f): one file decoded, read and imported, median ms CPU" % at_start)
    print("%-32s %10s %10s" % ("file", "size", "ms"))
    for name, label, ms in rows:
        kind = {"BM_ImportQuotedPrintableCard": "vCard, one quoted-printable note",
                "BM_ImportCsv": "CSV"}.get(name, name)
        print("%-32s %10s %10.1f" % (kind, label, ms))


def report_chain(chain, chain_load):
    print("1. One A4 frame in process (load %.1f): our imaging chain, and AddFrame (rasterpack's G4 coder "
          "writing the frame into the TIFF),\n   against libtiff's G4 coder writing the same bilevel frame into a "
          "TIFF in process" % chain_load)
    print("%-10s %12s %14s %10s %14s %8s %10s" % ("frame", "chain (halft.)", "chain+AddFrame", "AddFrame",
                                                 "libtiff coder", "ratio", "G4 bytes"))
    for name, chain_ms, to_tiff, libtiff_ms, size in chain:
        add = (to_tiff - chain_ms) if chain_ms and to_tiff else 0
        print("%-10s %12.2f %14.2f %10.2f %14.2f %8.2f %10d" % (name, chain_ms or 0, to_tiff or 0, add, libtiff_ms,
                                                                add / libtiff_ms if libtiff_ms else 0, size))


if __name__ == "__main__":
    main()
