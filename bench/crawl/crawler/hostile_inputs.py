#!/usr/bin/env python3
"""Crawls loopback sites whose sitemaps and bodies are hostile by size and
prints what each crawl costs: peak RSS of the whole crawl and CPU time per
fetched page.

    bench/crawl/crawler/hostile_inputs.py [BUILD_DIR]     (default: ./build)

The cases: a gzip sitemap of 991,317 addresses, a sitemap past the
52,428,801-byte cap, three gzip bombs named as sitemaps, a robots.txt
naming 100,000 sitemaps, and twelve text bodies of 45 MB (peak while
fetching and while saving). Targets: under 200 MB peak RSS per crawl and
2 s of CPU per page.
"""
import gzip
import os
import resource
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_crawl as hc  # noqa: E402  (its server, site writer and save-step watcher)

AWAY = hc.AWAY


def urlset(count, origin=AWAY):
    head = '<?xml version="1.0"?>\n<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\n'
    body = "".join("<url><loc>%s/p/%d</loc></url>\n" % (origin, i) for i in range(count))
    return head + body + "</urlset>\n"


def bomb(inflated):
    """A gzip file of `inflated` bytes of blanks, made without holding them."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    block = b" " * (1 << 20)
    out = [packer.compress(b'<?xml version="1.0"?><urlset>')]
    for _ in range(inflated >> 20):
        out.append(packer.compress(block))
    out.append(packer.compress(b"</urlset>"))
    out.append(packer.flush())
    return b"".join(out)


def with_robots(files, sitemaps):
    files["robots.txt"] = "User-agent: *\nAllow: /\n" + "".join(
        "Sitemap: {{origin}}/%s\n" % s for s in sitemaps)
    return files


def case_big_gzip():
    files = hc.site({})
    files["sitemap.xml.gz"] = gzip.compress(urlset(991317).encode(), 6)
    return with_robots(files, ["sitemap.xml.gz"])


def case_cut():
    files = hc.site({})
    text = urlset(1)
    pad = "<url><loc>%s/padding</loc></url>\n" % AWAY
    text = text.replace("</urlset>\n", pad * ((52428801 + 4096) // len(pad) + 1) + "</urlset>\n")
    files["cut.xml"] = text
    return with_robots(files, ["cut.xml"])


def case_bombs():
    files = hc.site({})
    names = []
    for i in range(3):
        names.append("bomb%d.xml.gz" % i)
        files[names[-1]] = bomb(2 << 30)
    return with_robots(files, names)


def case_many_sitemaps():
    files = hc.site({})
    return with_robots(files, ["missing/%d.xml" % i for i in range(100000)])


CASES = [
    ("gzip sitemap of 991,317 addresses", case_big_gzip),
    ("sitemap cut at the 52,428,801-byte cap", case_cut),
    ("three gzip bombs of 2 GiB each", case_bombs),
    ("robots.txt naming 100,000 sitemaps", case_many_sitemaps),
]


def fetched(out):
    db = sqlite3.connect(os.path.join(out, "crawl.sqlite"))
    try:
        return db.execute("SELECT count(*) FROM urls WHERE state='fetched'").fetchone()[0]
    finally:
        db.close()


def crawl_cost(work, files):
    root = os.path.join(work, "site")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    hc.write_site(root, files)
    server = hc.Server(root)
    try:
        out = os.path.join(work, "run")
        shutil.rmtree(out, ignore_errors=True)
        cpu, rss = hc.measured([hc.BRIDGE, "-m", "zelto_crawl", server.origin + "/", out,
                                "--rps", "1000"])
        return cpu, rss, fetched(out)
    finally:
        server.stop()


def main():
    for tool in (hc.BRIDGE, hc.SERVE):
        if not os.path.exists(tool):
            sys.exit("%s is missing; build the tree first (cmake --build %s)." % (tool, hc.BUILD))
    work = tempfile.mkdtemp(prefix="zelto-hostile-inputs-")
    os.environ["BENCH_OUT"] = os.path.join(work, "usage")
    try:
        print("%-44s %9s %7s %11s %9s" % ("case", "CPU s", "pages", "CPU s/page", "RSS MB"))
        for name, make in CASES:
            cpu, rss, pages = crawl_cost(work, make())
            print("%-44s %9.2f %7d %11.2f %9.1f" % (name, cpu, pages, cpu / max(pages, 1), rss))
        files = hc.big_bodies(12, 45 << 20)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        fetch, save = hc.save_step_peaks(work, files)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        pages = fetched(os.path.join(work, "run"))
        print("twelve text bodies of 45 MB: %.2f s CPU for %d pages (%.2f s a page, the server "
              "included), peak RSS %.1f MB while fetching, %.1f MB while saving"
              % (cpu, pages, cpu / max(pages, 1), fetch, save))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
