// A small site on loopback for tests over the real engine host: "/", "/a"
// and "/b", each linking the other two, and 404 for every other path.
'use strict';
const http = require('node:http');

// Resolves with the listening server once it has its port.
function startThreePages() {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      if (!['/', '/a', '/b'].includes(req.url)) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        return res.end('none');
      }
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      return res.end(
          `<!doctype html><html lang="en"><head><title>Page ${req.url}</title></head>` +
          '<body><a href="/a">A</a> <a href="/b">B</a> <a href="/">Home</a></body></html>');
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {startThreePages};
