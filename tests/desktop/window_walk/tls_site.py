"""A small HTTPS site on 127.0.0.1 for the window walk's subdomain box.

Every host name the certificate holds gets a page linking the site's three
subdomains on this port; api.* answers JSON. The chosen port is written to
the port file once the server listens.

    tls_site.py CERT KEY PORT_FILE SITE
"""
import http.server
import os
import ssl
import sys

CERT, KEY, PORT_FILE, SITE = sys.argv[1:5]
SUBS = [f"{name}.{SITE}" for name in ("shop", "blog", "api")]


class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        name = (self.headers.get("Host") or "").rsplit(":", 1)[0]
        port = self.server.server_address[1]
        if name.startswith("api."):
            body, kind = b'{"ok": true}', "application/json"
        elif self.path.split("?")[0] != "/":
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"not found")
            return
        else:
            links = " ".join(f'<a href="https://{h}:{port}/">{h}</a>' for h in SUBS)
            body = (f'<!doctype html><html lang="en"><head><title>{name}</title></head>'
                    f"<body><h1>{name}</h1>{links}</body></html>").encode()
            kind = "text/html; charset=utf-8"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(PORT_FILE + ".tmp", "w") as out:
    out.write(f"{server.server_address[1]}\n")
os.rename(PORT_FILE + ".tmp", PORT_FILE)
server.serve_forever()
