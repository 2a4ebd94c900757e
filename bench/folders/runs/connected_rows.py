#!/usr/bin/env python3
"""What a site's own stored rows cost the readers of a small crawl.

Crawls an 11-page site once (zelto-serve on 127.0.0.1, `bridge -m
zelto_crawl`), then for each size N gives a copy of that crawl N stored
rows of each of Search Console's pages, Search Console's searches by page,
Analytics' organic landing pages and Bing's AI Performance pages (4 N rows
in all, the crawl's own pages among them so some rows join), as a big
site's reports leave them in `source_rows`, and audits it once, as a crawl
job does (its orphan flags then name the rows' pages). Each reader then
runs in a child of its own, whose time and peak memory come from wait4:

  crawl-lines  bridge crawl-lines RUN     (the window's read of a crawl)
  crawl-data   bridge crawl-data RUN
  workbook     bridge -m zelto_xlsx RUN --out OUT   (the All flags workbook)
  audit        bridge -m zelto_checks COPY   (on a copy, so the crawl the
               readers read stays as it was made)

usage: connected_rows.py BUILD [WORK] [--sizes 10000,100000,1000000]
                         [--only audit,crawl-lines,...] [--limit SECONDS]
                         [--names colliding|ordinary]

BUILD is a build folder (its engine/app/bridge and tools/zelto-serve are
run); WORK (default a temporary folder) keeps the crawl and its copies, so
a later run, with another build too, measures only the readers. A reader
still running after --limit seconds (default 600) is stopped and shown as
such. The crawl-lines and crawl-data lines end with a digest of the
answer: a change to how the rows are read must leave it as it was.

--names gives the rows' pages addresses of one length built to share one
std::hash value (colliding_names.py), or as many addresses of that length
and shape numbered instead (ordinary): a hostile site's export against an
ordinary one of the same size. Figures: bench/core/json/colliding_names.md.

The rows cost what they hold: 10 times the rows should cost about 10
times the time and memory above the crawl's own (a reader that looks each
row up from the start of the others costs 100 times). Figures before and after
the index of the rows: connected_rows.md.
"""
import argparse
import hashlib
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

import colliding_names

MiB = 1 << 20
PAGES = 10  # and the start page
OPS = ["crawl-lines", "crawl-data", "workbook", "audit"]

SCHEMA = """
CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT,
                                       fetched_at REAL);
CREATE INDEX IF NOT EXISTS source_rows_kind ON source_rows(source, kind, key);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT);
"""


def site(root):
    """A start page linking ten pages, each linking back."""
    os.makedirs(root, exist_ok=True)
    links = "".join(f'<p><a href="/page-{i}.html">Page {i}</a></p>' for i in range(PAGES))

    def page(title, body):
        return (f"<!doctype html><html lang=\"en\"><head><title>{title}</title>"
                f"<meta name=\"description\" content=\"{title} of the stored rows bench\">"
                f"</head><body><h1>{title}</h1>{body}</body></html>")

    with open(os.path.join(root, "index.html"), "w") as f:
        f.write(page("Start", links))
    for i in range(PAGES):
        with open(os.path.join(root, f"page-{i}.html"), "w") as f:
            f.write(page(f"Page {i}", '<p>Some words of the page.</p><a href="/">Start</a>'))


def serve(serve_tool, root):
    port_file = os.path.join(os.path.dirname(root), "port")
    if os.path.exists(port_file):
        os.remove(port_file)
    proc = subprocess.Popen([serve_tool, "--root", root, "--port-file", port_file],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(500):
        if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
            break
        time.sleep(0.02)
    with open(port_file) as f:
        return proc, "http://127.0.0.1:%s" % f.read().strip()


def measure(words, env, limit, out_path=None):
    """Peak resident bytes, wall seconds, CPU seconds (user and system) and
    exit status of one child, from wait4; a child past `limit` seconds is
    stopped (status None)."""
    out = open(out_path or os.devnull, "wb")
    started = time.monotonic()
    child = subprocess.Popen(words, env=env, stdout=out, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    stopped = threading.Event()

    def stop():
        stopped.set()
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    timer = threading.Timer(limit, stop)
    timer.start()
    _, status, usage = os.wait4(child.pid, 0)
    timer.cancel()
    child.returncode = os.waitstatus_to_exitcode(status)
    out.close()
    code = None if stopped.is_set() else child.returncode
    cpu = usage.ru_utime + usage.ru_stime
    return usage.ru_maxrss * 1024, time.monotonic() - started, cpu, code


def crawled(bridge, serve_tool, work, env):
    """The crawl every size copies, made on first use."""
    run = os.path.join(work, "base")
    if os.path.exists(os.path.join(run, "crawl.sqlite")):
        return run
    shutil.rmtree(run, ignore_errors=True)
    root = os.path.join(work, "site")
    site(root)
    proc, origin = serve(serve_tool, root)
    try:
        subprocess.run([bridge, "-m", "zelto_crawl", origin + "/", run, "--rps", "1000"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    finally:
        proc.terminate()
        proc.wait()
    return run


def addresses(origin, own, n, names):
    """The rows' pages: the crawl's own, then n of them made."""
    if names == "colliding":
        return list(own) + colliding_names.colliding(origin + "/p/", n - len(own), "/")
    if names == "ordinary":
        return list(own) + colliding_names.ordinary(origin + "/p/", n - len(own), "/")
    return list(own) + [f"{origin}/section-{i % 97}/page-{i}" for i in range(n - len(own))]


def rows(origin, own, n, names=""):
    """(source, kind, key, data) of each of the four kinds, n rows a kind."""
    pages = addresses(origin, own, n, names)
    for i, url in enumerate(pages):
        yield ("gsc", "page", url, json.dumps({"clicks": i % 50, "impressions": i % 900 + 50,
                                               "ctr": 0.05, "position": i % 40 + 1.5}))
        yield ("ga4", "landing_organic", url,
               json.dumps({"sessions": i % 300 + 1, "engagedSessions": i % 200,
                           "keyEvents": i % 3, "userEngagementDuration": i % 5000,
                           "bounceRate": 0.4}))
        yield ("bing", "ai_page", url, json.dumps({"page": url, "citations": str(i % 9),
                                                   "ai impressions": f"{i % 5000:,}"}))
    # Ten searches a page over the first tenth of the pages.
    for i in range(n):
        url = pages[(i // 10) % len(pages)]
        yield ("gsc", "query_page", f"search words {i}|{url}",
               json.dumps({"clicks": i % 20, "impressions": i % 700 + 10,
                           "position": i % 30 + 1.2}))


def with_rows(bridge, env, base, runs, n, names=""):
    """A copy of the crawl holding n rows of each kind, audited, made on
    first use."""
    name = f"rows-{n}" + (f"-{names}" if names else "")
    run = os.path.join(runs, name)
    db_path = os.path.join(run, "crawl.sqlite")
    if os.path.exists(db_path):
        db = sqlite3.connect(db_path)
        done = db.execute("SELECT value FROM settings WHERE key='bench_rows'").fetchone()
        db.close()
        if done and done[0] == f"{n} audited":
            return name, run
    shutil.rmtree(run, ignore_errors=True)
    shutil.copytree(base, run)
    db = sqlite3.connect(db_path)
    db.executescript(SCHEMA)
    origin = db.execute("SELECT value FROM settings WHERE key='start'").fetchone()[0].rstrip("/")
    own = [r[0] for r in db.execute("SELECT url FROM responses ORDER BY rowid")]
    now = time.time()
    db.executemany("INSERT INTO source_rows VALUES(?, ?, ?, ?, ?)",
                   ((s, k, key, d, now) for s, k, key, d in rows(origin, own, n, names)))
    host = origin.split("//", 1)[1]
    settings = {
        "gsc_days": "90",
        "source_gsc": f"sc-domain:{host}, 2026-01-01 to 2026-03-31: {n:,} pages with "
                      "impressions, 0 URL inspections",
        "source_ga4": f"property 1, 2026-01-01 to 2026-03-31: {n:,} organic landing pages",
        "source_bing": f"{origin}/: 0 pages with Bing traffic, AI Performance exports: "
                       f"cited pages ({n} rows)",
    }
    db.executemany("INSERT OR REPLACE INTO settings VALUES(?, ?)", settings.items())
    db.commit()
    db.close()
    subprocess.run([bridge, "-m", "zelto_checks", run], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    db = sqlite3.connect(db_path)
    db.execute("INSERT OR REPLACE INTO settings VALUES('bench_rows', ?)", (f"{n} audited",))
    db.commit()
    db.close()
    return name, run


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MiB), b""):
            h.update(block)
    return h.hexdigest()[:16]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("work", nargs="?")
    p.add_argument("--sizes", default="10000,100000,1000000")
    p.add_argument("--only", default="")
    p.add_argument("--limit", type=float, default=600)
    p.add_argument("--names", choices=["colliding", "ordinary"], default="")
    a = p.parse_args()
    build = os.path.abspath(a.build)
    bridge = os.path.join(build, "engine", "app", "bridge")
    serve_tool = os.path.join(build, "tools", "zelto-serve")
    for tool in (bridge, serve_tool):
        if not os.path.exists(tool):
            sys.exit(f"{tool} is missing; build the tree first (cmake --build {build}).")
    work = os.path.abspath(a.work or tempfile.mkdtemp(prefix="zelto-connected-rows-"))
    os.makedirs(work, exist_ok=True)
    home = os.path.join(work, "home")
    runs = os.path.join(home, "runs")
    os.makedirs(runs, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update({"HOME": home, "ZELTO_RUNS": runs, "ZELTO_DATA": os.path.join(home, "data")})
    base = crawled(bridge, serve_tool, work, env)
    ops = [op for op in OPS if not a.only or op in a.only.split(",")]
    print(f"{'rows a kind':>12} {'reader':12} {'peak':>10} {'wall s':>8} {'cpu s':>8}  answer",
          flush=True)
    for n in (int(s) for s in a.sizes.split(",")):
        name, run = with_rows(bridge, env, base, runs, n, a.names)
        for op in ops:
            answer = os.path.join(work, f"{op}-{n}.out")
            if op == "audit":
                copy = os.path.join(work, "audited")
                shutil.rmtree(copy, ignore_errors=True)
                shutil.copytree(run, copy)
            words = {"audit": [bridge, "-m", "zelto_checks", os.path.join(work, "audited")],
                     "crawl-lines": [bridge, "crawl-lines", name],
                     "crawl-data": [bridge, "crawl-data", name],
                     "workbook": [bridge, "-m", "zelto_xlsx", run, "--out",
                                  os.path.join(work, "workbook")]}[op]
            peak, seconds, cpu, code = measure(words, env, a.limit, answer)
            said = ("stopped after the limit" if code is None else
                    f"[{code}] {os.path.getsize(answer):,} bytes" +
                    (f", digest {digest(answer)}" if op.startswith("crawl-") else ""))
            print(f"{n:>12,} {op:12} {peak / MiB:8.1f}Mi {seconds:8.2f} {cpu:8.2f}  {said}",
                  flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
