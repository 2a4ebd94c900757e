#!/usr/bin/env python3
"""Crawls hostile pages on loopback and prints what each one costs.

For every case the script writes a small site into a temporary folder,
serves it with zelto-serve on 127.0.0.1 and crawls it with the engine host
(`bridge -m zelto_crawl`). It prints the crawl's CPU time and peak memory,
and, as the yardstick of the same run, the CPU time of libxml2 alone
(xmllint --html) reading the same pages: the ratio says how much the
crawler adds to bare parsing. A last case sends TERM while the crawler
reads a page that once took minutes, and times how long the stop takes.

    bench/crawl/crawler/hostile_crawl.py [BUILD_DIR]     (default: ./build)

Targets from the hostile-site issue: peak RSS under 200 MB, no page over
2 s of CPU, TERM honoured within 1 s.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
BRIDGE = os.path.join(BUILD, "engine", "app", "bridge")
SERVE = os.path.join(BUILD, "tools", "zelto-serve")


# Links of the hostile pages lead to another site: they are read, placed
# and stored, never fetched, so a crawl costs what its one page costs.
AWAY = "http://elsewhere.invalid"


def page(inside):
    return "<!doctype html><html><head><title>Hostile</title></head><body>" + inside + "</body></html>"


def wide_class(links, class_bytes):
    cls = []
    size = 0
    n = 0
    while size < class_bytes:
        token = "c%d " % n
        cls.append(token)
        size += len(token)
        n += 1
    inner = "".join('<p><a href="%s/wide/%d">w%d</a></p>' % (AWAY, i, i) for i in range(links))
    return page('<div class="%s">%s</div>' % ("".join(cls), inner))


def deep(depth):
    return page("<div>" * depth + '<a href="%s/deep/bottom">bottom</a>' % AWAY + "</div>" * depth)


def deep_links(depth):
    return page("".join('<div><a href="%s/dl/%d">l%d</a>' % (AWAY, i, i) for i in range(depth)))


def unclosed_links(links):
    return page("".join('<span><a href="%s/u/%d">u%d ' % (AWAY, i, i) for i in range(links)))


def unclosed_headings(headings):
    return page("".join("<div><h2>h%d " % i for i in range(headings)))


def nul_links(links):
    return page("\0".join('<a title="t\0%d" href="%s/nul/%d">n%d</a>' % (i, AWAY, i, i)
                           for i in range(links)))


def site(pages, extra=None):
    """pages: {path: text}; a start page links every one."""
    files = {"index.html": page("".join('<a href="%s.html">x</a>' % p for p in pages))}
    for path, text in pages.items():
        files[path.strip("/") + ".html"] = text
    files.update(extra or {})
    return files


def big_text(n_bytes, seed):
    line = "line %%d of body %d: green tea, oolong, brewing water at 80 degrees\n" % seed
    parts = []
    size = 0
    i = 0
    while size < n_bytes:
        piece = line % i
        parts.append(piece)
        size += len(piece)
        i += 1
    return "".join(parts)


def big_bodies(count, n_bytes):
    files = {"index.html": page("".join('<a href="/big/%d.txt">b</a>' % i for i in range(count)))}
    for i in range(count):
        files["big/%d.txt" % i] = big_text(n_bytes, i)
    return files


CASES = [
    ("class attribute of 2 MB around 5,000 links", lambda: site({"/wide": wide_class(5000, 2 << 20)})),
    ("200,000 elements nested", lambda: site({"/deep": deep(200000)})),
    ("50,000 links each nested deeper", lambda: site({"/deep-links": deep_links(50000)})),
    ("NUL bytes around 100,000 links", lambda: site({"/nul": nul_links(100000)})),
    ("40,000 links never closed", lambda: site({"/unclosed": unclosed_links(40000)})),
    ("40,000 headings never closed",
     lambda: site({"/unclosed-headings": unclosed_headings(40000)})),
]

# The save step on its own: bodies too large to hold many of at once.
SAVE_CASE = ("24 text bodies of 45 MB", lambda: big_bodies(24, 45 << 20))


def write_site(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = text if isinstance(text, bytes) else text.encode("utf-8")
        with open(path, "wb") as f:
            f.write(data)


class Server:
    def __init__(self, root):
        port_file = os.path.join(root, "..", "port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.proc = subprocess.Popen([SERVE, "--root", root, "--port-file", port_file],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.02)
        with open(port_file) as f:
            self.origin = "http://127.0.0.1:%s" % f.read().strip()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait()


def measured(words):
    """Runs words under GNU time; answers (CPU seconds, peak RSS in MB)."""
    report = os.environ["BENCH_OUT"]
    done = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%U %S %M"] + words,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(words[:4]), done.stderr[-2000:]))
    with open(report) as f:
        user, system, rss = f.read().split()[-3:]
    return float(user) + float(system), int(rss) / 1024.0


def crawl_cost(work, files):
    root = os.path.join(work, "site")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    write_site(root, files)
    server = Server(root)
    try:
        out = os.path.join(work, "run")
        shutil.rmtree(out, ignore_errors=True)
        cpu, rss = measured([BRIDGE, "-m", "zelto_crawl", server.origin + "/", out, "--rps", "1000"])
        html = [os.path.join(root, n) for n in files if n.endswith(".html")]
        bare_cpu, _ = measured(["xmllint", "--html", "--noout", "--huge"] + html)
        return cpu, rss, bare_cpu
    finally:
        server.stop()


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def save_step_peaks(work, files):
    """Peak RSS while fetching and while saving (after the first @SAVE line)."""
    root = os.path.join(work, "site")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    write_site(root, files)
    server = Server(root)
    try:
        out = os.path.join(work, "run")
        shutil.rmtree(out, ignore_errors=True)
        proc = subprocess.Popen([BRIDGE, "-m", "zelto_crawl", server.origin + "/", out, "--rps", "1000"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        peaks = {"fetch": 0.0, "save": 0.0}
        phase = ["fetch"]

        def watch():
            while proc.poll() is None:
                peaks[phase[0]] = max(peaks[phase[0]], rss_mb(proc.pid))
                time.sleep(0.01)

        watcher = threading.Thread(target=watch)
        watcher.start()
        for line in proc.stdout:
            if line.startswith("@SAVE"):
                phase[0] = "save"
        proc.wait()
        watcher.join()
        return peaks["fetch"], peaks["save"]
    finally:
        server.stop()


def term_latency(work):
    """Seconds from TERM to exit, sent while a 2 MB class page is read."""
    files = site({"/wide%d" % i: wide_class(5000, 2 << 20) for i in range(8)})
    root = os.path.join(work, "site")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    write_site(root, files)
    server = Server(root)
    try:
        out = os.path.join(work, "run")
        shutil.rmtree(out, ignore_errors=True)
        proc = subprocess.Popen([BRIDGE, "-m", "zelto_crawl", server.origin + "/", out, "--rps", "1000"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for line in proc.stdout:
            if line.startswith("@URL\t") and "/wide" in line:
                break  # the first wide page is in; the next ones are being read
        sent = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        proc.stdout.read()
        proc.wait()
        took = time.monotonic() - sent
        if proc.returncode != 0:
            sys.exit("the crawl failed: " + proc.stderr.read()[-2000:])
        return took, proc.returncode
    finally:
        server.stop()


def main():
    for tool in (BRIDGE, SERVE):
        if not os.path.exists(tool):
            sys.exit("%s is missing; build the tree first (cmake --build %s)." % (tool, BUILD))
    if shutil.which("xmllint") is None:
        sys.exit("xmllint is missing; install the Debian package libxml2-utils.")
    work = tempfile.mkdtemp(prefix="zelto-hostile-")
    os.environ["BENCH_OUT"] = os.path.join(work, "usage")
    try:
        print("%-44s %9s %9s %11s %7s" % ("case", "CPU s", "RSS MB", "libxml2 s", "ratio"))
        for name, make in CASES:
            cpu, rss, bare = crawl_cost(work, make())
            ratio = cpu / bare if bare > 0 else float("nan")
            print("%-44s %9.2f %9.1f %11.2f %7.1f" % (name, cpu, rss, bare, ratio))
        name, make = SAVE_CASE
        fetch, save = save_step_peaks(work, make())
        print("%s: peak RSS %.1f MB while fetching (4 bodies in flight), %.1f MB while saving" %
              (name, fetch, save))
        latency, status = term_latency(work)
        print("TERM while reading 2 MB class pages: stopped after %.2f s (exit status %d)" %
              (latency, status))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
