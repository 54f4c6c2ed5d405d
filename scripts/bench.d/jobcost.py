#!/usr/bin/env python3
"""What one Wine program costs as a whole: the CPU of the program itself, of every process it makes Wine start
for it (the desktop process, a service, a program it starts itself) and of the prefix's wineserver while it
runs, with the peak RSS of the program (read from /proc every 10 ms while it runs: the kernel's figure at its
end also counts the memory of the process it was forked from, the bench's own). The benchmark counts a fax
job this way; run alone it shows where a command's cost goes:

    WINEPREFIX=... python3 scripts/bench.d/jobcost.py [--runs N] -- wine PROGRAM ARGS...

The wineserver's share is the growth of its CPU time (from /proc) while the program runs, so it is the
program's only while nothing else runs in that prefix; processes that were already running in the prefix
(services, a desktop left over) count with their growth likewise. Processes Wine starts for the program are
detached from it (Wine forks twice); this process becomes their subreaper, so they come back to it when they
end and their whole CPU is read from the kernel's account of them.
"""
import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36
_TICK = os.sysconf("SC_CLK_TCK")


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def process_cpu(pid):
    """CPU seconds a live process has used so far (all its threads), or None when it is gone."""
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for task in tasks:  # schedstat: nanoseconds on the CPU, finer than the tick counts of stat
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            continue
    if total:
        return total / 1e9
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / _TICK
    except (OSError, ValueError, IndexError):
        return None


def process_name(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            argv = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return "?"
    if not argv:
        return "?"
    name = argv[0]
    if os.path.basename(name).startswith("wine") and len(argv) > 1 and "wineserver" not in name:
        name = argv[1]
    return os.path.basename(name.replace("\\", "/")) + ("".join(" " + a for a in argv[1:2])
                                                          if name.lower().endswith("explorer.exe") else "")


def prefix_processes(prefix):
    """{pid: name} of the processes that run in a Wine prefix (WINEPREFIX in their environment), the
    wineserver included."""
    found = {}
    if not prefix:
        return found
    want = b"WINEPREFIX=" + os.fsencode(prefix) + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read() + b"\0"
        except OSError:
            continue
        if want in environ or environ.startswith(want):
            found[int(entry)] = process_name(int(entry))
    return found


def peak_rss(pid):
    """The process's peak resident set so far (VmHWM, MB), or 0 when it cannot be read."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except (OSError, ValueError, IndexError):
        pass
    return 0.0


def own_children():
    """Process ids of this process's children (those Wine detached come back here as its subreaper)."""
    found = set()
    for task in os.listdir("/proc/self/task"):
        try:
            with open("/proc/self/task/%s/children" % task) as f:
                found.update(int(p) for p in f.read().split())
        except OSError:
            continue
    return found


class Cost:
    """One run's account: {name: CPU seconds}, the program's wall time and peak RSS (MB)."""

    def __init__(self):
        self.parts = {}
        self.wall = 0.0
        self.rss = 0.0
        self.returncode = None

    def add(self, name, seconds):
        self.parts[name] = self.parts.get(name, 0.0) + max(0.0, seconds)

    @property
    def cpu(self):
        return sum(self.parts.values())

    def part(self, *names):
        return sum(v for k, v in self.parts.items() if k.split(" ")[0] in names)


def run_counted(argv, prefix, env=None, cwd=None, linger=3.0, check=True):
    """Runs argv in the Wine prefix to its end and accounts for every process it costs (see the module's
    text). Processes Wine started for it are waited for up to `linger` seconds after it ended (Wine's desktop
    process ends shortly after its last program). Raises RuntimeError when the program fails and check is
    set; the cost's returncode says how it ended."""
    while True:  # children that ended before (a wineserver's first fork, say) are not this run's
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                break
        except ChildProcessError:
            break
    before = prefix_processes(prefix)
    base = {pid: process_cpu(pid) for pid in before}
    mine = own_children()  # the caller's own (a device simulator, say): not this run's
    cost = Cost()
    start = time.monotonic()
    # Standard error goes to a file: processes Wine starts for the program (services) inherit it and may
    # outlive it, so a pipe would not end with the program.
    errors = tempfile.TemporaryFile()
    process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=errors)
    seen = {}  # pid -> name of the processes that appeared while it ran (names are gone once they end)
    status = None
    while True:  # reaps the program and whatever Wine detached for it, in any order
        try:
            pid, wstatus, usage = os.wait4(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            if status is None:  # the kernel's figure at the end also counts the bench it was forked from
                cost.rss = max(cost.rss, peak_rss(process.pid))
            for p in own_children():  # named again each time: a new process shows its program after exec
                if p != process.pid and p not in before and p not in mine:
                    name = process_name(p)
                    if name != "?" or p not in seen:
                        seen[p] = name
            if status is not None and (time.monotonic() - ended > linger or
                                       not any(os.path.exists("/proc/%d" % p) for p in seen)):
                break
            time.sleep(0.01)
            continue
        used = usage.ru_utime + usage.ru_stime
        if pid == process.pid:
            status = wstatus
            ended = time.monotonic()
            cost.wall = ended - start
            if not cost.rss:
                cost.rss = usage.ru_maxrss / 1024.0
            cost.add("program", used)
            seen = {p: n for p, n in seen.items() if os.path.exists("/proc/%d" % p)}
        elif pid in before:
            cost.add(before[pid], used - (base.get(pid) or 0.0))
            before.pop(pid)
        elif pid not in mine:  # a process Wine started for it, maybe too short-lived to be seen running
            cost.add(seen.pop(pid, "other"), used)
    errors.seek(0)
    error = errors.read()
    errors.close()
    process.returncode = os.waitstatus_to_exitcode(status) if status is not None else -1
    for pid, name in before.items():  # long-lived processes of the prefix: their growth
        now = process_cpu(pid)
        if now is not None and base.get(pid) is not None:
            cost.add(name, now - base[pid])
    for pid, name in seen.items():  # still running after the linger: what they used so far
        now = process_cpu(pid)
        if now is not None:
            cost.add(name + " (still running)", now)
    cost.returncode = process.returncode
    if check and process.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (os.path.basename(argv[1] if len(argv) > 1 else argv[0]),
                                                   process.returncode, error.decode(errors="replace")[-800:]))
    return cost


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--allow-failure", action="store_true", help="count runs that exit with an error too")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    prefix = os.environ.get("WINEPREFIX")
    if not command or not prefix:
        parser.error("give a command after -- and WINEPREFIX")
    become_subreaper()
    runs = []
    for _ in range(args.runs):
        try:
            runs.append(run_counted(command, os.path.abspath(prefix), check=not args.allow_failure))
        except RuntimeError as e:
            sys.exit(str(e))
    names = sorted({n for r in runs for n in r.parts}, key=lambda n: -statistics.median(r.parts.get(n, 0) for r in runs))
    print("load %.1f; medians of %d runs, ms CPU (min-max)" % (os.getloadavg()[0], len(runs)))
    for name in names:
        values = [r.parts.get(name, 0.0) * 1000 for r in runs]
        print("  %-40s %8.0f  (%.0f-%.0f)" % (name, statistics.median(values), min(values), max(values)))
    cpu = [r.cpu * 1000 for r in runs]
    print("  %-40s %8.0f  (%.0f-%.0f)" % ("whole", statistics.median(cpu), min(cpu), max(cpu)))
    print("  %-40s %8.0f ms" % ("wall of the program", statistics.median(r.wall * 1000 for r in runs)))
    print("  %-40s %8.1f MB" % ("peak RSS of the program", statistics.median(r.rss for r in runs)))


if __name__ == "__main__":
    main()
