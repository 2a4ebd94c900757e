#!/usr/bin/env python3
"""The engine's image sample counts of demo crawls against the crawl store.

Serves the demo site on 127.0.0.1 with zelto-serve and crawls it twice with
the engine host in a temporary data folder: once with the images skipped,
once whole. For each crawl it asks "imgsample get RUN" and checks the counts
against SQL over the run's crawl.sqlite: the largest sample (100 pages per
group, more than any demo group holds) keeps every image on the site the
fetched HTML pages use; the images left are those without a response; smaller samples
keep no more than larger ones. A run that does not exist answers with an
error sentence. Exit 0 when all hold, 1 otherwise.
"""
import argparse
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
from urllib.parse import urlsplit

SIZES = [1, 3, 5, 10, 25, 50, 100]
# What the crawler counts as an image address.
IMAGE = re.compile(r"\.(png|jpe?g|jfif|jpe|gif|webp|avif|svg|ico|bmp|tiff?|heic)(\?|$)"
                   r"|/[-~]/media/[^?#]*?(\.(ashx|aspx|axd)|/[^./?#]+)(\?|$)", re.I)


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def serve(build, site, folder):
    port_file = os.path.join(folder, "port")
    child = subprocess.Popen(
        [os.path.join(build, "tools", "zelto-serve"), "--root", site, "--host", "127.0.0.1",
         "--port-file", port_file],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return child, open(port_file).read().strip()
        time.sleep(0.025)
    child.kill()
    fail("zelto-serve did not say which port it serves the demo site on.")


def engine(build, env, *words, ok=True):
    done = subprocess.run([os.path.join(build, "engine", "app", "bridge"), *words], env=env,
                          capture_output=True, text=True, timeout=150)
    if ok and done.returncode != 0:
        fail(f"The engine failed \"{' '.join(words)}\": {done.stderr.strip().splitlines()[-1:]}")
    return done


def crawl(build, env, port, *extra):
    out = engine(build, env, "crawl", f"http://127.0.0.1:{port}/", "--rps=50", "--max=0",
                 *extra).stdout
    result = [l for l in out.splitlines() if l.startswith("RESULT ")]
    if not result:
        fail("The demo crawl printed no RESULT line.")
    return json.loads(result[0][7:])["run"]


def host(url):
    return urlsplit(url).hostname or ""


def same_site(url, page):
    a, b = host(url), host(page)
    return a == b or a == "www." + b or b == "www." + a


def store_counts(db_path):
    """The images on the site the fetched HTML pages use, and which of
    them have no response."""
    db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
    pages = {r[0] for r in db.execute(
        "SELECT r.url FROM responses r JOIN urls u ON u.url=r.url "
        "WHERE u.kind='html' AND r.status=200")}
    fetched = {r[0] for r in db.execute("SELECT url FROM responses")}
    used = {r[1] for r in db.execute("SELECT page, url FROM resources")
            if r[0] in pages and IMAGE.search(r[1]) and same_site(r[1], r[0])}
    db.close()
    return pages, used, {u for u in used if u not in fetched}


def check(build, env, run, label, problems):
    answer = json.loads(engine(build, env, "imgsample", "get", run).stdout)
    if "error" in answer:
        problems.append(f"{label}: the engine answered an error: {answer['error']}")
        return answer
    rows = answer["rows"]
    if [r["n"] for r in rows] != SIZES:
        problems.append(f"{label}: sizes {[r['n'] for r in rows]}, not {SIZES}")
    pages, used, left = store_counts(os.path.join(env["ZELTO_RUNS"], run, "crawl.sqlite"))
    whole = rows[-1]
    if answer["pages"] != len(pages):
        problems.append(f"{label}: {answer['pages']} pages counted, the store holds {len(pages)}")
    if not 1 <= answer["groups"] <= len(pages):
        problems.append(f"{label}: {answer['groups']} groups for {len(pages)} pages")
    if (whole["keep"], whole["left"]) != (len(used), len(left)):
        problems.append(f"{label}: 100 pages per group keep {whole['keep']} and leave "
                        f"{whole['left']}; the store says {len(used)} and {len(left)}")
    for a, b in zip(rows, rows[1:]):
        if a["keep"] > b["keep"] or a["left"] > b["left"] or a["left"] > a["keep"]:
            problems.append(f"{label}: {a} keeps more than {b}")
    if rows[0]["keep"] >= whole["keep"]:
        problems.append(f"{label}: one page per group keeps every image ({rows[0]['keep']})")
    return answer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--site", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zelto-imgsample-") as folder:
        env = dict(os.environ, ZELTO_DATA=os.path.join(folder, "data"),
                   ZELTO_RUNS=os.path.join(folder, "runs"), HOME=folder,
                   ZELTO_BACKOFF_PERCENT="1")  # a failing demo page is asked again at once
        os.makedirs(env["ZELTO_DATA"])
        os.makedirs(env["ZELTO_RUNS"])
        child, port = serve(args.build, args.site, folder)
        try:
            skipped = crawl(args.build, env, port, "--skip=images")
            whole = crawl(args.build, env, port)
        finally:
            child.terminate()
            child.wait()
        problems = []
        first = check(args.build, env, skipped, "images skipped", problems)
        if first.get("rows") and first["rows"][-1]["left"] == 0:
            problems.append("images skipped: no image is left to fetch, so the count shows nothing")
        second = check(args.build, env, whole, "whole crawl", problems)
        if second.get("rows") and second["rows"][-1]["left"] != 0:
            problems.append(f"whole crawl: {second['rows'][-1]['left']} images left after a whole crawl")
        missing = engine(args.build, env, "imgsample", "get", "no-such-run", ok=False)
        if missing.returncode == 0 or not missing.stderr.strip().endswith("open a stored crawl."):
            problems.append(f"a missing run answered {missing.returncode}: {missing.stderr.strip()}")
        if problems:
            fail("\n".join(problems))
        print(f"image sample counts agree: {first['rows']}")


if __name__ == "__main__":
    main()
