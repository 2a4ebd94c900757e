#!/usr/bin/python3
"""A loopback stand-in for the share service and for the share route of the
Zelto Online account server, for the tests of the share links. Plain HTTP on
127.0.0.1.

    share_standin.py DIR UI

Prints the port on its first line and serves until killed. Reads
DIR/state.json afresh on every request and appends every request to
DIR/requests.jsonl: method, path, whether it carried the right Bearer token,
whether it carried any Authorization, its User-Agent and Content-Type and
the length of its body.

  PUT    /blob/<id>              Bearer <state "token", default "mt-1">: kept in
                                 DIR/blobs/<id> (state "discard": read and
                                 dropped, for benchmarks); answers state
                                 "put_status" (default 200) with state
                                 "put_body" as its JSON body
  HEAD   /blob/<id>              state "head_statuses"[id], else state "head_status",
                                 else 200 when kept, 404
  GET    /blob/<id>              the kept bytes, or 404
  DELETE /blob/<id>              200 when it was kept, 404 when not; ids in
                                 state "delete_fail" answer 503
  PUT    /api/mirror/blob/<id>   Bearer <state "account_token", default
                                 "tok-1">, else 401; state "account_status"
                                 answers instead when set; kept as above
  DELETE /api/mirror/blob/<id>   as DELETE /blob/<id>
  GET    /v/<id>                 UI/viewer.html; /viewer/<name>.js and
                                 /viewer/viewer.css its scripts and style sheet
                                 from UI/viewer/
  GET    /i18n.js, /lang/...     from UI; /skins.css is UI/settings/skins.css,
                                 /views.css UI/kit/kit.css, /views.js
                                 UI/crawl/views.js, /kit/<name>.js UI/kit/<name>.js
  GET    any path listed in state "missing": 404
  GET    any path named in state "pages": that text as HTML (a page that
                                 embeds the viewer, for the tests of its frame)
"""
import http.server
import json
import os
import re
import sys
import threading

DIR = sys.argv[1]
UI = sys.argv[2]
LOCK = threading.Lock()
BLOBS = os.path.join(DIR, "blobs")
ASSETS = {"/skins.css": "text/css", "/views.css": "text/css",
          "/i18n.js": "text/javascript", "/views.js": "text/javascript"}


def state():
    try:
        with open(os.path.join(DIR, "state.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def log(entry):
    with LOCK, open(os.path.join(DIR, "requests.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def blob_path(bid):
    safe = "".join(c for c in bid if c.isalnum())
    return os.path.join(BLOBS, safe) if safe else None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, status, body, kind="application/json", head=False):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def answer(self, status, value=None):
        self.send_bytes(status, json.dumps(value if value is not None else {}).encode())

    def take_body(self, keep_at):
        """Reads the body in slices, into keep_at (or nowhere); its length."""
        length = int(self.headers.get("Content-Length") or 0)
        left = length
        out = open(keep_at + ".part", "wb") if keep_at else None
        while left > 0:
            piece = self.rfile.read(min(left, 1 << 20))
            if not piece:
                break
            left -= len(piece)
            if out:
                out.write(piece)
        if out:
            out.close()
            os.replace(keep_at + ".part", keep_at)
        return length

    def entry(self, method, length=0):
        st = state()
        auth = self.headers.get("Authorization", "")
        return {"method": method, "path": self.path, "authorization": bool(auth),
                "bearer": auth == "Bearer " + st.get("token", "mt-1"),
                "account_bearer": auth == "Bearer " + st.get("account_token", "tok-1"),
                "user_agent": self.headers.get("User-Agent", ""),
                "content_type": self.headers.get("Content-Type", ""), "length": length}

    def store(self, bid, account):
        st = state()
        auth = self.headers.get("Authorization", "")
        want = st.get("account_token", "tok-1") if account else st.get("token", "mt-1")
        os.makedirs(BLOBS, exist_ok=True)
        if auth != "Bearer " + want:
            length = self.take_body(None)
            e = self.entry("PUT", length)
            log(e)
            return self.answer(401, {"error": st.get("refusal", "")})
        status = st.get("account_status") if account else None
        status = status or st.get("put_status", 200)
        keep = blob_path(bid) if status == 200 and not st.get("discard") else None
        length = self.take_body(keep)
        log(self.entry("PUT", length))
        self.answer(status, st.get("put_body", {}))

    def drop(self, bid):
        log(self.entry("DELETE"))
        if bid in state().get("delete_fail", []):
            return self.answer(503, {})
        p = blob_path(bid)
        if p and os.path.exists(p):
            os.remove(p)
            return self.answer(200, {})
        return self.answer(404, {})

    def do_PUT(self):
        if self.path.startswith("/blob/"):
            return self.store(self.path[len("/blob/"):], False)
        if self.path.startswith("/api/mirror/blob/"):
            return self.store(self.path[len("/api/mirror/blob/"):], True)
        self.take_body(None)
        self.answer(404, {})

    def do_DELETE(self):
        if self.path.startswith("/blob/"):
            return self.drop(self.path[len("/blob/"):])
        if self.path.startswith("/api/mirror/blob/"):
            st = state()
            if st.get("account_status"):
                log(self.entry("DELETE"))
                return self.answer(st["account_status"], {})
            return self.drop(self.path[len("/api/mirror/blob/"):])
        self.answer(404, {})

    def do_HEAD(self):
        log(self.entry("HEAD"))
        if self.path.startswith("/blob/"):
            st = state()
            bid = self.path[len("/blob/"):]
            p = blob_path(bid)
            status = st.get("head_statuses", {}).get(bid) or st.get("head_status") or (200 if p and (os.path.exists(p) or st.get("discard")) else 404)
            return self.send_bytes(status, b"", "application/octet-stream", head=True)
        self.send_bytes(404, b"", head=True)

    def do_GET(self):
        log(self.entry("GET"))
        path = self.path.split("?", 1)[0]
        if path.startswith("/blob/"):
            p = blob_path(path[len("/blob/"):])
            if not p or not os.path.exists(p):
                return self.answer(404, {})
            with open(p, "rb") as f:
                return self.send_bytes(200, f.read(), "application/octet-stream")
        if path.startswith("/v/"):
            with open(os.path.join(UI, "viewer.html"), "rb") as f:
                return self.send_bytes(200, f.read(), "text/html; charset=utf-8")
        name = None
        if path == "/i18n.js":
            name = "i18n/i18n.js"
        elif path == "/skins.css":
            name = "settings/skins.css"
        elif path == "/views.css":
            name = "kit/kit.css"
        elif path == "/views.js":
            name = "crawl/views.js"
        elif re.fullmatch(r"/kit/[a-z]+\.js", path):
            name = path[1:]
        elif re.fullmatch(r"/viewer/[a-z]+\.js", path):
            name = path[1:]
        elif path == "/viewer/viewer.css":
            name = path[1:]
        elif path in ASSETS:
            name = path[1:]
        elif path.startswith("/lang/") and ".." not in path:
            name = "i18n" + path
        if path in state().get("missing", []):
            return self.answer(404, {})
        page = state().get("pages", {}).get(path)
        if page is not None:
            return self.send_bytes(200, page.encode(), "text/html; charset=utf-8")
        if name and os.path.isfile(os.path.join(UI, name)):
            kind = ASSETS.get(path, "text/javascript" if name.endswith(".js") else
                              "text/css" if name.endswith(".css") else "application/json")
            with open(os.path.join(UI, name), "rb") as f:
                return self.send_bytes(200, f.read(), kind)
        self.answer(404, {})


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
