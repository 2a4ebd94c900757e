#!/usr/bin/env python3
"""A stand-in for R2's S3 API on 127.0.0.1 that checks the AWS Signature
Version 4 of every request with botocore's own signer before it answers.

    r2_standin.py --port-file FILE --log FILE --key-id ID --secret SECRET

Bucket "logs" holds 2,017 objects under "host/" (listed in pages of 1,000,
1,000 and 17, with continuation tokens holding "+", "/" and "="), one under
"other/", and the object "logs/host/a.log". Bucket "zelto-crawler-logs" holds the files of
--objects (a JSON file: key -> base64 bytes), listed 2 to a page. Every
request is written to
the log as one JSON line: method, path, query, host, signed (bool)."""
import argparse
import base64
import http.server
import json
import os
import urllib.parse

from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

NS = "http://s3.amazonaws.com/doc/2006-03-01/"
KEYS = [f"host/{i:05d}.log.gz" for i in range(2017)]
TOKENS = {"": (0, "page+2/=="), "page+2/==": (1000, "page+3/=="), "page+3/==": (2000, "")}
OBJECT = b"1.2.3.4 - - [04/Mar/2025:03:00:00 +0000] \"GET / HTTP/1.1\" 200 5 \"-\" \"Googlebot\"\n"


def signature_ok(handler, key_id, secret):
    auth = handler.headers.get("authorization", "")
    if not auth.startswith("AWS4-HMAC-SHA256 "):
        return False
    parts = dict(p.strip().split("=", 1) for p in auth[len("AWS4-HMAC-SHA256 "):].split(","))
    if not parts["Credential"].startswith(key_id + "/"):
        return False
    signed = parts["SignedHeaders"].split(";")
    if signed != ["host", "x-amz-content-sha256", "x-amz-date"]:
        return False
    _, day, region, service, _ = parts["Credential"].split("/")
    headers = {name: handler.headers[name] for name in signed}
    request = AWSRequest(method=handler.command, url=f"http://{headers['host']}{handler.path}",
                         headers=headers)
    request.context["timestamp"] = headers["x-amz-date"]
    signer = SigV4Auth(Credentials(key_id, secret), service, region)
    want = signer.signature(signer.string_to_sign(request, signer.canonical_request(request)),
                            request)
    return want == parts["Signature"] and headers["x-amz-date"].startswith(day)


def listing(prefix, token, objects=None):
    if objects is not None:
        keys = sorted(k for k in objects if k.startswith(prefix))
        start = int(token.split("+")[1].split("/")[0]) if token else 0
        page = keys[start:start + 2]
        following = f"page+{start + 2}/==" if start + 2 < len(keys) else ""
        rows = "".join(f"<Contents><Key>{k}</Key><Size>{len(objects[k])}</Size></Contents>"
                       for k in page)
        more = f"<NextContinuationToken>{following}</NextContinuationToken>" if following else ""
        return (f'<?xml version="1.0" encoding="UTF-8"?><ListBucketResult xmlns="{NS}">'
                f"{rows}{more}</ListBucketResult>")
    start, following = TOKENS[token]
    keys = [k for k in KEYS if k.startswith(prefix)] if prefix.startswith("host") else []
    if prefix == "":
        keys = KEYS + ["other/x.log"]
    page = keys[start:start + 1000]
    rows = "".join(f"<Contents><Key>{k}</Key><Size>{i % 7}</Size></Contents>"
                   for i, k in enumerate(page))
    if start + 1000 >= len(keys):
        following = ""
    more = f"<NextContinuationToken>{following}</NextContinuationToken>" if following else ""
    return (f'<?xml version="1.0" encoding="UTF-8"?><ListBucketResult xmlns="{NS}">'
            f"<Name>logs</Name><KeyCount>{len(page)}</KeyCount>{rows}{more}</ListBucketResult>")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="application/xml"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        ok = signature_ok(self, self.server.key_id, self.server.secret)
        with open(self.server.log, "a") as f:
            f.write(json.dumps({"method": "GET", "path": url.path, "query": url.query,
                                "host": self.headers.get("host"), "signed": ok}) + "\n")
        if not ok:
            return self.answer(403, b"<Error><Code>SignatureDoesNotMatch</Code></Error>")
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if url.path == "/logs" and query.get("list-type") == "2":
            return self.answer(200, listing(query.get("prefix", ""),
                                            query.get("continuation-token", "")).encode())
        objects = self.server.objects
        if url.path == "/zelto-crawler-logs" and query.get("list-type") == "2":
            return self.answer(200, listing(query.get("prefix", ""),
                                            query.get("continuation-token", ""), objects).encode())
        if url.path.startswith("/zelto-crawler-logs/") and url.path[20:] in objects:
            return self.answer(200, objects[url.path[20:]], "application/octet-stream")
        if url.path == "/logs/host/a.log":
            return self.answer(200, OBJECT, "application/octet-stream")
        body = ("<Error><Code>NoSuchKey</Code><Message>The specified key does not exist."
                "</Message><Key>" + url.path + "</Key>" + "<Pad>" + "\u00e9" * 200 +
                "</Pad></Error>").encode()
        return self.answer(404, body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--key-id", required=True)
    parser.add_argument("--secret", required=True)
    parser.add_argument("--objects")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.key_id, server.secret, server.log = args.key_id, args.secret, args.log
    server.objects = {}
    if args.objects:
        with open(args.objects) as f:
            server.objects = {k: base64.b64decode(v) for k, v in json.load(f).items()}
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
