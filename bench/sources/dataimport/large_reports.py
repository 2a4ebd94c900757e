#!/usr/bin/env python3
"""The large report files a site owner really has, read the way an import
reads them: `bridge -m zelto_dataimport detect FILE` (what the window's
import preview asks) and `add RUN FILE`, each in a child whose peak memory
and time come from wait4.

usage: large_reports.py BUILD [WORK] [--only NAME,...] [--rows N]

BUILD is a build folder (its engine/app/bridge is run); WORK (default a
temporary folder) holds the files, which are made once and kept there, and
a data folder made anew each run.
Prints one line a file and operation: name, size, peak memory, seconds,
and what the command said (cut).
"""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

MiB = 1 << 20


def gsc_pages(path, rows):
    with open(path, "w") as f:
        f.write("Top pages,Clicks,Impressions,CTR,Position\n")
        for i in range(rows):
            f.write(f"https://example.com/section-{i % 97}/page-{i},{i % 50},{i % 900 + 50},"
                    f"{i % 100 / 10:.1f}%,{i % 40 + 1.5:.1f}\n")


def ga4_pages(path, rows):
    with open(path, "w") as f:
        f.write("# Landing page report\n# Start date: 20260101\n# End date: 20260131\n")
        f.write("Landing page,Session default channel group,Sessions,Engaged sessions,"
                "Bounce rate\n")
        for i in range(rows):
            f.write(f"/section-{i % 97}/page-{i},Organic Search,{i % 300 + 1},{i % 200},"
                    f"0.{i % 90 + 10}\n")


def one_cell(path, mib):
    block = b"x" * MiB
    with open(path, "wb") as f:
        for _ in range(mib):
            f.write(block)


def one_line(path, cells):
    with open(path, "w") as f:
        f.write(",".join("1" for _ in range(cells)))
        f.write("\n")


def sheets(path, count):
    ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    sheet = (f'<worksheet xmlns="{ns}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Page'
             '</t></is></c></row></sheetData></worksheet>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        book, rels = [], []
        for i in range(1, count + 1):
            book.append(f'<sheet name="S{i}" sheetId="{i}" r:id="rId{i}"/>')
            rels.append(f'<Relationship Id="rId{i}" Type="{rel}/worksheet" '
                        f'Target="worksheets/sheet{i}.xml"/>')
            z.writestr(f"xl/worksheets/sheet{i}.xml", sheet)
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{ns}" xmlns:r="{rel}"><sheets>'
                   + "".join(book) + "</sheets></workbook>")
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships">' + "".join(rels) + "</Relationships>")


def crawl(runs, name):
    """A finished crawl of example.com with one page, for `add`."""
    folder = os.path.join(runs, name)
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, "crawl.sqlite"))
    db.executescript(
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE IF NOT EXISTS urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, state TEXT);"
        "INSERT OR REPLACE INTO settings VALUES('start', 'https://example.com/');"
        "INSERT OR REPLACE INTO urls VALUES('https://example.com/', 'html', 0, 'fetched');")
    db.commit()
    db.close()
    return folder


def measure(command, env):
    """Peak resident bytes, seconds and output of one child, from wait4."""
    started = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_maxrss * 1024, time.monotonic() - started, child.returncode, out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("work", nargs="?")
    p.add_argument("--only", default="")
    p.add_argument("--rows", type=int, default=1_000_000)
    a = p.parse_args()
    bridge = os.path.join(os.path.abspath(a.build), "engine", "app", "bridge")
    work = a.work or tempfile.mkdtemp(prefix="zelto-large-reports-")
    os.makedirs(work, exist_ok=True)
    home = os.path.join(work, "home")
    # A fresh data folder each run: imports kept by an earlier run would be
    # applied again beside this run's.
    shutil.rmtree(home, ignore_errors=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update({"HOME": home, "ZELTO_RUNS": os.path.join(home, "runs"),
                "ZELTO_DATA": os.path.join(home, "data")})
    run = crawl(env["ZELTO_RUNS"], "example.com-20260101-000000")
    files = [
        ("gsc-pages", "gsc-pages.csv", lambda f: gsc_pages(f, a.rows), ["detect", "add"]),
        ("ga4-pages", "ga4-pages.csv", lambda f: ga4_pages(f, a.rows), ["detect", "add"]),
        ("one-cell-900MiB", "one-cell.csv", lambda f: one_cell(f, 900), ["detect"]),
        ("ten-million-cells", "one-line.csv", lambda f: one_line(f, 10_000_000), ["detect"]),
        ("sheets-100k", "sheets.xlsx", lambda f: sheets(f, 100_000), ["detect"]),
    ]
    only = set(filter(None, a.only.split(",")))
    print(f"{'file':20} {'size':>10} {'op':7} {'peak':>10} {'seconds':>8}  said")
    for name, file_name, make, ops in files:
        if only and name not in only:
            continue
        path = os.path.join(work, file_name)
        if not os.path.exists(path):
            make(path)
        size = os.path.getsize(path)
        for op in ops:
            words = [bridge, "-m", "zelto_dataimport", op]
            words += [run, path] if op == "add" else [path]
            peak, seconds, code, out = measure(words, env)
            said = out.decode("utf-8", "replace").strip().replace("\n", " ")
            print(f"{name:20} {size / MiB:8.1f}Mi {op:7} {peak / MiB:8.1f}Mi {seconds:8.1f}  "
                  f"[{code}] {said[:90]}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
