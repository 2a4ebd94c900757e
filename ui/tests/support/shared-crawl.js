// The demo crawls made once for the test files of a run that read the same
// ones (CRAWLS). scripts/test-node gives the run a folder
// (ZELTO_SHARED_CRAWLS); the first file to ask for a crawl by its name makes
// it, keeps a copy of its folders there and tells the files waiting for it,
// which each go on over a copy of their own. A file run alone, or one whose maker ended without a
// crawl, crawls for itself.
//
// Which file makes it is settled by who listens first on the crawl's
// socket in that folder: a file that cannot listen there connects, and
// hears the crawl's record, or the socket's end when its maker went away.
'use strict';
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const {demoHost, demoFolders, demoHostOver, KEPT} = require('./engine-host');

const SHARED = process.env.ZELTO_SHARED_CRAWLS || '';

// The crawls a run makes once, by name: the crawls and the options as
// demoHost takes them.
const CRAWLS = {
  // One page of each page group rendered in Chrome, and the extra requests.
  extras: [[['--render=g1', '--extra-requests']]],
  // The demo site crawled once as it stands.
  demo: [[[]]],
  // The demo site crawled twice as it stands: a crawl and the one before it.
  twice: [[[], []]],
  // A full crawl, then one stopped at 40 URLs.
  partial: [[[], ['--max=40']]],
  // Two crawls that check the links to the other site the demo links to.
  external: [[['--external'], ['--external']], {other: true}],
};

// A demo host over a copy of the run's shared crawl `name` (of CRAWLS).
function sharedHost(name) {
  if (!CRAWLS[name]) throw new Error(`There is no shared crawl named "${name}"; add it to CRAWLS.`);
  return sharedDemoHost(name, ...CRAWLS[name]);
}

// A demo host with the crawls `crawls` (and the options, as demoHost takes
// them), made once a run under `name`.
async function sharedDemoHost(name, crawls, options) {
  if (!SHARED) return demoHost(crawls, options);
  const base = path.join(SHARED, name);
  const paths = {copy: base, record: `${base}.json`, socket: `${base}.sock`};
  const made = readRecord(paths.record);
  if (made) return copyOf(paths.copy, made);
  const server = await listenOn(paths.socket);
  if (server) {
    // The maker may have told its last file and gone since the record was
    // looked for.
    const since = readRecord(paths.record);
    if (!since) return makeAndShare(server, paths, crawls, options);
    server.close();
    return copyOf(paths.copy, since);
  }
  const heard = await recordFrom(paths.socket) || readRecord(paths.record);
  return heard ? copyOf(paths.copy, heard) : demoHost(crawls, options);
}

// The crawls' record kept in `file`, or null when there is none yet.
function readRecord(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    return null;
  }
}

// A server listening on the socket `file`, or null when another file's is.
function listenOn(file) {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', (e) => (e.code === 'EADDRINUSE' ? resolve(null) : reject(e)));
    server.listen(file, () => resolve(server));
  });
}

// The record the maker listening on `file` sends once its crawls are made,
// or null when it ends without one (or no longer listens).
function recordFrom(file) {
  return new Promise((resolve) => {
    let text = '';
    const socket = net.connect(file);
    socket.setEncoding('utf8');
    socket.on('data', (d) => (text += d));
    socket.on('error', () => resolve(null));
    socket.on('close', () => {
      try {
        const record = JSON.parse(text);
        resolve(record.runs ? record : null);
      } catch (e) {
        resolve(null);
      }
    });
  });
}

// Makes the crawls (with the options), keeps a copy of their folders,
// writes their record, then tells every file waiting on `server`: {runs,
// start, port, lines}, or an error that sends each to crawl for itself.
async function makeAndShare(server, paths, crawls, options) {
  const waiting = new Set();
  let told = null;
  server.on('connection', (c) => {
    c.on('error', () => {});
    if (told !== null) return c.end(told);
    waiting.add(c);
    c.on('close', () => waiting.delete(c));
  });
  try {
    const host = await demoHost(crawls, options);
    const record = {runs: host.runs, start: host.start, port: host.port, lines: host.lines};
    for (const kept of KEPT)
      fs.cpSync(
          path.join(host.dir, kept), path.join(paths.copy, kept),
          {recursive: true, preserveTimestamps: true});
    fs.writeFileSync(`${paths.record}.part`, JSON.stringify(record));
    fs.renameSync(`${paths.record}.part`, paths.record);
    told = JSON.stringify(record);
    return host;
  } catch (e) {
    told = JSON.stringify({error: e.message});
    throw e;
  } finally {
    for (const c of waiting) c.end(told);
    server.close();
  }
}

// A demo host over a copy of the crawls kept in `copy`.
function copyOf(copy, record) {
  const folders = demoFolders();
  for (const kept of KEPT)
    fs.cpSync(
        path.join(copy, kept), path.join(folders.dir, kept),
        {recursive: true, preserveTimestamps: true});
  return demoHostOver(folders, record);
}

// A test file over a copy of the shared crawl `name` (of CRAWLS), in one
// browser: registers the file's before, which opens the host, lets
// `prepare(host)` add to its crawls and opens the browser, and its after
// (nothing when skip says why not); gives `browser` and `host` once the
// before has run, and `page()`: a page of the window over the host, loaded
// with its property list ({page, problems}).
function sharedSuite(test, skip, name, prepare) {
  const opened = {browser: null, host: null, page: openPage};
  async function openPage() {
    const {answerWith} = require('./engine-host');
    const made = await opened.browser.page(
        {answers: {}, jobs: {}, engine: true, picks: []}, (p) => answerWith(p, opened.host));
    await made.page.waitForFunction(
        () => window.App && window.App.loaded && window.App.sites.length);
    return made;
  }
  test.before(async () => {
    if (skip) return;
    const {openBrowser} = require('./browser');
    opened.host = await sharedHost(name);
    if (prepare) await prepare(opened.host);
    opened.browser = await openBrowser();
  });
  test.after(async () => {
    if (opened.browser) await opened.browser.close();
    if (opened.host) opened.host.close();
  });
  return opened;
}

module.exports = {
  sharedSuite,
  CRAWLS,
  sharedHost,
  sharedDemoHost
};
