#!/usr/bin/env python3
"""What a site that sets a new cookie on every page costs the crawl.

A loopback server answers PAGES pages in a chain of links; in the measured
run each page sets a cookie of its own of COOKIE_BYTES bytes (a new name
every page, as a tracking or session script can), in the yardstick run of
the same build no page sets one. The crawl (`bridge -m zelto_crawl`) of each
runs under GNU time; the script prints their CPU seconds, peak memory and
the ratio of the two CPU times, and what the crawl sent back: the most
cookies one request carried (libcurl sends at most 8 KB of them).

    bench/crawl/crawler/cookie_jar.py [BUILD_DIR] [--pages N] [--bytes N]

Nothing leaves the machine: the server listens on 127.0.0.1 only.

Measured (2,000 pages, 4,000-byte cookies): 51.87 s of CPU with an unbounded
jar against 1.75 s without cookies (29.6 times); with the jar bounded at 50
cookies a domain, 4.09 s against 1.72 s (2.4 times).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Site:
    """PAGES pages /p/0 … linked in order, each fanning out to the next ten."""

    def __init__(self, pages, cookie_bytes):
        self.pages = pages
        self.cookie_bytes = cookie_bytes
        self.set_cookies = False
        self.last_cookies = 0
        site = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                site.answer(self)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def answer(self, handler):
        path = handler.path
        sent = handler.headers.get("Cookie", "")
        self.last_cookies = max(self.last_cookies, len([c for c in sent.split(";") if c.strip()]))
        if path == "/":
            path = "/p/0"
        if not path.startswith("/p/"):
            body = b"none"
            handler.send_response(404)
            handler.send_header("Content-Type", "text/plain")
        else:
            n = int(path[3:].split("?")[0] or 0)
            links = "".join('<a href="/p/%d">p%d</a>' % (k, k)
                            for k in range(n * 10 + 1, min(n * 10 + 11, self.pages)))
            body = ("<!doctype html><html lang=en><head><title>Page %d</title></head>"
                    "<body><p>Page %d.</p>%s</body></html>" % (n, n, links)).encode()
            handler.send_response(200)
            handler.send_header("Content-Type", "text/html")
            if self.set_cookies:
                handler.send_header("Set-Cookie", "visit%d=%s; Path=/; Max-Age=86400"
                                    % (n, "v" * self.cookie_bytes))
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def crawl(bridge, origin, work, home):
    out = os.path.join(work, "run")
    shutil.rmtree(out, ignore_errors=True)
    usage = os.path.join(work, "usage")
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env["HOME"] = home
    done = subprocess.run(["/usr/bin/time", "-o", usage, "-f", "%U %S %M", bridge, "-m",
                           "zelto_crawl", origin + "/", out, "--rps", "1000"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    with open(usage) as f:
        user, system, peak_kb = f.read().split()[-3:]
    return done.returncode, float(user) + float(system), int(peak_kb) / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--pages", type=int, default=2000)
    parser.add_argument("--bytes", type=int, default=4000, help="bytes of each cookie's value")
    args = parser.parse_args()
    bridge = os.path.join(os.path.abspath(args.build), "engine", "app", "bridge")
    if not os.path.exists(bridge):
        sys.exit("%s is missing; build the tree first." % bridge)
    work = tempfile.mkdtemp(prefix="zelto-cookie-jar-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    site = Site(args.pages, args.bytes)
    try:
        print("%-40s %6s %8s %8s %14s" % ("run", "exit", "CPU s", "peak MB", "most cookies sent"))
        rows = []
        for cookies in (False, True):
            site.set_cookies = cookies
            site.last_cookies = 0
            status, cpu, peak = crawl(bridge, site.origin, work, home)
            name = ("%d pages, a new %d-byte cookie each" % (args.pages, args.bytes) if cookies
                    else "%d pages, no cookie (the yardstick)" % args.pages)
            rows.append(cpu)
            print("%-40s %6d %8.2f %8.1f %14d" % (name, status, cpu, peak, site.last_cookies),
                  flush=True)
        print("CPU with cookies / without: %.1f" % (rows[1] / max(rows[0], 0.01)))
    finally:
        site.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
