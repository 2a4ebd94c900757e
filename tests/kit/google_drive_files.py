"""Drive v3 files as the export delivery uses them, for google_standin.py:
items with parents, searches by name inside one parent, folders made with
their parents, and resumable uploads (POST or PATCH on the upload endpoint
opens one and answers a Location; a PUT there carries the bytes).

    GET   /drive/v3/files?q=name='N' and 'P' in parents and trashed=false
                         and mimeType='application/vnd.google-apps.folder'
                         (or mimeType!=) &fields=files(id,webViewLink)&spaces=drive
    POST  /drive/v3/files?fields=id                      {"name", "mimeType", "parents"}
    POST  /upload/drive/v3/files?uploadType=resumable&fields=...   {"name", "parents"}
    PATCH /upload/drive/v3/files/ID?uploadType=resumable&fields=... {}
    PUT   /upload/session/SID                            the file's bytes

route() answers (status, body) for these and None for anything else, so
the stand-in's own routes go on serving the workbook send. Items made here
are also listed among the stand-in's folders, and its folders count as
lying at the top of the Drive ("root").
"""

import json
import re
import urllib.parse
import uuid

FOLDER = "application/vnd.google-apps.folder"
QUERY = re.compile(r"name='((?:[^'\\]|\\.)*)' and '((?:[^'\\]|\\.)*)' in parents and "
                   r"trashed=false and mimeType(=|!=)'([^']*)'$")


def unquote(s):
    return re.sub(r"\\(.)", r"\1", s)


def items(st):
    if not hasattr(st, "items"):
        st.items = []
        st.sessions = {}
    # Folders the stand-in made by its own route lie at the top.
    known = {i["id"] for i in st.items}
    for f in st.folders:
        if f["id"] not in known:
            st.items.append({"id": f["id"], "name": f["name"], "parents": ["root"],
                             "mime": FOLDER, "trashed": f.get("trashed", False)})
    return st.items


def link(item):
    kind = "drive/folders" if item["mime"] == FOLDER else "file/d"
    return "https://drive.stand-in/%s/%s" % (kind, item["id"])


def route(handler, st, method, url, q, body, entry):
    path = url.path
    if path == "/drive/v3/files" and method == "GET":
        m = QUERY.match(q.get("q", [""])[0])
        if not m:
            return None
        entry["q"] = q["q"][0]
        entry["fields"] = q.get("fields", [""])[0]
        entry["spaces"] = q.get("spaces", [""])[0]
        name, parent, op, mime = unquote(m.group(1)), unquote(m.group(2)), m.group(3), m.group(4)
        found = [{"id": i["id"], "webViewLink": link(i)} for i in items(st)
                 if i["name"] == name and parent in i["parents"] and not i["trashed"]
                 and ((i["mime"] == mime) == (op == "="))]
        return 200, {"files": found}
    if path == "/drive/v3/files" and method == "POST":
        meta = json.loads(body)
        if "parents" not in meta:
            return None
        entry["json"] = meta
        item = {"id": "folder-" + uuid.uuid4().hex[:6], "name": meta["name"],
                "parents": meta["parents"], "mime": meta.get("mimeType", ""), "trashed": False}
        items(st).append(item)
        st.folders.append({"id": item["id"], "name": item["name"], "trashed": False})
        return 200, {"id": item["id"]}
    m = re.match(r"/upload/drive/v3/files(?:/([^/]+))?$", path)
    if m and q.get("uploadType") == ["resumable"] and method in ("POST", "PATCH"):
        meta = json.loads(body) if body.strip() else None
        # A new file converted to a Google Sheet is the stand-in's own session
        # upload, which spreadsheets.get serves afterwards.
        if method == "POST" and isinstance(meta, dict) and \
                meta.get("mimeType") == "application/vnd.google-apps.spreadsheet":
            return None
        entry["json"] = meta
        entry["upload_type"] = handler.headers.get("X-Upload-Content-Type")
        entry["upload_length"] = handler.headers.get("X-Upload-Content-Length")
        entry["fields"] = q.get("fields", [""])[0]
        if method == "PATCH":
            target = next((i for i in items(st) if i["id"] == m.group(1)), None)
            if target is None:
                return 404, {"error": {"code": 404, "message": "File not found: %s." % m.group(1)}}
        else:
            meta = entry["json"]
            target = {"id": "file-" + uuid.uuid4().hex[:6], "name": meta["name"],
                      "parents": meta["parents"], "mime": entry["upload_type"], "trashed": False,
                      "pending": True}
        sid = uuid.uuid4().hex[:10]
        st.sessions[sid] = target
        host = handler.headers.get("Host")
        return 200, {"__location": "https://%s/upload/session/%s" % (host, sid)}
    m = re.match(r"/upload/session/([^/]+)$", path)
    if m and method == "PUT":
        target = st.sessions.get(m.group(1))
        if target is None:
            return 404, {"error": {"code": 404, "message": "No such upload session."}}
        entry["content_type"] = handler.headers.get("Content-Type")
        entry["length"] = handler.headers.get("Content-Length")
        entry["body"] = body.decode("utf-8", "replace")
        target["content"] = entry["body"]
        target["mime"] = handler.headers.get("Content-Type")
        if target.pop("pending", False):
            items(st).append(target)
        entry["item"] = target["id"]
        return 200, {"id": target["id"], "name": target["name"], "webViewLink": link(target)}
    return None


def reason_body(fl):
    """Google's error answer for a scripted fault that names a reason."""
    return {"error": {"code": fl["status"], "message": fl.get("message", "stand-in refusal"),
                      "errors": [{"reason": fl["reason"], "domain": "usageLimits"}]}}
