#!/usr/bin/env python3
"""The engine's news word over feeds served on 127.0.0.1.

A small HTTP server answers the three addresses the settings name: the
status dashboard's incidents (JSON), the blog (Atom) and the documentation
updates (RSS). "news get" reads them into one answer (ranking incidents
only, dates as days); a second "get" answers from the kept copy even when
the server is gone; "refresh" then reads again, keeps the lists it had and
names the feeds it could not read in a full sentence. Exit 0 when all hold.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

INCIDENTS = [
    {"id": "a", "service_name": "Ranking", "external_desc": "Released the March core update",
     "begin": "2026-03-13T16:00:00+00:00", "end": None, "uri": "incidents/a"},
    {"id": "b", "service_name": "Crawling", "external_desc": "Crawling delays",
     "begin": "2026-03-01T10:00:00+00:00", "end": "2026-03-02T10:00:00+00:00", "uri": "incidents/b"},
    {"id": "c", "service_name": "Ranking", "external_desc": "Spam update",
     "begin": "2026-01-05T16:00:00+00:00", "end": "2026-01-20T09:00:00+00:00",
     "uri": "incidents/c"},
]
ATOM = """<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Blog</title>
<entry><title>Crawling &amp; you</title><link rel="alternate" href="https://blog.test/crawling"/>
<updated>2026-02-02T08:00:00Z</updated><published>2026-02-01T08:00:00Z</published></entry>
<entry><title>Second post</title><link href="https://blog.test/second"/>
<updated>2026-01-10T08:00:00Z</updated></entry></feed>"""
RSS = """<?xml version="1.0"?><rss version="2.0"><channel><title>Docs</title>
<item><title>Updated the robots.txt guide</title><link>https://docs.test/robots</link>
<pubDate>Tue, 10 Feb 2026 14:00:00 GMT</pubDate></item></channel></rss>"""

FILES = {"/incidents.json": ("application/json", json.dumps(INCIDENTS)),
         "/blog.xml": ("application/atom+xml", ATOM), "/docs.xml": ("application/rss+xml", RSS),
         "/broken.xml": ("application/rss+xml", "<rss><channel><item>")}


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        kind, body = FILES.get(self.path, ("text/plain", None))
        data = (body or "missing").encode()
        self.send_response(200 if body is not None else 404)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def news(build, env, action):
    done = subprocess.run([os.path.join(build, "engine", "app", "bridge"), "news", action],
                          env=env, capture_output=True, text=True, timeout=40)
    if done.returncode != 0:
        fail(f"news {action} failed: {done.stderr.strip()}")
    return json.loads(done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    with tempfile.TemporaryDirectory(prefix="zelto-news-") as folder:
        env = dict(os.environ, ZELTO_DATA=os.path.join(folder, "data"),
                   ZELTO_RUNS=os.path.join(folder, "runs"), HOME=folder,
                   ZELTO_NEWS_STATUS_URL=f"{base}/incidents.json",
                   ZELTO_NEWS_BLOG_URL=f"{base}/blog.xml", ZELTO_NEWS_DOCS_URL=f"{base}/docs.xml",
                   no_proxy="*")
        os.makedirs(env["ZELTO_DATA"])
        problems = []
        first = news(args.build, env, "get")
        want = {
            "updates": [
                {"title": "Released the March core update", "url": f"{base}/incidents/a",
                 "begin": "2026-03-13", "end": ""},
                {"title": "Spam update", "url": f"{base}/incidents/c", "begin": "2026-01-05",
                 "end": "2026-01-20"},
            ],
            "blog": [
                {"title": "Crawling & you", "url": "https://blog.test/crawling", "date": "2026-02-01"},
                {"title": "Second post", "url": "https://blog.test/second", "date": "2026-01-10"},
            ],
            "docs": [{"title": "Updated the robots.txt guide", "url": "https://docs.test/robots",
                      "date": "2026-02-10"}],
        }
        if first != want:
            problems.append(f"first answer {json.dumps(first)}")
        server.shutdown()
        server.server_close()
        kept = news(args.build, env, "get")
        if kept != want:
            problems.append(f"a second get within 6 hours read again: {json.dumps(kept)}")
        again = news(args.build, env, "refresh")
        error = again.get("error", "")
        if not (error.startswith("Could not read the search status dashboard")
                and "the Search Central blog" in error and error.endswith(".")):
            problems.append(f"refresh with the feeds gone said: {error!r}")
        if {k: again.get(k) for k in want} != want:
            problems.append("refresh with the feeds gone lost the lists it had")
        # A feed that is not XML is named; the others are read.
        env2 = dict(env, ZELTO_DATA=os.path.join(folder, "data2"),
                    ZELTO_NEWS_DOCS_URL=f"{base}/broken.xml")
        server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base2 = f"http://127.0.0.1:{server.server_address[1]}"
        for key in ("ZELTO_NEWS_STATUS_URL", "ZELTO_NEWS_BLOG_URL", "ZELTO_NEWS_DOCS_URL"):
            env2[key] = env2[key].replace(base, base2)
        os.makedirs(env2["ZELTO_DATA"])
        partial = news(args.build, env2, "get")
        server.shutdown()
        if partial.get("docs") != [] or "the documentation updates" not in partial.get("error", ""):
            problems.append(f"a broken feed: {json.dumps(partial)}")
        if len(partial.get("updates", [])) != 2:
            problems.append("a broken feed cost the other feeds their items")
        if problems:
            fail("\n".join(problems))
        print("news read, kept and reported as expected")


if __name__ == "__main__":
    main()
