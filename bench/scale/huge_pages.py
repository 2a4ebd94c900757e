#!/usr/bin/env python3
"""What the audit costs on a crawl of a few huge HTML pages.

Writes a site of twelve HTML pages of 45 MB each (one paragraph a line)
and a start page linking them, serves it with zelto-serve on 127.0.0.1,
crawls it with the engine host and audits the crawl (`bridge -m
zelto_checks`). Prints the audit's CPU time per page and peak RSS, and, as
the yardstick of the same run, the CPU time of libxml2 alone (xmllint
--html) reading the same pages whole: the checks parse each page's first
2 MB, so the audit should cost about what reading them costs.

    bench/scale/huge_pages.py [BUILD_DIR] [--keep DIR]     (default: ./build)

It prints the crawl's peak RSS and CPU too. --keep DIR keeps the crawl's
run folder as DIR, to audit it again with another build.

Limits from the hostile-site issue: peak RSS under 200 MB, no page over
2 s of CPU.
"""
import os
import shutil
import sys
import tempfile

# --keep DIR is taken out before the shared helpers read the build folder
# from the arguments.
KEEP = None
if "--keep" in sys.argv:
    _at = sys.argv.index("--keep")
    if _at + 1 >= len(sys.argv):
        sys.exit("--keep needs the folder to keep the crawl in.")
    KEEP = os.path.abspath(sys.argv[_at + 1])
    del sys.argv[_at:_at + 2]
    if os.path.exists(KEEP):
        sys.exit("%s already exists; name a folder that does not exist yet." % KEEP)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "crawl",
                                "crawler"))
import hostile_crawl as hc  # noqa: E402

PAGES = 12
PAGE_BYTES = 45 << 20


def huge_pages():
    files = {"index.html": hc.page("".join('<a href="/big/%d.html">b</a>' % i
                                           for i in range(PAGES)))}
    for i in range(PAGES):
        lines = hc.big_text(PAGE_BYTES, i).replace("\n", "</p>\n<p>")
        files["big/%d.html" % i] = hc.page("<p>" + lines + "</p>")
    return files


def main():
    for tool in (hc.BRIDGE, hc.SERVE):
        if not os.path.exists(tool):
            sys.exit("%s is missing; build the tree first (cmake --build %s)." % (tool, hc.BUILD))
    if shutil.which("xmllint") is None:
        sys.exit("xmllint is missing; install the Debian package libxml2-utils.")
    work = tempfile.mkdtemp(prefix="zelto-huge-pages-")
    os.environ["BENCH_OUT"] = os.path.join(work, "usage")
    os.environ.update(HOME=os.path.join(work, "home"), ZELTO_DATA=os.path.join(work, "data"),
                      ZELTO_RUNS=work, XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
    try:
        root = os.path.join(work, "site")
        files = huge_pages()
        hc.write_site(root, files)
        server = hc.Server(root)
        run = os.path.join(work, "run")
        try:
            crawl_cpu, crawl_rss = hc.measured([hc.BRIDGE, "-m", "zelto_crawl", server.origin + "/",
                                                run, "--rps", "1000"])
        finally:
            server.stop()
        cpu, rss = hc.measured([hc.BRIDGE, "-m", "zelto_checks", run])
        pages = PAGES + 1  # the start page too
        html = [os.path.join(root, n) for n in files if n.startswith("big/")]
        bare, _ = hc.measured(["xmllint", "--html", "--noout", "--huge"] + html)
        print("%d HTML pages of %d MB: the crawl %.2f s CPU (%.2f s a page), peak RSS %.1f MB"
              % (PAGES, PAGE_BYTES >> 20, crawl_cpu, crawl_cpu / pages, crawl_rss))
        print("%d HTML pages of %d MB: the audit %.2f s CPU (%.2f s a page), peak RSS %.1f MB; "
              "xmllint reading them whole %.2f s (audit / xmllint %.2f)"
              % (PAGES, PAGE_BYTES >> 20, cpu, cpu / pages, rss, bare, cpu / max(bare, 1e-9)))
        if KEEP:
            shutil.move(run, KEEP)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
