// A site over HTTP/2 (TLS, h2 chosen by ALPN; HTTP/1.1 for a client that
// offers none) whose home page answers at once and whose /slow/ pages
// never answer until the file FOLDER/fast exists. Each request is logged
// to FOLDER/requests.txt as "<HTTP version> <path>". The port goes to
// standard output once the server listens; the server ends with its
// parent.
//
// node slow_http2_site.js CERT KEY FOLDER PAGES
'use strict';
const fs = require('node:fs');
const http2 = require('node:http2');
const path = require('node:path');

const [cert, key, folder, pages] = process.argv.slice(2);
const links = Array.from({length: Number(pages)}, (_, n) => `<a href='/slow/${n}'>s</a>`).join('');
const parent = process.ppid;

function answer(req, res) {
  fs.appendFileSync(path.join(folder, 'requests.txt'), `${req.httpVersion} ${req.url}\n`);
  const send = (status, type, body) => {
    res.writeHead(status, {'content-type': type});
    res.end(body);
  };
  if (req.url === '/') return send(200, 'text/html', `<title>home</title>${links}`);
  if (!req.url.startsWith('/slow/')) return send(404, 'text/plain', 'none');
  if (fs.existsSync(path.join(folder, 'fast'))) return send(200, 'text/html', '<title>slow</title>');
  // Left unanswered: the crawler gives up first and cancels the stream.
  req.on('error', () => {});
  res.on('error', () => {});
}

const server = http2.createSecureServer(
    {cert: fs.readFileSync(cert), key: fs.readFileSync(key), allowHTTP1: true}, answer);
server.on('sessionError', () => {});
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port}\n`));
setInterval(() => {
  if (process.ppid !== parent) process.exit(0);
}, 200);
