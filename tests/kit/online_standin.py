#!/usr/bin/python3
"""A loopback stand-in for the Zelto Online account service, for the tests
of the online account module. Plain HTTP on 127.0.0.1.

    online_standin.py DIR

Prints the port on its first line and serves until killed. Reads
DIR/state.json afresh on every request (the test writes it) and appends
every request to DIR/requests.jsonl: method, path, query, whether it
carried the Bearer token, its JSON body (a password written as "***"), or
for an upload part its offset and length.

Every route but the link wants "Authorization: Bearer <token>" with the
token it gave (state "token", default "tok-1"), else 401.

  POST /api/sync/link           password "right" gives {token, email, name}
  POST /api/sync/unlink         {}
  GET  /api/sync/apikeys        the keys it holds (DIR/apikeys.json, first
                                filled from state "apikeys"), with "base" (its
                                own address + /api/v1) and "limits"
  POST /api/sync/apikeys        password "right" (else 403): a key {id, name,
                                scope, created, last_used, end} added; the list
                                and "made" {key, name, scope}
  POST /api/sync/apikeys/revoke {id}: that key gone (404 when it is not held);
                                the list
  GET  /api/sync/storage        state "storage"
  GET  /api/sync/keys           state "keys" (its google_client is logged);
                                without it, the services sent so far, each
                                {"end": the last four characters}
  POST /api/sync/keys/send      password "right" (else 403); state "send", or
                                else the values kept (DIR/carried.json) and
                                written
  POST /api/sync/keys/bring     password "right" (else 403); state "bring", or
                                else the values kept for the services asked
  GET  /api/sync/upload?run=R   {"offset": bytes held of R}
  POST /api/sync/upload?run=R&offset=O&size=S   one part: kept at O
                                (state "fail_part": the Nth part asked of
                                this server answers 503 once; state
                                "refuse_part": the Nth part is answered
                                200 {"ok": false} with "refuse_error"
                                when set, every time it is asked;
                                "discard_parts": parts are dropped, for
                                benchmarks; "part_delay": seconds each part
                                waits before it is kept)
  POST /api/sync/upload?run=R&done=1&size=N&sha=H  checks N and H against
                                what it holds
  GET  /api/sync/crawl?run=R    DIR/crawls/R.tar with X-Zelto-Bytes and
                                X-Zelto-Sha256 (state "crawl_headers":
                                false sends neither; "lie_sha" a wrong one)
  GET  /api/sync/crawls         state "crawls", then the crawls uploaded whole
                                (an upload that adds up is kept as
                                DIR/crawls/R.tar and listed)
  GET  /api/sync/meta?part=P    {data, version, changed} of the copy it holds
                                (DIR/meta.json, first filled from state
                                "meta"; a part never received: {} and null)
  PUT  /api/sync/meta           {part, data, base}: kept when base is its
                                version (else 409), {"version"} answered
"""
import hashlib
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse

DIR = sys.argv[1]
LOCK = threading.Lock()
PARTS_SEEN = [0]
FAILED_ONCE = [False]


def state():
    try:
        with open(os.path.join(DIR, "state.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def log(entry):
    with LOCK, open(os.path.join(DIR, "requests.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def fingerprint(value):
    text = json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    return hashlib.sha256(text.encode()).hexdigest()


def read_json(name, fallback):
    try:
        with open(os.path.join(DIR, name), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return json.loads(json.dumps(fallback))


def write_json(name, value):
    with open(os.path.join(DIR, name), "w", encoding="utf-8") as f:
        json.dump(value, f)


def carried():
    return read_json("carried.json", {})


def upload_path(run):
    os.makedirs(os.path.join(DIR, "uploads"), exist_ok=True)
    return os.path.join(DIR, "uploads", run.replace("/", "_") + ".bin")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, value, headers=()):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def ok(self, data):
        self.answer(200, {"ok": True, "data": data})

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        q = {k: v[0] for k, v in query.items()}
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        st = state()
        token = st.get("token", "tok-1")
        auth = self.headers.get("Authorization", "")
        entry = {"method": method, "path": url.path, "query": q, "raw_query": url.query,
                 "bearer": auth == "Bearer " + token, "authorization": bool(auth),
                 "user_agent": self.headers.get("User-Agent", ""),
                 "content_type": self.headers.get("Content-Type", "")}
        body = None
        if self.headers.get("Content-Type") == "application/json" and raw:
            body = json.loads(raw.decode("utf-8"))
            shown = dict(body) if isinstance(body, dict) else body
            if isinstance(shown, dict) and "password" in shown:
                shown["password"] = "***" if shown["password"] else ""
            entry["body"] = shown
        elif raw:
            entry["part"] = {"offset": int(q.get("offset", -1)), "length": len(raw)}
        log(entry)
        if url.path == "/api/sync/link":
            if body.get("password") != "right":
                return self.answer(401, {"ok": False, "error": "That password is not right."})
            return self.ok({"token": token, "email": body.get("email"),
                            "name": st.get("name", "Ann")})
        if auth != "Bearer " + token:
            return self.answer(401, {"ok": False, "error": "no such key"})
        route = (method, url.path)
        if route == ("POST", "/api/sync/unlink"):
            return self.ok({})
        if url.path.startswith("/api/sync/apikeys"):
            return self.apikeys(method, url.path, body, st)
        if route == ("GET", "/api/sync/storage"):
            return self.ok(st.get("storage", {"used": 0}))
        if route == ("GET", "/api/sync/keys"):
            if "keys" in st:
                return self.ok(st["keys"])
            held = carried()
            return self.ok({"keys": {k: {"end": str(v)[-4:]} for k, v in held.items()}})
        if route in (("POST", "/api/sync/keys/send"), ("POST", "/api/sync/keys/bring")):
            if body.get("password") != "right":
                return self.answer(403, {"ok": False, "error": "That password is not right."})
            return self.carry(url.path.endswith("/send"), body, st)
        if url.path == "/api/sync/upload":
            return self.upload(method, q, raw, st)
        if route == ("GET", "/api/sync/crawl"):
            return self.crawl(q["run"], st)
        if url.path == "/api/sync/meta":
            return self.meta(method, q, body, st)
        if route == ("GET", "/api/sync/crawls"):
            listed = st.get("crawls", [])
            names = {c.get("run") for c in listed}
            more = [c for r, c in sorted(read_json("stored.json", {}).items()) if r not in names]
            return self.ok(listed + more)
        return self.answer(404, {"ok": False, "error": "no such route"})

    def apikeys(self, method, path, body, st):
        with LOCK:
            held = read_json("apikeys.json", st.get("apikeys", {"keys": []}))
            held["base"] = "http://%s/api/v1" % self.headers.get("Host", "127.0.0.1")
            held.setdefault("limits", {"requests_per_minute": 60, "crawl_max_urls": 10000,
                                       "crawl_urls_per_second": 10})
            if method == "GET":
                return self.ok(held)
            if path == "/api/sync/apikeys":
                if body.get("password") != "right":
                    return self.answer(403, {"ok": False, "error": "That password is not right."})
                key = {"id": "k" + os.urandom(6).hex(), "name": body.get("name"),
                       "scope": body.get("scope"), "created": time.time(), "last_used": None,
                       "end": None}
                held["keys"].append(key)
                write_json("apikeys.json", held)
                made = {"key": "zk-secret", "name": key["name"], "scope": key["scope"]}
                return self.ok(dict(held, made=made))
            kept = [k for k in held["keys"] if k.get("id") != body.get("id")]
            if len(kept) == len(held["keys"]):
                return self.answer(404, {"ok": False,
                                         "error": "This key is not in your account any more."})
            held["keys"] = kept
            write_json("apikeys.json", held)
            return self.ok(held)

    def carry(self, send, body, st):
        if send and "send" in st:
            return self.ok(st["send"])
        if not send and "bring" in st:
            return self.ok(st["bring"])
        with LOCK:
            held = carried()
            if send:
                values = body.get("values") or {}
                written = [k for k in values if k not in held or k in (body.get("replace") or [])]
                kept = [k for k in values if k not in written]
                held.update({k: values[k] for k in written})
                write_json("carried.json", held)
                return self.ok({"written": written, "kept": kept})
            asked = body.get("services") or []
            return self.ok({"values": {k: held[k] for k in asked if k in held},
                            "missing": [k for k in asked if k not in held]})

    def upload(self, method, q, raw, st):
        path = upload_path(q["run"])
        held = os.path.getsize(path) if os.path.exists(path) else 0
        if method == "GET":
            return self.ok({"offset": held})
        if st.get("discard_parts"):
            # Benchmarks: parts are taken and dropped, the closing request trusted.
            return self.answer(200, {"ok": True, "data": {"stored": False}} if q.get("done") else {"ok": True})
        if q.get("done") == "1":
            with open(path, "rb") as f:
                data = f.read()
            if int(q["size"]) != len(data) or q["sha"] != hashlib.sha256(data).hexdigest():
                return self.answer(409, {"ok": False, "error": "The upload does not add up."})
            # Kept as the account's crawl: listed, and handed out to a download.
            os.makedirs(os.path.join(DIR, "crawls"), exist_ok=True)
            with open(os.path.join(DIR, "crawls", q["run"] + ".tar"), "wb") as f:
                f.write(data)
            with LOCK:
                stored = read_json("stored.json", {})
                stored[q["run"]] = {"run": q["run"], "bytes": len(data), "state": "done"}
                write_json("stored.json", stored)
            return self.ok({"stored": True, "sha": q["sha"]})
        PARTS_SEEN[0] += 1
        if st.get("fail_part") == PARTS_SEEN[0] and not FAILED_ONCE[0]:
            FAILED_ONCE[0] = True
            return self.answer(503, {"ok": False, "error": "Zelto Online is busy: try again."})
        if st.get("refuse_part") == PARTS_SEEN[0]:
            refusal = {"ok": False}
            if st.get("refuse_error"):
                refusal["error"] = st["refuse_error"]
            return self.answer(200, refusal)
        time.sleep(float(st.get("part_delay", 0)))
        offset = int(q["offset"])
        if offset > held:
            return self.answer(409, {"ok": False, "error": "A part is missing."})
        with open(path, "r+b" if os.path.exists(path) else "wb") as f:
            f.truncate(offset)
            f.seek(offset)
            f.write(raw)
        return self.answer(200, {"ok": True})

    def meta(self, method, q, body, st):
        path = os.path.join(DIR, "meta.json")
        with LOCK:
            try:
                with open(path, encoding="utf-8") as f:
                    held = json.load(f)
            except (OSError, ValueError):
                held = st.get("meta", {})
            if method == "GET":
                copy = held.get(q["part"], {"data": {}, "version": None})
                return self.ok(copy)
            part = body["part"]
            current = held.get(part, {}).get("version")
            if body.get("base") != current:
                return self.answer(409, {"ok": False, "error": "The settings changed in Zelto Online meanwhile: sync again."})
            version = fingerprint(body["data"])
            held[part] = {"data": body["data"], "version": version, "changed": 1766000000}
            with open(path, "w", encoding="utf-8") as f:
                json.dump(held, f)
            return self.ok({"version": version})

    def crawl(self, run, st):
        path = os.path.join(DIR, "crawls", run + ".tar")
        if not os.path.exists(path):
            return self.answer(404, {"ok": False, "error": "There is no such crawl."})
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/x-tar")
        self.send_header("Content-Length", str(len(data)))
        if st.get("crawl_headers", True):
            self.send_header("X-Zelto-Bytes", str(len(data)))
            sha = hashlib.sha256(data).hexdigest()
            self.send_header("X-Zelto-Sha256", "0" * 64 if st.get("lie_sha") else sha)
        self.end_headers()
        for i in range(0, len(data), 65536):
            self.wfile.write(data[i:i + 65536])

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
