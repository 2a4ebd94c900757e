#!/usr/bin/python3
"""A loopback stand-in for Jira Cloud's REST API version 2 (plain-text
fields), over TLS with a test CA of its own, holding one project in memory.

    jira_standin.py DIR [--config CONFIG.json]

Writes DIR/ca.pem (the test CA to trust), prints the port on its first line
and serves on 127.0.0.1 until killed. Every request is appended to
DIR/requests.jsonl (method, path, query, the JSON body or the raw body's
size and type, whether the Basic credentials were right); the issues are
written to DIR/state.json after every request.

CONFIG: {"email", "token" (the Basic credentials it takes), "project":
{"key", "name", "issueTypes": [{"id", "name", "subtask"}]},
"delay": seconds before every answer, "refuse_priority": true (a 400 naming the priority field when an issue
carries one), "issues": {KEY: {"labels": [...], "status": "To Do"|"In
Progress"|"Done"}}, "faults": [{"method", "path" (a prefix), "nth" (which
matching request, from 1), "status", "body"}]}.

Speaks:
  GET  /rest/api/2/myself                          {displayName}
  GET  /rest/api/2/project/KEY                     {key, name, issueTypes}
  POST /rest/api/2/search/jql                      {jql: project = "K" AND labels = "L"}
  POST /rest/api/2/issue                           {fields} -> {id, key}
  GET  /rest/api/2/issue/KEY?fields=status         its status with the category, 404
  PUT  /rest/api/2/issue/KEY                       {fields: summary, description}
  POST /rest/api/2/issue/KEY/attachments           multipart, X-Atlassian-Token: no-check
  GET  /rest/api/2/issue/KEY/transitions           to To Do, In Progress and Done
  POST /rest/api/2/issue/KEY/transitions           {transition: {id}}
  POST /rest/api/2/issue/KEY/comment               {body}
"""

import base64
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from google_standin import make_certs  # noqa: E402

STATUSES = {"To Do": "new", "In Progress": "indeterminate", "Done": "done"}
TRANSITIONS = [("11", "To Do"), ("21", "In Progress"), ("31", "Done")]
JQL = re.compile(r'project = "([^"]*)" AND labels = "([^"]*)"$')


class State:
    def __init__(self, folder, config):
        self.folder = folder
        self.email = config.get("email", "me@example.com")
        self.token = config.get("token", "jira-token-1")
        self.project = config.get("project", {
            "key": "SEO", "name": "Site fixes",
            "issueTypes": [{"id": "10001", "name": "Story", "subtask": False},
                           {"id": "10002", "name": "Task", "subtask": False},
                           {"id": "10003", "name": "Sub-task", "subtask": True}]})
        self.refuse_priority = config.get("refuse_priority", False)
        self.faults = config.get("faults", [])
        self.seen = [0] * len(self.faults)
        self.issues = {}
        self.next = 1
        for key, i in config.get("issues", {}).items():
            self.issues[key] = {"key": key, "fields": {"labels": i.get("labels", []),
                                                        "summary": i.get("summary", "")},
                                "status": i.get("status", "To Do"), "comments": [],
                                "attachments": []}
        self.delay = config.get("delay", 0)
        self.lock = threading.Lock()

    def fault(self, method, path):
        hit = None
        for i, fl in enumerate(self.faults):
            if fl["method"] == method and path.startswith(fl["path"]):
                self.seen[i] += 1
                if self.seen[i] == fl.get("nth", 1) and hit is None:
                    hit = fl
        return hit

    def write(self):
        with open(os.path.join(self.folder, "state.json.tmp"), "w") as f:
            json.dump(self.issues, f, indent=1)
        os.replace(os.path.join(self.folder, "state.json.tmp"),
                   os.path.join(self.folder, "state.json"))


def status_record(name):
    return {"name": name, "statusCategory": {"key": STATUSES[name]}}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.any("GET")

    def do_POST(self):
        self.any("POST")

    def do_PUT(self):
        self.any("PUT")

    def any(self, method):
        st = self.server.state
        if st.delay:
            time.sleep(st.delay)
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        entry = {"method": method, "path": url.path, "query": url.query,
                 "content_type": self.headers.get("Content-Type"),
                 "accept": self.headers.get("Accept"),
                 "atlassian_token": self.headers.get("X-Atlassian-Token"), "size": len(raw)}
        with st.lock:
            want = "Basic " + base64.b64encode(
                ("%s:%s" % (st.email, st.token)).encode()).decode()
            entry["auth_ok"] = self.headers.get("Authorization") == want
            if not entry["auth_ok"]:
                status, out = 401, {"errorMessages": [
                    "Client must be authenticated to access this resource."], "errors": {}}
            else:
                try:
                    status, out = self.route(st, method, url, raw, entry)
                except Exception as e:  # a request the client should not make
                    status, out = 400, {"errorMessages": ["stand-in: %r" % e], "errors": {}}
            fl = st.fault(method, url.path)
            if fl:
                status, out = fl["status"], fl.get("body", {"errorMessages": [
                    "stand-in refusal %d" % fl["status"]], "errors": {}})
            entry["status"] = status
            with open(os.path.join(st.folder, "requests.jsonl"), "a") as f:
                f.write(json.dumps(entry) + "\n")
            st.write()
        data = b"" if out is None else (out if isinstance(out, bytes) else json.dumps(out).encode())
        self.send_response(status)
        self.send_header("Content-Type", "application/json;charset=UTF-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def route(self, st, method, url, raw, entry):
        path = url.path
        body = json.loads(raw) if raw and "json" in (entry["content_type"] or "") else None
        entry["json"] = body
        if path == "/rest/api/2/myself" and method == "GET":
            return 200, {"displayName": "Stand-in User", "emailAddress": st.email}
        m = re.match(r"/rest/api/2/project/([^/]+)$", path)
        if m and method == "GET":
            if m.group(1) != st.project["key"]:
                return 404, {"errorMessages": ["No project could be found with key '%s'."
                                               % m.group(1)], "errors": {}}
            return 200, st.project
        if path == "/rest/api/2/search/jql" and method == "POST":
            q = JQL.match(body["jql"])
            if not q:
                return 400, {"errorMessages": ["Error in the JQL Query."], "errors": {}}
            hits = [i for i in st.issues.values() if q.group(2) in i["fields"]["labels"]]
            return 200, {"issues": [{"key": i["key"], "fields": {
                "status": status_record(i["status"])}} for i in hits[:body.get("maxResults", 50)]]}
        if path == "/rest/api/2/issue" and method == "POST":
            fields = body["fields"]
            if fields["project"]["key"] != st.project["key"]:
                return 400, {"errorMessages": [], "errors": {"project": "project is required"}}
            if st.refuse_priority and "priority" in fields:
                return 400, {"errorMessages": [], "errors": {
                    "priority": "Field 'priority' cannot be set. It is not on the appropriate "
                                "screen, or unknown."}}
            key = "%s-%d" % (st.project["key"], st.next)
            st.next += 1
            st.issues[key] = {"key": key, "fields": fields, "status": "To Do",
                              "comments": [], "attachments": []}
            return 201, {"id": str(10000 + st.next), "key": key}
        m = re.match(r"/rest/api/2/issue/([^/]+)(/attachments|/transitions|/comment)?$", path)
        if not m:
            return 404, {"errorMessages": ["No such resource."], "errors": {}}
        issue = st.issues.get(m.group(1))
        if issue is None:
            return 404, {"errorMessages": ["Issue does not exist or you do not have permission "
                                           "to see it."], "errors": {}}
        part = m.group(2)
        if part is None and method == "GET":
            return 200, {"key": issue["key"], "fields": {"status": status_record(issue["status"])}}
        if part is None and method == "PUT":
            issue["fields"].update(body["fields"])
            issue.setdefault("edits", 0)
            issue["edits"] += 1
            return 204, None
        if part == "/attachments" and method == "POST":
            if entry["atlassian_token"] != "no-check":
                return 403, {"errorMessages": ["XSRF check failed"], "errors": {}}
            issue["attachments"].append({"content_type": entry["content_type"],
                                         "raw": raw.decode("utf-8", "replace")})
            return 200, [{"id": "1", "filename": "urls.txt"}]
        if part == "/transitions" and method == "GET":
            return 200, {"transitions": [{"id": tid, "name": name, "to": status_record(name)}
                                         for tid, name in TRANSITIONS]}
        if part == "/transitions" and method == "POST":
            tid = body["transition"]["id"]
            issue["status"] = dict(TRANSITIONS)[tid]
            return 204, None
        if part == "/comment" and method == "POST":
            issue["comments"].append(body["body"])
            return 201, {"id": str(len(issue["comments"])), "body": body["body"]}
        return 405, {"errorMessages": ["Method not allowed."], "errors": {}}


def main():
    folder = sys.argv[1]
    config = {}
    if "--config" in sys.argv:
        config = json.load(open(sys.argv[sys.argv.index("--config") + 1]))
    pem = make_certs(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.state = State(folder, config)
    server.state.write()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(pem)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
