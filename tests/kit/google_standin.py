#!/usr/bin/python3
"""A loopback stand-in for Google's OAuth endpoints (consent, token,
userinfo, revoke), Drive v3 and Sheets v4, over TLS with a test CA, for the
Drive send's and the Google sign-in's tests.

    google_standin.py DIR [--faults FAULTS.json] [--refresh-token T]
                          [--consent grant|deny] [--email E]

Writes DIR/ca.pem (the test CA to trust), prints the port on its first line
and serves on 127.0.0.1 until killed. Every request is appended to
DIR/requests.jsonl: method, path, query, content type, authorization, the
JSON body or the upload's metadata, tab titles and size.

Speaks what the sign-in and the send use:
  GET  /o/oauth2/v2/auth?...                   the consent page: redirects to
                                               redirect_uri with a code (or
                                               error=access_denied) and state
  POST /token                                  authorization-code grant (the
                                               PKCE verifier checked against
                                               the challenge, S256) -> refresh
                                               and access token; refresh grant
                                               -> access_token
  GET  /v1/userinfo                            {"email"} for a token it gave
  POST /revoke                                 {}
  POST /webmasters/v3/sites/SITE/searchAnalytics/query
                                               made-up rows of the report, paged
                                               by startRow and rowLimit
  POST /v1/urlInspection/index:inspect         an inspection result of the page
  POST /v1/documents:analyzeEntities           35 made-up entities, for the API
                                               key of --api-key in X-Goog-Api-Key
  POST /v1beta/properties/PROP:runReport       made-up rows of the report, paged
                                               by offset and limit, with rowCount
  GET  /drive/v3/files?q=...                   files and folders the query
                                               names: clauses joined by "and" of
                                               name='N', name contains 'N',
                                               mimeType='M', trashed=false|true
                                               and 'ID' in parents (texts with
                                               \' and \\ escapes); the fields of
                                               files(...) only
  POST /drive/v3/files?fields=id               a folder (in "root" unless the
                                               body names its parents)
  POST /upload/drive/v3/files?uploadType=multipart
                                               the workbook, converted: its tab
                                               titles read from the xlsx file
  POST /upload/drive/v3/files?uploadType=resumable
                                               starts a resumable upload (the
                                               metadata, X-Upload-Content-Type
                                               and -Length checked): Location
                                               names the session
  PUT  /upload/drive/v3/files?upload_id=...    the session's bytes, whose length
                                               must be the one declared: the
                                               workbook, converted
  GET  /v4/spreadsheets/ID?fields=...          the tabs' ids and titles
  POST /v4/spreadsheets/ID/values:batchUpdate  cells written (kept in the log)
  and Drive items with parents and resumable uploads (google_drive_files.py)

--gsc GSC.json sets the Search Console reports: {"rows": {REPORT: N},
"fail": {REPORT: STATUS}, "delay": SECONDS}, REPORT being the dimensions
joined by "," and, for a search type, "/" and the type ("page",
"query,page", "page/discover"); a report not listed has 3 rows. Its
"inspect_fail" maps a page address to the status its inspection answers,
"inspect_garbage" lists pages whose inspection answers no JSON,
"inspect_status" maps a page address to the members its index status
answers in place of a page indexed as submitted ({"verdict": "FAIL",
"coverageState": ..., "googleCanonical": ...}); "page_base"
puts the made-up pages under another origin; "answers" gives a report's
rows as they stand ({REPORT: [{"keys", "clicks", "impressions",
"position"}]}), and then every report it does not list has none.

--ga4 GA4.json sets the Analytics reports the same way (a "delay" too), REPORT being the
dimensions joined by "," and, for a filter, "/" and its field name
("landingPage/sessionDefaultChannelGroup", "pagePath"); "lossy" lists the
reports whose answers say rows were grouped as (other); "answers" gives a
report's rows as they stand ({REPORT: [{"dims": [...], "metrics": {NAME:
N}}]}, a metric not named 0), and then every report it does not list has
none.

--files FILES.json serves plain files before any other route, for a site's
own files over TLS (an IndexNow key file): {PATH: {"status", "body",
"location"}}, every member optional (200, empty, none); "{port}" in a
location is the stand-in's own port.

FAULTS.json scripts error answers: a list of {"method", "path" (a prefix),
"nth" (which matching request, from 1; "every": true for all of them),
"status", "body"}; a "reason"
puts Google's error answer with that reason in place of the body; a
"shape" of "cut" sends half of a report page and closes the connection
before the length it declared, and "bomb" a gzip body that inflates to
80 MB.

--drive DRIVE.json puts files on the Drive before the first request: a list
of {"id", "name", "mimeType", "parents" (default ["root"]), "trashed"}.

Every logged request carries "at", its time in seconds, and the upload
headers X-Upload-Content-Type, X-Upload-Content-Length and Content-Length
when it has them.
"""

import base64
import datetime
import hashlib
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse
import uuid
import zipfile
import io
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import google_drive_files  # noqa: E402  (Drive items and resumable uploads)

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def make_certs(folder):
    now = datetime.datetime.now(datetime.timezone.utc)
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Zelto test CA")])
    ca = (x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name)
          .public_key(ca_key.public_key()).serial_number(x509.random_serial_number())
          .not_valid_before(now - datetime.timedelta(days=1))
          .not_valid_after(now + datetime.timedelta(days=2))
          .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
          .sign(ca_key, hashes.SHA256()))
    key = ec.generate_private_key(ec.SECP256R1())
    import ipaddress
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
            .issuer_name(ca_name).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName(
                [x509.IPAddress(ipaddress.ip_address("127.0.0.1")), x509.DNSName("localhost")]),
                critical=False)
            .sign(ca_key, hashes.SHA256()))
    with open(os.path.join(folder, "ca.pem"), "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.PEM))
    pem = os.path.join(folder, "server.pem")
    with open(pem, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return pem


def part_type(head):
    """The content type of a multipart part, from its header lines."""
    for line in head.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-type":
            return value.strip().lower()
    return b""


def tab_titles(xlsx):
    z = zipfile.ZipFile(io.BytesIO(xlsx))
    book = z.read("xl/workbook.xml").decode("utf-8")
    import html
    return [html.unescape(t) for t in re.findall(r'<sheet name="([^"]*)"', book)]


def query_clauses(query):
    """A Drive query split at each " and " outside single quotes."""
    out, cur, i, quoted = [], "", 0, False
    while i < len(query):
        c = query[i]
        if quoted and c == "\\" and i + 1 < len(query):
            cur += query[i:i + 2]
            i += 2
            continue
        if c == "'":
            quoted = not quoted
        if not quoted and query.startswith(" and ", i):
            out.append(cur)
            cur, i = "", i + 5
            continue
        cur += c
        i += 1
    out.append(cur)
    return out


def query_text(quoted):
    """The text of a quoted query value: \\' and \\\\ undone."""
    assert len(quoted) >= 2 and quoted[0] == "'" and quoted[-1] == "'", quoted
    return re.sub(r"\\(.)", r"\1", quoted[1:-1])


def drive_clause(clause):
    """A test of a file record for one clause of a Drive query."""
    clause = clause.strip()
    m = re.match(r"^name\s*=\s*('.*')$", clause)
    if m:
        return lambda f, v=query_text(m.group(1)): f.get("name") == v
    m = re.match(r"^name contains ('.*')$", clause)
    if m:
        return lambda f, v=query_text(m.group(1)): v in (f.get("name") or "")
    m = re.match(r"^mimeType\s*=\s*('.*')$", clause)
    if m:
        return lambda f, v=query_text(m.group(1)): f.get("mimeType", v) == v
    m = re.match(r"^trashed\s*=\s*(true|false)$", clause)
    if m:
        return lambda f, v=(m.group(1) == "true"): bool(f.get("trashed")) == v
    m = re.match(r"^('.*') in parents$", clause)
    if m:
        return lambda f, v=query_text(m.group(1)): v in f.get("parents", ["root"])
    raise ValueError("a query clause the stand-in does not know: " + clause)


class State:
    def __init__(self, folder, faults, refresh, consent="grant", email="user@example.com",
                 gsc=None, ga4=None, api_key="api-key-1", files=None):
        self.files = files or {}
        self.api_key = api_key
        self.gsc = gsc or {}
        self.ga4 = ga4 or {}
        self.consent = consent
        self.email = email
        self.codes = {}  # code -> (challenge, redirect_uri)
        self.folder = folder
        self.faults = faults
        self.refresh = refresh
        self.lock = threading.Lock()
        self.seen = {}
        self.folders = []  # {"id", "name", "trashed", "mimeType", "parents"}
        self.sheets = {}   # id -> [(sheetId, title)]
        self.uploads = {}  # resumable session id -> (metadata, declared length)
        self.tokens = set()

    def log(self, entry):
        with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def fault(self, method, path):
        for i, fl in enumerate(self.faults):
            if fl["method"] != method or not path.startswith(fl["path"]):
                continue
            self.seen[i] = self.seen.get(i, 0) + 1
            if fl.get("every") or self.seen[i] == fl.get("nth", 1):
                return fl
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, location=None, shape=None):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        length = len(data)
        if shape == "bomb":
            data = gzip_bomb(BOMB_BYTES)
            length = len(data)
        elif shape == "cut":
            length = len(data) + 4096
            data = data[: len(data) // 2]
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Type", "application/json; charset=UTF-8")
        if shape == "bomb":
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        if shape == "cut":
            self.wfile.flush()
            self.connection.shutdown(2)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PATCH(self):
        self.handle_any("PATCH")

    def do_PUT(self):
        self.handle_any("PUT")

    def read_body(self):
        """The request body, sent whole or in chunks (Google's Node clients
        stream uploads chunked)."""
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";", 1)[0], 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self, method):
        st = self.server.state
        url = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        entry = {"method": method, "path": url.path, "query": url.query,
                 "content_type": self.headers.get("Content-Type"),
                 "authorization": self.headers.get("Authorization"), "size": len(body),
                 "at": time.time()}
        for h, k in (("X-Upload-Content-Type", "x_upload_type"),
                     ("X-Upload-Content-Length", "x_upload_length"),
                     ("Content-Length", "content_length")):
            if self.headers.get(h) is not None:
                entry[k] = self.headers.get(h)
        with st.lock:
            try:
                status, out = self.route(st, method, url, body, entry)
            except Exception as e:  # a malformed request the send should not make
                status, out = 400, {"error": {"code": 400, "message": "stand-in: %s" % e}}
            fl = st.fault(method, url.path)
            shape = None
            if fl:
                status, out = fl["status"], fl.get("body", {"error": {"code": fl["status"]}})
                shape = fl.get("shape")
                if shape:
                    out = {"rows": [{"keys": ["x"], "clicks": 1}] * 50,
                           "responseAggregationType": "byPage"}
                if "reason" in fl:
                    out = google_drive_files.reason_body(fl)
                if isinstance(out, str):
                    out = out.encode()
            entry["status"] = status
            location = None
            if isinstance(out, dict) and "__location" in out:
                location = out.pop("__location")
            if isinstance(out, dict) and out.pop("__empty", False):
                out = b""
            if isinstance(out, dict) and "rows" not in out:
                entry["answer"] = out
            st.log(entry)
        self.answer(status, out, location, shape)

    def route(self, st, method, url, body, entry):
        q = urllib.parse.parse_qs(url.query)
        if url.path in st.files and method == "GET":
            f = st.files[url.path]
            out = f.get("body", "").encode()
            if "location" in f:
                where = f["location"].replace("{port}", str(self.server.server_address[1]))
                return f.get("status", 302), {"__location": where}
            return f.get("status", 200), out
        if url.path == "/o/oauth2/v2/auth" and method == "GET":
            entry["params"] = [k for k, _ in urllib.parse.parse_qsl(url.query)]
            entry["consent"] = {k: v[0] for k, v in q.items()}
            redirect, state = q["redirect_uri"][0], q.get("state", [""])[0]
            if st.consent == "deny":
                return 302, {"__location": redirect + "/?" + urllib.parse.urlencode(
                    {"error": "access_denied", "state": state})}
            code = "code-" + uuid.uuid4().hex[:8]
            st.codes[code] = (q["code_challenge"][0], redirect)
            return 302, {"__location": redirect + "/?" + urllib.parse.urlencode(
                {"code": code, "state": state, "scope": q["scope"][0]})}
        if url.path == "/token" and method == "POST" and \
                urllib.parse.parse_qs(body.decode()).get("grant_type") == ["authorization_code"]:
            form = {k: v[0] for k, v in urllib.parse.parse_qs(
                body.decode(), keep_blank_values=True).items()}
            entry["form"] = {k: v for k, v in form.items() if k != "client_secret"}
            entry["form"]["client_secret_given"] = "client_secret" in form
            challenge, redirect = st.codes.pop(form.get("code"), (None, None))
            made = base64.urlsafe_b64encode(hashlib.sha256(
                form.get("code_verifier", "").encode()).digest()).rstrip(b"=").decode()
            if challenge is None or made != challenge or form.get("redirect_uri") != redirect:
                return 400, {"error": "invalid_grant"}
            tok = "tok-" + uuid.uuid4().hex[:8]
            st.tokens.add(tok)
            return 200, {"access_token": tok, "refresh_token": st.refresh, "expires_in": 3599,
                         "token_type": "Bearer"}
        if url.path == "/revoke" and method == "POST":
            entry["form"] = {k: v[0] for k, v in urllib.parse.parse_qs(body.decode()).items()}
            return 200, {}
        if url.path == "/token" and method == "POST":
            form = urllib.parse.parse_qs(body.decode())
            entry["form"] = {k: v[0] for k, v in form.items() if k != "client_secret"}
            if form.get("grant_type") != ["refresh_token"] or \
                    form.get("refresh_token") != [st.refresh]:
                # Google's answer to a refresh token that was revoked or expired.
                return 400, {"error": "invalid_grant",
                             "error_description": "Token has been expired or revoked."}
            tok = "tok-" + uuid.uuid4().hex[:8]
            st.tokens.add(tok)
            return 200, {"access_token": tok, "expires_in": 3599, "token_type": "Bearer"}
        # API-key requests carry no bearer token.
        if url.path == "/v1/documents:analyzeEntities" and method == "POST":
            req = json.loads(body)
            entry["json"] = {"document": {"type": req["document"]["type"],
                                          "length": len(req["document"]["content"])},
                             "encodingType": req["encodingType"]}
            entry["api_key"] = self.headers.get("X-Goog-Api-Key")
            if entry["api_key"] != st.api_key or "key=" in url.query:
                return 400, {"error": {"code": 400, "message": "API key not valid.",
                                       "status": "INVALID_ARGUMENT"}}
            ents = []
            for i in range(35):
                e = {"name": "w%d" % i, "type": "OTHER", "metadata": {},
                     "mentions": [{"text": {"content": "w"}}] * (i % 4)}
                if i % 5:
                    e["salience"] = (i % 5) / 10.0
                if i == 4:
                    e["metadata"] = {"mid": "/m/04", "wikipedia_url": "https://en.wikipedia.org/wiki/W4"}
                ents.append(e)
            return 200, {"entities": ents, "language": "en"}
        auth = self.headers.get("Authorization") or ""
        if not auth.startswith("Bearer ") or (st.tokens and auth[7:] not in st.tokens
                                               and auth[7:] != "x"):
            return 401, {"error": {"code": 401, "message": "Request had invalid credentials.",
                                   "status": "UNAUTHENTICATED"}}
        got = google_drive_files.route(self, st, method, url, q, body, entry)
        if got is not None:
            return got
        m = re.match(r"/webmasters/v3/sites/([^/]+)/searchAnalytics/query$", url.path)
        if m and method == "POST":
            return self.search_analytics(st, urllib.parse.unquote(m.group(1)), json.loads(body),
                                         entry)
        if url.path == "/v1/urlInspection/index:inspect" and method == "POST":
            req = json.loads(body)
            entry["json"] = req
            page = req["inspectionUrl"]
            if page in st.gsc.get("inspect_garbage", []):
                return 200, b"<html>not json</html>"
            status = st.gsc.get("inspect_fail", {}).get(page)
            if status:
                return status, {"error": {"code": status, "message": "not in property"}}
            index_status = {"verdict": "PASS", "coverageState": "Submitted and indexed",
                            "googleCanonical": page, "userCanonical": page}
            index_status.update(st.gsc.get("inspect_status", {}).get(page, {}))
            return 200, {"inspectionResult": {"indexStatusResult": index_status}}
        m = re.match(r"/v1beta/properties/([^/]+):runReport$", url.path)
        if m and method == "POST":
            return self.run_report(st, urllib.parse.unquote(m.group(1)), json.loads(body), entry)
        if url.path == "/v1/userinfo" and method == "GET":
            return 200, ({"email": st.email} if st.email else {"sub": "1"})
        if url.path == "/drive/v3/files" and method == "GET":
            query = q["q"][0]
            entry["q"] = query
            wanted = re.match(r"files\(([^)]*)\)$", q.get("fields", ["files(id)"])[0])
            keys = wanted.group(1).split(",") if wanted else ["id"]
            tests = [drive_clause(c) for c in query_clauses(query)]
            files = [{k: f.get(k) for k in keys} for f in st.folders
                     if all(t(f) for t in tests)]
            return 200, {"files": files}
        if url.path == "/drive/v3/files" and method == "POST":
            meta = json.loads(body)
            entry["json"] = meta
            f = {"id": "folder-" + uuid.uuid4().hex[:6], "name": meta["name"], "trashed": False,
                 "mimeType": meta.get("mimeType"), "parents": meta.get("parents", ["root"])}
            st.folders.append(f)
            return 200, {"id": f["id"]}
        if url.path == "/upload/drive/v3/files" and method == "POST" and \
                q.get("uploadType") == ["resumable"]:
            meta = json.loads(body)
            entry["json"] = meta
            declared = self.headers.get("X-Upload-Content-Length")
            if self.headers.get("X-Upload-Content-Type") is None or declared is None or \
                    not declared.isdigit():
                return 400, {"error": {"code": 400, "message": "stand-in: upload headers"}}
            session = uuid.uuid4().hex[:10]
            st.uploads[session] = (meta, int(declared), q.get("fields", [""])[0])
            host = self.headers.get("Host") or "127.0.0.1"
            return 200, {"__location": "https://%s/upload/drive/v3/files?uploadType=resumable"
                                       "&upload_id=%s" % (host, session), "__empty": True}
        if url.path == "/upload/drive/v3/files" and method == "PUT" and "upload_id" in q:
            if q["upload_id"][0] not in st.uploads:
                return 404, {"error": {"code": 404, "message": "No such upload session."}}
            meta, declared, _ = st.uploads.pop(q["upload_id"][0])
            if len(body) != declared:
                return 400, {"error": {"code": 400, "message":
                                       "stand-in: %d bytes, %d declared" % (len(body), declared)}}
            entry["json"] = meta
            entry["titles"] = tab_titles(body)
            sid = "sheet-" + uuid.uuid4().hex[:6]
            st.sheets[sid] = [(0 if i == 0 else 1000 + i, t)
                              for i, t in enumerate(entry["titles"])]
            st.folders.append({"id": sid, "name": meta.get("name"), "trashed": False,
                               "mimeType": meta.get("mimeType"),
                               "parents": meta.get("parents", ["root"])})
            return 200, {"id": sid, "webViewLink": "https://docs.stand-in/%s" % sid}
        if url.path == "/upload/drive/v3/files" and method == "POST":
            ctype = self.headers.get("Content-Type")
            boundary = ctype.split("boundary=", 1)[1]
            parts = body.split(b"--" + boundary.encode())
            assert parts[0] == b"" and parts[-1] == b"--", "framing"
            head, meta = parts[1].split(b"\r\n\r\n", 1)
            entry["meta_type"] = part_type(head).decode()
            assert entry["meta_type"].startswith("application/json"), "metadata part first"
            meta = json.loads(meta[:-2])
            head, xlsx = parts[2].split(b"\r\n\r\n", 1)
            xlsx = xlsx[:-2]
            entry["json"] = meta
            entry["titles"] = tab_titles(xlsx)
            entry["boundary"] = boundary
            sid = "sheet-" + uuid.uuid4().hex[:6]
            st.sheets[sid] = [(0 if i == 0 else 1000 + i, t)
                              for i, t in enumerate(entry["titles"])]
            return 200, {"id": sid, "webViewLink": "https://docs.stand-in/%s" % sid}
        m = re.match(r"/v4/spreadsheets/([^/]+)(/values:batchUpdate)?$", url.path)
        if m and m.group(1) in st.sheets:
            if method == "GET" and not m.group(2):
                return 200, {"sheets": [{"properties": {"sheetId": i, "title": t}}
                                        for i, t in st.sheets[m.group(1)]]}
            if method == "POST" and m.group(2):
                data = json.loads(body)
                entry["json"] = data
                return 200, {"totalUpdatedCells": len(data["data"])}
        return 404, {"error": {"code": 404, "message": "Requested entity was not found."}}


BOMB_BYTES = 80 << 20  # decoded: more than the 64 MB a client reads


def gzip_bomb(size):
    """A small gzip member that inflates to `size` zero bytes."""
    import zlib
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    chunk = bytes(1 << 20)
    out = [z.compress(chunk) for _ in range(size >> 20)]
    out.append(z.flush())
    return b"".join(out)


def refusal(status):
    """Google's error answer for a scripted refusal."""
    return status, {"error": {"code": status, "message": "stand-in refusal",
                              "status": "PERMISSION_DENIED"}}


GSC_VALUES = {
    "page": lambda i: "https://example.com/p%d" % i,  # under "page_base" when set
    "device": lambda i: ["DESKTOP", "MOBILE", "TABLET"][i % 3],
    "query": lambda i: "query %d" % i,
    "country": lambda i: "usa",
    "searchAppearance": lambda i: "VIDEO",
    "date": lambda i: "2026-01-%02d" % (i % 28 + 1),
}


def search_analytics(self, st, site, req, entry):
    entry["site"] = site
    entry["json"] = req
    report = ",".join(req["dimensions"]) + ("/" + req["type"] if "type" in req else "")
    entry["report"] = report
    if st.gsc.get("delay"):
        import time
        time.sleep(st.gsc["delay"])
    status = st.gsc.get("fail", {}).get(report)
    if status:
        return refusal(status)
    first, limit = req["startRow"], req["rowLimit"]
    if "answers" in st.gsc:
        given = st.gsc["answers"].get(report, [])
        rows = [dict({"ctr": 0.1}, **r) for r in given[first:first + limit]]
        return 200, ({"rows": rows, "responseAggregationType": "byPage"} if rows
                     else {"responseAggregationType": "byPage"})
    total = st.gsc.get("rows", {}).get(report, 3)
    base = st.gsc.get("page_base")
    value = lambda d, i: base + "/p%d" % i if base and d == "page" else GSC_VALUES[d](i)
    rows = [{"keys": [value(d, i) for d in req["dimensions"]], "clicks": i % 10,
             "impressions": i + 10, "ctr": 0.1, "position": 1.5}
            for i in range(first, min(total, first + limit))]
    return 200, ({"rows": rows, "responseAggregationType": "byPage"} if rows
                 else {"responseAggregationType": "byPage"})


Handler.search_analytics = search_analytics

GA4_VALUES = {
    "landingPage": lambda i: "/p%d?x=1" % i,
    "pagePath": lambda i: "/p%d" % i,
    "date": lambda i: "202601%02d" % (i % 28 + 1),
    "countryId": lambda i: "DE",
    "sessionDefaultChannelGroup": lambda i: ["Organic Search", "Direct", "Referral"][i % 3],
    "sessionSource": lambda i: ["google", "chatgpt.com", "bing"][i % 3],
    "sessionMedium": lambda i: ["organic", "referral", "organic"][i % 3],
    "country": lambda i: "Germany",
    "deviceCategory": lambda i: ["desktop", "mobile", "tablet"][i % 3],
    "browser": lambda i: "Chrome",
    "language": lambda i: "English",
}


def run_report(self, st, prop, req, entry):
    entry["property"] = prop
    entry["json"] = req
    dims = [d["name"] for d in req["dimensions"]]
    filt = req.get("dimensionFilter", {}).get("filter", {}).get("fieldName")
    report = ",".join(dims) + ("/" + filt if filt else "")
    entry["report"] = report
    if st.ga4.get("delay"):
        import time
        time.sleep(st.ga4["delay"])
    status = st.ga4.get("fail", {}).get(report)
    if status:
        return refusal(status)
    first, limit = req["offset"], req["limit"]
    metrics = [m["name"] for m in req["metrics"]]
    if "answers" in st.ga4:
        given = st.ga4["answers"].get(report, [])
        total = len(given)
        rows = [{"dimensionValues": [{"value": v} for v in r["dims"]],
                 "metricValues": [{"value": str(r.get("metrics", {}).get(m, 0))}
                                  for m in metrics]}
                for r in given[first:first + limit]]
    else:
        total = st.ga4.get("rows", {}).get(report, 3)
        rows = [{"dimensionValues": [{"value": GA4_VALUES[d](i)} for d in dims],
                 "metricValues": [{"value": str(i)} for _ in metrics]}
                for i in range(first, min(total, first + limit))]
    out = {"dimensionHeaders": [{"name": d} for d in dims],
           "metricHeaders": [{"name": m, "type": "TYPE_INTEGER"} for m in metrics],
           "rowCount": total, "kind": "analyticsData#runReport"}
    if rows:
        out["rows"] = rows
    if report in st.ga4.get("lossy", []):
        out["metadata"] = {"dataLossFromOtherRow": True, "currencyCode": "USD"}
    return 200, out


Handler.run_report = run_report


def main():
    folder = sys.argv[1]
    faults, refresh, consent, email, gsc, ga4 = [], "refresh-1", "grant", "user@example.com", {}, {}
    api_key, files, drive = "api-key-1", {}, []
    args = sys.argv[2:]
    while args:
        if args[0] == "--faults":
            faults = json.load(open(args[1]))
        elif args[0] == "--refresh-token":
            refresh = args[1]
        elif args[0] == "--consent":
            consent = args[1]
        elif args[0] == "--email":
            email = args[1]
        elif args[0] == "--gsc":
            gsc = json.load(open(args[1]))
        elif args[0] == "--api-key":
            api_key = args[1]
        elif args[0] == "--files":
            files = json.load(open(args[1]))
        elif args[0] == "--ga4":
            ga4 = json.load(open(args[1]))
        elif args[0] == "--drive":
            drive = json.load(open(args[1]))
        args = args[2:]
    pem = make_certs(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.state = State(folder, faults, refresh, consent, email, gsc, ga4, api_key,
                         files)
    for i, f in enumerate(drive):
        server.state.folders.append({"id": f.get("id", "file-%d" % i), "name": f["name"],
                                     "mimeType": f.get("mimeType"),
                                     "parents": f.get("parents", ["root"]),
                                     "trashed": f.get("trashed", False)})
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(pem)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
