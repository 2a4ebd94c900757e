// A tiny static server for the page's files on 127.0.0.1, answering like
// the desktop program's asset table: "/" is index.html, the scripts the
// build writes from the check catalogue are served from their generated
// copies, and a path that is not a file of the page answers index.html.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const {UI} = require('./window');
const {generatedFile} = require('./generated');
const {sources} = require('../../dev/fonts');

// The font files, served from their packages as the asset table packs them.
const FONTS = new Map(sources().map((s) => [s.asset, s.source]));

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

function fileFor(urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath.split('?')[0]);
  } catch (e) {
    return null;
  }
  if (rel === '/') rel = '/index.html';
  const file = path.resolve(UI, '.' + rel);
  // Only the page's own files: nothing above ui/, nothing of the tests or
  // of the npm folder.
  if (!file.startsWith(UI + path.sep)) return null;
  const top = path.relative(UI, file).split(path.sep)[0];
  if (top === 'node_modules' || top === 'tests') return null;
  try {
    return fs.statSync(file).isFile() ? file : null;
  } catch (e) {
    return null;
  }
}

function startServer() {
  const server = http.createServer((req, res) => {
    const urlPath = req.url.split('?')[0];
    const file = generatedFile(urlPath) || FONTS.get(urlPath) || fileFor(req.url) ||
        path.join(UI, 'index.html');
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((r) => server.close(r)),
      });
    });
  });
}

module.exports = {startServer};
