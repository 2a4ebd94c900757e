// The IndexNow page tests' shared kit: a loopback site hosting its IndexNow
// key (or not), a loopback stand-in of the IndexNow endpoint that keeps what
// it is sent and answers the status code the test sets, the real engine
// host on a folder of the file's own holding the key, and the window
// crawling the site again until the toast after the end toast says what
// happened. indexnow-engine-page, indexnow-refused-engine-page and
// indexnow-no-key-engine-page use it.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./browser');
const {engineFolders, nextSecond} = require('./engine-run');
const {hostFor, answerWith, missing} = require('./engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const KEY = 'a1b2c3d4e5f6a7b8';

// What the site serves and the stand-in answers, which a test changes
// between crawls, and what the stand-in was sent.
const state = {
  titleOfA: 'A',
  standinStatus: 202,
  keyFileHosted: true,
  submissions: []
};

let browser;
let site;
let standin;
let folders;
let host;

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function startSite() {
  return listen(http.createServer((req, res) => {
    if (req.url === `/${KEY}.txt` && state.keyFileHosted) {
      res.writeHead(200, {'Content-Type': 'text/plain'});
      return res.end(KEY);
    }
    if (req.url === '/robots.txt' || req.url.endsWith('.xml') || req.url.endsWith('.txt')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    const title = req.url === '/a' ? state.titleOfA : 'Home';
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    return res.end(
        `<!doctype html><html lang="en"><head><title>${title}</title></head>` +
        '<body><a href="/a">A</a> <a href="/">Home</a></body></html>');
  }));
}

function startStandin() {
  return listen(http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      state.submissions.push({url: req.url, body});
      res.writeHead(state.standinStatus, {'Content-Type': 'text/plain'});
      res.end('');
    });
  }));
}

// Starts the site, the stand-in, the engine host's folder and the browser
// around a file's tests.
function register(test) {
  test.before(async () => {
    if (skip) return;
    site = await startSite();
    standin = await startStandin();
    folders = engineFolders('zelto-indexnow-');
    Object.assign(folders.env, {
      ZELTO_SECRETS_FILE: '1',
      ZELTO_ENDPOINT_INDEXNOW: `http://127.0.0.1:${standin.address().port}`,
    });
    const secrets = path.join(folders.env.ZELTO_DATA, 'secrets.json');
    fs.writeFileSync(secrets, JSON.stringify({'zelto-indexnow-key': KEY}), {mode: 0o600});
    host = hostFor(folders.env);
    browser = await openBrowser();
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (site) site.close();
    if (standin) standin.close();
    if (folders) folders.done();
  });
}

// The site's port and its start address.
const sitePort = () => site.address().port;
const siteStart = () => `http://127.0.0.1:${sitePort()}/`;

// Crawls the site once with the engine host, as the crawl the next one is
// compared with; nothing is sent then. Answers the site's start address.
async function crawlFirst() {
  const start = siteStart();
  const first = await host.words(['crawl', start, '--rps=50']);
  assert.match(first.out, /RESULT /, first.err);
  assert.equal(state.submissions.length, 0, 'a first crawl has nothing to compare');
  await nextSecond();
  return start;
}

// Crawls the site again from the window and waits for the toast that
// follows the end toast.
async function crawlAgain(start, says) {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((url) => window.startCrawl({url, max: 0}), start);
  await page.waitForFunction(
      (re) =>
          new RegExp(re).test((document.querySelector('#toast .ktoast-t') || {}).textContent || ''),
      says.source);
  return {page, problems};
}

module.exports = {
  skip,
  state,
  register,
  sitePort,
  crawlFirst,
  crawlAgain
};
