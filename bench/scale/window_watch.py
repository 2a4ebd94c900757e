#!/usr/bin/env python3
"""Opens one stored crawl in the real window under Xvfb and watches its memory.

    bench/scale/window_watch.py --build BUILD --runs RUNS --run NAME --out DIR
                                [--one-answer] [--shots] [--limit-gb 8]

Runs zelto-app (BUILD/bin) with the crawls of RUNS, the driver
window_driver.js opening crawl NAME, its Overview and All URLs. Every tenth
of a second it reads the resident memory of every process the run starts
(the X server xvfb-run starts, the program, its WebKit web and network
processes, the engine hosts it starts and whatever else runs below them,
counted as "other"), and ends them all when together they pass the limit,
so a measurement never runs the machine out of memory. Prints one JSON line:
the driver's report (seconds to the Overview and to All URLs, the count All
URLs names, or the error the page showed; with --shots a screenshot of
each screen in DIR), the peak of each kind of
process and of all of them together, in MiB, the CPU seconds (user and
system) each kind of process used, and whether the limit ended the run.
On a machine shared with other work the seconds to a screen grow with its
load; the CPU seconds much less.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The window's processes by the name the kernel gives them (15 characters);
# any other process below the run (xvfb-run's shell, xauth) is "other".
KINDS = {"Xvfb": "X server", "zelto-app": "zelto-app", "WebKitWebProces": "WebKitWebProcess",
         "WebKitNetworkPr": "WebKitNetworkProcess", "bridge": "engine host"}
OTHER = "other"
SHOWN = [*KINDS.values(), OTHER]


def tree(root):
    """Each process below root (and root) with its name and its CPU ticks so far."""
    parents, names, ticks = {}, {}, {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        names[int(pid)] = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        parents[int(pid)] = int(fields[1])
        # utime and stime, the 14th and 15th fields of the whole line.
        ticks[int(pid)] = int(fields[11]) + int(fields[12])
    below = []
    for pid in names:
        p = pid
        while p > 1:
            if p == root:
                below.append(pid)
                break
            p = parents.get(p, 0)
    return [(pid, names[pid], ticks[pid]) for pid in below]


def word_of(pid):
    """The engine host's command word (its first argument), or "?"."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return "?"
    return args[1].decode(errors="replace") if len(args) > 1 and args[1] else "?"


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--runs", required=True)
    ap.add_argument("--run", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--one-answer", action="store_true")
    ap.add_argument("--shots", action="store_true")
    ap.add_argument("--limit-gb", type=float, default=8.0)
    ap.add_argument("--seconds", type=float, default=3600)
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    os.makedirs(a.out, exist_ok=True)
    home = tempfile.mkdtemp(prefix="zelto-scale-home-")
    data = os.path.join(home, "data")
    os.makedirs(data)
    os.symlink(os.path.abspath(a.runs), os.path.join(data, "runs"))
    report = os.path.join(a.out, "report.json")
    if os.path.exists(report):
        os.remove(report)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "ZELTO_"))}
    env.update({
        "HOME": home, "XDG_CONFIG_HOME": f"{home}/config", "XDG_DATA_HOME": f"{home}/share",
        "XDG_CACHE_HOME": f"{home}/cache", "ZELTO_HOME": os.path.join(a.build, "engine"),
        "ZELTO_DATA": data, "ZELTO_DOWNLOADS": f"{home}/downloads",
        "ZELTO_SELFTEST": f"scale {a.run}" + (" one-answer" if a.one_answer else "") +
                          (" shots" if a.shots else ""),
        "ZELTO_SELFTEST_OUT": report,
        "ZELTO_SELFTEST_DRIVER": os.path.join(HERE, "window_driver.js"),
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    })
    window = subprocess.Popen(
        ["/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
         os.path.join(a.build, "bin", "zelto-app")],
        env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(a.out, "window.err"), "w"),
        start_new_session=True)
    peaks = {name: 0 for name in SHOWN}
    # Each engine host's peak by the word it was started with.
    words = {}
    # Each process's kind and CPU ticks when last seen.
    cpu = {}
    total_peak, killed, started = 0, False, time.time()
    end = started + a.seconds
    # Each kind's memory, in MiB, a line a second: where a peak comes from.
    timeline = open(os.path.join(a.out, "timeline.tsv"), "w")
    print("s\t" + "\t".join(SHOWN), file=timeline)
    shown = 0
    while window.poll() is None:
        now = {name: 0 for name in SHOWN}
        for pid, name, ticks in tree(window.pid):
            kib = resident_kib(pid)
            now[KINDS.get(name, OTHER)] += kib
            cpu[pid] = (KINDS.get(name, OTHER), ticks)
            if name == "bridge":
                word = word_of(pid)
                words[word] = max(words.get(word, 0), kib)
        for kind, kib in now.items():
            peaks[kind] = max(peaks[kind], kib)
        total = sum(now.values())
        total_peak = max(total_peak, total)
        if time.time() - started >= shown:
            shown += 1
            print(f"{time.time() - started:.0f}\t" + "\t".join(str(round(v / 1024)) for v in now.values()),
                  file=timeline, flush=True)
        if total > a.limit_gb * 1024 * 1024 or time.time() > end:
            killed = total > a.limit_gb * 1024 * 1024
            os.killpg(window.pid, signal.SIGKILL)
            break
        time.sleep(0.1)
    window.wait()
    said = {}
    if os.path.exists(report):
        with open(report) as f:
            said = json.load(f)
    subprocess.run(["rm", "-rf", home])
    cpu_s = {name: 0.0 for name in SHOWN}
    for kind, ticks in cpu.values():
        cpu_s[kind] += ticks / os.sysconf("SC_CLK_TCK")
    print(json.dumps({
        **said,
        "peak_mib": {k: round(v / 1024) for k, v in peaks.items()},
        "total_peak_mib": round(total_peak / 1024),
        "cpu_s": {k: round(v, 1) for k, v in cpu_s.items()},
        "engine_host_words_mib": {w: round(k / 1024) for w, k in sorted(words.items(), key=lambda x: -x[1])},
        "killed_at_limit": killed,
        "exit": window.returncode,
    }))


if __name__ == "__main__":
    sys.exit(main())
