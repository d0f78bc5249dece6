# What format_compare and render_compare share: an installed Tavrel's program folder, whole
# processes timed as the kernel accounts them, the runs' statistics and the pages of a
# PostScript file.
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Timing runs on these cores only (the builds and tests of the others keep off them).
TIMING_CORES = {0, 1}


def pin_to_timing_cores(timing=True, cores=None):
    """Pins this process, and so every program it starts, to the timing cores (CORES where
    given), or (TIMING false, for the work that sets up the runs) to the cores that are neither
    these nor the reserved timing cores."""
    chosen = set(cores) if cores else TIMING_CORES
    others = set(range(os.cpu_count())) - TIMING_CORES - chosen
    os.sched_setaffinity(0, chosen if timing else others)


def tavrel_install(work, tavrel):
    """An installed Tavrel under WORK: the data files in "program", the language marker beside
    it and a folder "documents". A first run writes the font definitions and measures the
    printer's fonts, which a timed run should not. Returns the documents folder and the
    environment for runs."""
    program, documents = os.path.join(work, "program"), os.path.join(work, "documents")
    os.makedirs(documents)
    shutil.copytree(os.path.join(ROOT, "data", "hyphenation"), os.path.join(program, "hyphenation"))
    for entry in os.listdir(os.path.join(ROOT, "data")):
        if entry.lower().endswith(".ws"):
            shutil.copy(os.path.join(ROOT, "data", entry), program)
    open(os.path.join(work, "English.txt"), "w").close()
    env = dict(os.environ, TAVREL_PROGRAM_DIR=program)
    with open(os.path.join(documents, "first.ws"), "wb") as f:
        f.write(b"First run.\r\n")
    timed([tavrel, "first.ws", "/F"], documents, env)
    return documents, env


def read_back_from_disk(paths):
    """Has the system drop the cached pages of the files at PATHS (programs by name are looked
    up on PATH), so that the next run reads them from disk as an installed program is read
    after a restart. A program's file whose pages are still cached from being written (just
    linked or copied) starts markedly cheaper than one read back from disk: two builds, or a
    build and an installed peer, compare only from the same state. Pages that another running
    process maps stay, as the shared C library's do."""
    for path in paths:
        found = path if os.sep in path else shutil.which(path)
        if not found:
            continue
        fd = os.open(os.path.realpath(found), os.O_RDONLY)
        try:
            os.fsync(fd)  # written pages are dropped only once they are on disk
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def timed(argv, cwd, env, out=os.devnull):
    """Runs ARGV in CWD with its standard output to OUT; returns its wall and CPU time (user +
    system of the process and the children it waited for) in ms and its minor page faults
    (where a machine makes a fresh page dear, they tell much of the CPU time). A failing run
    stops the benchmark, as its times would mean nothing."""
    start = time.perf_counter()
    with open(out, "wb") as f:
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=f,
                                stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit("%s failed (exit code %d) in %s" % (" ".join(argv), proc.returncode, cwd))
    return wall, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_minflt


def min_median(values):
    return "%7.0f %7.0f" % (min(values), statistics.median(values))


def min_median_max(values):
    return "%7.1f %7.1f %7.1f" % (min(values), statistics.median(values), max(values))


def ratios(mine, theirs):
    """The ratio of each pair of runs: its median, and the least and greatest."""
    r = [a / b for a, b in zip(mine, theirs)]
    return "%.2f (pairs %.2f-%.2f)" % (statistics.median(r), min(r), max(r))


def report(rows):
    """A line per program of ROWS (name, its (wall, cpu, faults) per run, pages, output bytes):
    min, median and max of CPU and wall time, the median of the page faults, pages and bytes."""
    print("  %-15s %-23s %-23s %8s %6s %12s" % ("", "cpu ms: min median max",
                                                "wall ms: min median max", "faults", "pages",
                                                "output bytes"))
    for name, runs, pages, size in rows:
        print("  %-15s %-23s %-23s %8.0f %6s %12s" % (
            name, min_median_max([t[1] for t in runs]), min_median_max([t[0] for t in runs]),
            statistics.median([t[2] for t in runs]), pages, size))


def report_ratio(label, mine, theirs):
    """The ratios of CPU and wall time of each pair of runs."""
    print("  %s: cpu %s, wall %s" % (label, ratios([t[1] for t in mine], [t[1] for t in theirs]),
                                     ratios([t[0] for t in mine], [t[0] for t in theirs])))
    sys.stdout.flush()


def postscript_pages(path):
    with open(path, "rb") as f:
        return sum(1 for line in f if line.startswith(b"%%Page: "))
