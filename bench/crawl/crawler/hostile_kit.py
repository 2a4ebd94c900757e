#!/usr/bin/env python3
"""Every hostile site of the kit, crawled on loopback and audited, with what
each one cost: wall time, whether it ended by itself, and peak memory.

    bench/crawl/crawler/hostile_kit.py [BUILD_DIR] [--limit SECONDS] [--only WORD] [--crawl-only]

For each case the script writes a small site into a temporary folder,
serves it on 127.0.0.1 (zelto-serve for files, a raw socket server for
answers no HTTP library sends), crawls it with the engine host
(`bridge -m zelto_crawl`) and audits the stored crawl
(`bridge -m zelto_checks`; `--crawl-only` leaves the audit out, for a build
with AddressSanitizer whose audits take minutes). Each step runs as its own process with a time
limit (default 600 s); a step past it is killed and reported as not ended
by itself. Peak RSS comes from wait4 (GNU time), so it is the step's own.

The cases are those of hostile_crawl.py and hostile_inputs.py, the answers
the fetcher's kit names unusable (tests/kit/unusable_answers.cc), redirects
to other origins of the host, a 50 MB robots.txt, a page of URLs growing to
3 MB, 200 pages of 10,001 hreflang annotations (the same targets on every
page), a page of JSON-LD nested 300,000 deep, and 200 pages of 10,001
hreflang annotations each naming targets of its own page (crawled with
--max 201, so the two million targets are stored, not fetched), style
sheets nested 100,000 deep (inline and linked), a sitemap of 12 addresses
over 1 MB, 12 pages whose status line comes after a 2 s timeout
(ZELTO_FETCH_TIMEOUT), 2,000 pages each setting a new 4 KB cookie and one page of
2,000,000 links (47 MB). The last block of rows
runs the crawler's tests that serve the kit's small tables (hostile pages,
addresses, robots.txt origins, cut sitemaps, killed saves), each test
program measured whole.

Nothing here leaves the machine: every site is on 127.0.0.1, and the links
the pages carry to another site (elsewhere.invalid) are stored, never
fetched.
"""
import argparse
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_crawl as hc  # noqa: E402  (its cases, site writer and zelto-serve wrapper)
import hostile_inputs as hi  # noqa: E402  (its sitemap cases)

MB = 1 << 20
AUDIT = True  # False with --crawl-only


# ---------------------------------------------------------------- measuring

class Step:
    def __init__(self, seconds, ended, status, peak_mb):
        self.seconds = seconds
        self.ended = ended
        self.status = status
        self.peak_mb = peak_mb
        self.urls = None  # (fetched, stored) for a crawl


def measured(words, limit, env=None):
    """Runs words to their end or to the limit; its own wall time and peak RSS.

    GNU time takes the peak from wait4 and timeout kills at the limit. The
    step is not started from this process directly: a child exec'd from a
    large process starts its peak at that process's size.
    """
    report = os.path.join(tempfile.gettempdir(), "zelto-hostile-kit-%d.usage" % os.getpid())
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M", "timeout", "-s", "KILL",
                           "%d" % limit] + words,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    seconds = time.monotonic() - start
    with open(report) as f:
        peak_kb = int(f.read().split()[-1])
    os.remove(report)
    ended = done.returncode != 128 + signal.SIGKILL
    return Step(seconds, ended, done.returncode, peak_kb / 1024.0)


def clean_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env["HOME"] = home
    return env


# ---------------------------------------------------------------- raw answers

HTTP2_PREFACE = b"\x00\x00\x00\x04\x00\x00\x00\x00\x00"


def raw_http(status, body, more="", content_type="text/html"):
    data = body.encode()
    head = ("HTTP/1.1 %d X\r\nContent-Type: %s\r\nContent-Length: %d\r\n%s"
            "Connection: close\r\n\r\n" % (status, content_type, len(data), more))
    return head.encode() + data, 0


def header_line(name, size):
    return "%s: %s\r\n" % (name, "a" * size)


class RawServer:
    """Answers each request with answer(target) -> (bytes, filler), then closes."""

    def __init__(self, answer):
        self.answer = answer
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.origin = "http://127.0.0.1:%d" % self.sock.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self.accept_all, daemon=True)
        self.thread.start()

    def accept_all(self):
        while not self.stopping:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        try:
            conn.settimeout(30)
            got = b""
            while b"\r\n\r\n" not in got and len(got) < 65536:
                piece = conn.recv(4096)
                if not piece:
                    return
                got += piece
            target = got.split(b" ", 2)[1].decode("latin-1") if got.count(b" ") >= 2 else "/"
            head, filler = self.answer(target)
            conn.sendall(head)
            block = b"x" * MB
            while filler > 0:
                n = min(filler, len(block))
                conn.sendall(block[:n])
                filler -= n
        except OSError:
            pass
        finally:
            conn.close()

    def stop(self):
        self.stopping = True
        self.sock.close()


def unusable_site(slug, answer, count, plain=13):
    """A home page linking `count` pages that all get `answer` and `plain` good pages."""
    links = "".join('<a href="/%s/%d">x</a>' % (slug, i) for i in range(count))
    links += "".join('<a href="/ok/%d">ok</a>' % i for i in range(plain))

    def answer_of(target):
        if target == "/":
            return raw_http(200, hc.page(links))
        if target.startswith("/%s/" % slug):
            return answer
        if target.startswith("/ok/"):
            return raw_http(200, hc.page("<p>fine</p>"))
        return raw_http(404, "no")

    return answer_of


PAST_CAP = 50 * MB + 1
UNUSABLE = [
    ("12 bodies past the 50 MiB cap", "huge",
     (("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
       "Connection: close\r\n\r\n" % PAST_CAP).encode(), PAST_CAP), 12),
    ("12 gzip bodies that do not inflate", "gzip",
     raw_http(200, "this is not gzip at all", "Content-Encoding: gzip\r\n"), 12),
    ("10 answers in HTTP/2 only", "h2", (HTTP2_PREFACE, 0), 10),
    ("a 1 MB status line, 4 pages", "status",
     (("HTTP/1.1 200 " + "O" * MB + "\r\nContent-Length: 0\r\n\r\n").encode(), 0), 4),
    ("30 pages with a 150 KB header line", "header",
     raw_http(200, hc.page("<p>x</p>"), header_line("Content-Security-Policy", 150 * 1024)), 30),
    ("12 pages with headers past 256 KB", "headers",
     raw_http(200, "many", header_line("X-A", 90 * 1024) + header_line("X-B", 90 * 1024) +
              header_line("X-C", 90 * 1024)), 12),
]


def long_sitemap_urls(origin, count=12, plain=10, size=1100000):
    """A sitemap listing `count` addresses over 1 MB and `plain` pages."""
    longs = ["%s/long/%d?q=%s" % (origin, i, "a" * size) for i in range(count)]
    plains = ["%s/plain/%d" % (origin, i) for i in range(plain)]
    xml = ('<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">' +
           "".join("<url><loc>%s</loc></url>" % u for u in longs + plains) + "</urlset>")

    def answer_of(target):
        if target == "/robots.txt":
            return raw_http(200, "User-agent: *\nSitemap: %s/sitemap.xml\n" % origin,
                            content_type="text/plain")
        if target == "/sitemap.xml":
            return raw_http(200, xml, content_type="application/xml")
        return raw_http(200, hc.page("<p>fine</p>"))

    return answer_of


def slow_pages(origin, count=12, seconds=5):
    """A home page that answers, linking `count` pages whose status line comes after `seconds`."""
    links = "".join('<a href="/slow/%d">s</a>' % i for i in range(count))

    def answer_of(target):
        if target == "/":
            return raw_http(200, hc.page(links))
        if target.startswith("/slow/"):
            time.sleep(seconds)
            return raw_http(200, hc.page("<p>late</p>"))
        return raw_http(404, "no")

    return answer_of


def cookie_per_page(origin, pages=2000, cookie_bytes=4000):
    """`pages` pages, ten links each to the next, each setting a new cookie of its own."""
    def answer_of(target):
        path = "/p/0" if target == "/" else target
        if not path.startswith("/p/"):
            return raw_http(404, "no")
        n = int(path[3:].split("?")[0] or 0)
        links = "".join('<a href="/p/%d">p</a>' % k for k in range(n * 10 + 1, min(n * 10 + 11, pages)))
        return raw_http(200, hc.page(links),
                        "Set-Cookie: visit%d=%s; Path=/; Max-Age=86400\r\n" % (n, "v" * cookie_bytes))

    return answer_of


# Sites on the raw server whose answers name its own address, and the
# environment their crawl runs with.
ORIGIN_CASES = [
    ("a sitemap of 12 addresses over 1 MB", long_sitemap_urls, {}),
    ("12 pages answering after the 2 s timeout", slow_pages, {"ZELTO_FETCH_TIMEOUT": "2"}),
    ("2,000 pages each setting a new 4 KB cookie", cookie_per_page, {}),
]


# ---------------------------------------------------------------- file sites

def closed_ports(count):
    """Ports of 127.0.0.1 nothing listens on, found by binding and letting go."""
    ports = []
    while len(ports) < count:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        ports.append(s.getsockname()[1])
        s.close()
    return ports


def redirects_away():
    """50 redirects to closed ports of the host and schemes the crawl never fetches."""
    import json
    schemes = ["ftp", "gopher", "dict", "ldap", "tftp"]
    script = {}
    links = []
    for i, port in enumerate(closed_ports(40)):
        script["/to-port/%d" % i] = {"status": 302, "location": "http://127.0.0.1:%d/x" % port}
        links.append("/to-port/%d" % i)
    for i in range(10):
        scheme = schemes[i % len(schemes)]
        script["/to-scheme/%d" % i] = {"status": 302,
                                       "location": "%s://127.0.0.1:%d/x" % (scheme, 2000 + i)}
        links.append("/to-scheme/%d" % i)
    files = {"index.html": hc.page("".join('<a href="%s">r</a>' % p for p in links) +
                                   "".join('<a href="/p%d.html">p</a>' % i for i in range(10)))}
    for i in range(10):
        files["p%d.html" % i] = hc.page("<p>page</p>")
    files["_server.json"] = json.dumps(script)
    return files


def robots_50mb():
    files = hc.site({"/a": hc.page("<p>a</p>")})
    line = "Disallow: /private/%08d/\n"
    count = (50 * MB) // len(line % 0) + 1
    files["robots.txt"] = "User-agent: *\n" + "".join(line % i for i in range(count))
    return files


def long_urls(page_bytes=3 * MB, step=64):
    """One page of links whose addresses grow by `step` bytes each, to page_bytes."""
    parts = []
    size = 0
    i = 0
    while size < page_bytes:
        i += 1
        href = "/long/%d/%s" % (i, "u" * (step * i))
        piece = '<p><a href="%s">link %d</a></p>\n' % (href, i)
        parts.append(piece)
        size += len(piece)
    return hc.site({"/long": hc.page("".join(parts))})


HREFLANG_LANGS = ["en", "de", "fr", "es", "it", "nl", "pt", "sv", "da", "fi", "pl", "cs"]
HREFLANG_COUNTRIES = ["US", "GB", "DE", "FR", "ES", "IT", "NL", "PT", "SE", "DK", "FI", "PL",
                      "CZ", "AT", "CH", "BE", "IE", "CA", "AU", "NZ", "MX", "AR", "BR", "CL"]


def hreflang_code(k):
    """The k-th annotation's code: the real language-country pairs, then codes of their own."""
    langs, countries = HREFLANG_LANGS, HREFLANG_COUNTRIES
    if k >= len(langs) * len(countries):
        return "x-v%d" % k
    return "%s-%s" % (langs[k % len(langs)], countries[(k // len(langs)) % len(countries)])


def hreflang_site(pages, annotations, target):
    """pages pages under /h/, page i listing annotations alternates at target(i, k)."""
    files = {"index.html": hc.page("".join('<a href="/h/%d.html">h</a>' % i
                                           for i in range(pages)))}
    for i in range(pages):
        head = "".join('<link rel="alternate" hreflang="%s" href="{{origin}}%s">'
                       % (hreflang_code(k), target(i, k)) for k in range(annotations))
        files["h/%d.html" % i] = ("<!doctype html><html lang=\"en\"><head><title>H %d</title>%s"
                                  "</head><body><p>page %d</p></body></html>" % (i, head, i))
    return files


def hreflang_pages(pages=200, annotations=10001):
    """pages pages, each listing the same annotations alternates, its own among them."""
    return hreflang_site(pages, annotations, lambda i, k: "/h/%d.html" % k)


def hreflang_own_targets(pages=200, annotations=10001):
    """pages pages, each listing annotations alternates of its own (/h/i/k.html), none shared.

    Crawled with --max pages + 1 (the home page and the annotating pages), so
    the two million targets are stored as found, never fetched.
    """
    return hreflang_site(pages, annotations, lambda i, k: "/h/%d/%d.html" % (i, k))


def nested_jsonld(depth=300000):
    """A page whose JSON-LD object holds arrays nested depth deep."""
    block = ('{"@context": "https://schema.org", "@type": "Article", "a": ' +
             "[" * depth + "1" + "]" * depth + "}")
    return hc.site({"/ld": ('<!doctype html><html lang="en"><head><title>Nested</title>'
                            '<script type="application/ld+json">%s</script></head>'
                            "<body><p>Tea.</p></body></html>" % block)})


def deep_css(depth=100000):
    """A page whose inline <style> nests depth deep, and one linking a sheet as deep."""
    sheet = "{" * depth + "a{background:url(/deep.png)}" + "}" * depth + "p{color:red}"
    return hc.site({
        "/inline": ('<!doctype html><html lang="en"><head><title>Inline</title><style>%s</style>'
                    "</head><body><p>Tea.</p></body></html>" % sheet),
        "/linked": ('<!doctype html><html lang="en"><head><title>Linked</title>'
                    '<link rel="stylesheet" href="/deep.css"></head><body><p>Tea.</p></body></html>'),
    }, {"deep.css": sheet})


def link_dense(links=2000000):
    """One page of nothing but links, near the fetch cap (crawled with --max 3,
    so the links of its first 2 MB are stored, not fetched)."""
    return hc.site({"/links": hc.page("".join('<a href="/%d">x</a>' % i for i in range(links)))})


FILE_CASES = [(name, make) for name, make in hc.CASES] + [
    (name, make) for name, make in hi.CASES] + [
    ("24 text bodies of 45 MB", lambda: hc.big_bodies(24, 45 * MB)),
    ("50 redirects to closed ports and odd schemes", redirects_away),
    ("robots.txt of 50 MB", robots_50mb),
    ("long_urls: a page of URLs growing to 3 MB", long_urls),
    ("200 pages of 10,001 hreflang annotations", hreflang_pages),
    ("JSON-LD nested 300,000 deep", nested_jsonld),
    ("CSS nested 100,000 deep, inline and linked", deep_css),
    ("200 pages of 10,001 hreflang targets of their own", hreflang_own_targets,
     ["--max", "201"]),
    ("a page of 2,000,000 links (47 MB)", link_dense, ["--max", "3"]),
]

# The crawler's tests that serve the kit's small tables, and what they cover.
KIT_TESTS = [
    ("crawl_driver_test", "HostileSite.*", "kit: hostile pages and addresses, crawled"),
    ("crawl_driver_test", "HostileRobots.*", "kit: robots.txt of two origins"),
    ("crawl_driver_test", "UnusableAnswers.*", "kit: unusable answers, crawled"),
    ("crawl_fetch_test", "FetchTest.*", "kit: unusable answers, fetched"),
    ("crawl_sitemaps_test", "SitemapCut.*:HostileSitemaps.*", "kit: cut sitemaps"),
    ("crawl_finish_test", "StoreResume.*", "kit: killed saves"),
    ("crawl_html_test", "HostilePages.*", "kit: hostile pages parsed"),
]


# ---------------------------------------------------------------- running

def crawl_and_audit(work, origin, limit, crawl_words=(), more_env=None):
    out = os.path.join(work, "run")
    shutil.rmtree(out, ignore_errors=True)
    env = clean_env(os.path.join(work, "home"))
    env.update(more_env or {})
    crawl = measured([hc.BRIDGE, "-m", "zelto_crawl", origin + "/", out, "--rps", "1000"] +
                     list(crawl_words), limit, env)
    audit = None
    if os.path.exists(os.path.join(out, "crawl.sqlite")):
        crawl.urls = stored_urls(out)
        if AUDIT:
            audit = measured([hc.BRIDGE, "-m", "zelto_checks", out], limit, env)
    return crawl, audit


def stored_urls(out):
    """(URLs fetched, URLs stored) of the crawl in out."""
    db = sqlite3.connect(os.path.join(out, "crawl.sqlite"))
    try:
        return db.execute("SELECT count(*) FILTER (WHERE state='fetched'), count(*) "
                          "FROM urls").fetchone()
    finally:
        db.close()


def file_case(work, files, limit, crawl_words=()):
    root = os.path.join(work, "site")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    hc.write_site(root, files)
    server = hc.Server(root)
    try:
        return crawl_and_audit(work, server.origin, limit, crawl_words)
    finally:
        server.stop()
        shutil.rmtree(root, ignore_errors=True)


def raw_case(work, answer_of, limit):
    server = RawServer(answer_of)
    try:
        return crawl_and_audit(work, server.origin, limit)
    finally:
        server.stop()


def origin_case(work, make, limit, more_env):
    holder = {}
    server = RawServer(lambda target: holder["answer"](target))
    holder["answer"] = make(server.origin)
    try:
        return crawl_and_audit(work, server.origin, limit, (), more_env)
    finally:
        server.stop()


def kit_test(name, only, limit):
    path = None
    for dirpath, _, names in os.walk(os.path.join(hc.BUILD, "tests")):
        if name in names:
            path = os.path.join(dirpath, name)
            break
    if path is None:
        return None
    home = tempfile.mkdtemp(prefix="zelto-kit-home-")
    try:
        return measured([path, "--gtest_filter=" + only], limit, clean_env(home))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def cells(step):
    if step is None:
        return "%8s %5s %6s %8s" % ("-", "-", "-", "-")
    return "%8.1f %5s %6d %8.1f" % (step.seconds, "yes" if step.ended else "NO", step.status,
                                    step.peak_mb)


def urls(step):
    return "%15s" % ("%d/%d" % step.urls if step is not None and step.urls else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--limit", type=float, default=600.0, help="seconds a step may take")
    parser.add_argument("--only", default="", help="run only the cases whose name holds WORD")
    parser.add_argument("--crawl-only", action="store_true", help="crawl each case, audit none")
    args = parser.parse_args()
    global AUDIT
    AUDIT = not args.crawl_only
    hc.BUILD = os.path.abspath(args.build)
    hc.BRIDGE = os.path.join(hc.BUILD, "engine", "app", "bridge")
    hc.SERVE = os.path.join(hc.BUILD, "tools", "zelto-serve")
    for tool in (hc.BRIDGE, hc.SERVE):
        if not os.path.exists(tool):
            sys.exit("%s is missing; build the tree first (cmake --build %s)." % (tool, hc.BUILD))
    work = tempfile.mkdtemp(prefix="zelto-hostile-kit-")
    os.environ["BENCH_OUT"] = os.path.join(work, "usage")
    os.makedirs(os.path.join(work, "home"))
    wanted = lambda name: args.only.lower() in name.lower()  # noqa: E731
    print("%-48s %8s %5s %6s %8s %15s | %8s %5s %6s %8s" % (
        "case", "crawl s", "ended", "exit", "peak MB", "fetched/URLs", "audit s", "ended", "exit",
        "peak MB"))
    try:
        for name, make, *crawl_words in FILE_CASES:
            if wanted(name):
                crawl, audit = file_case(work, make(), args.limit, *crawl_words)
                print("%-48s %s %s | %s" % (name, cells(crawl), urls(crawl), cells(audit)),
                      flush=True)
        for name, slug, answer, count in UNUSABLE:
            if wanted(name):
                crawl, audit = raw_case(work, unusable_site(slug, answer, count), args.limit)
                print("%-48s %s %s | %s" % (name, cells(crawl), urls(crawl), cells(audit)),
                      flush=True)
        for name, make, more_env in ORIGIN_CASES:
            if wanted(name):
                crawl, audit = origin_case(work, make, args.limit, more_env)
                print("%-48s %s %s | %s" % (name, cells(crawl), urls(crawl), cells(audit)),
                      flush=True)
        for binary, only, name in KIT_TESTS:
            if wanted(name):
                step = kit_test(binary, only, args.limit)
                print("%-48s %s %15s | (the test program, whole)" % (name, cells(step), ""),
                      flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
