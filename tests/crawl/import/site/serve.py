# A small site on 127.0.0.1 for grading tests: 30 pages in its sitemap, the
# last five of them now 404, one disallowed by robots.txt, and one sitemap
# entry on another host. Every request is logged as "time path" lines.
import http.server, sys, time

log = open(sys.argv[1], 'a', buffering=1)


class Site(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, status, ctype, body):
        data = body.encode()
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        log.write('%.3f %s\n' % (time.time(), self.path))
        base = 'http://127.0.0.1:%d' % self.server.server_port
        if self.path == '/robots.txt':
            return self.send(200, 'text/plain',
                             'User-agent: *\nDisallow: /private\nSitemap: %s/sitemap.xml\n' % base)
        if self.path == '/sitemap.xml':
            locs = ['%s/p%d' % (base, i) for i in range(1, 30)] + [base + '/private',
                                                                  'http://other.invalid/x']
            return self.send(200, 'application/xml',
                             '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">' +
                             ''.join('<url><loc>%s</loc></url>' % l for l in locs) + '</urlset>')
        if self.path.startswith('/p') and self.path[2:].isdigit():
            n = int(self.path[2:])
            if n > 25:
                return self.send(404, 'text/html', '<title>Not found</title>')
            return self.send(200, 'text/html; charset=utf-8',
                             '<html><head><title>Page %d</title></head><body>'
                             '<a href="/p%d">next</a> <a href="/new-%d">new</a>'
                             '<a rel="nofollow" href="/hidden">x</a></body></html>' % (n, n + 1, n))
        return self.send(404, 'text/html', '<title>Not found</title>')


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Site)
print(server.server_port, flush=True)
server.serve_forever()
