// The IndexNow toast in Debian's Chromium over the real engine host: a
// loopback site hosting its IndexNow key is crawled once, a page changes,
// and the window crawls it again; the crawl job sends the changed page to a
// loopback stand-in of the IndexNow endpoint, and the window says so in a
// second toast after the end toast. A stand-in that refuses makes it say
// the status code; a site without its key file makes it say why nothing
// was sent, in the job's own sentence. With ZELTO_UI_SHOTS set to a folder, the toast is
// photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders, nextSecond} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const KEY = 'a1b2c3d4e5f6a7b8';

let browser;
let site;
let standin;
let folders;
let host;
let titleOfA = 'A';
let standinStatus = 202;
let keyFileHosted = true;
const submissions = [];

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function startSite() {
  return listen(http.createServer((req, res) => {
    if (req.url === `/${KEY}.txt` && keyFileHosted) {
      res.writeHead(200, {'Content-Type': 'text/plain'});
      return res.end(KEY);
    }
    if (req.url === '/robots.txt' || req.url.endsWith('.xml') || req.url.endsWith('.txt')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    const title = req.url === '/a' ? titleOfA : 'Home';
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
      submissions.push({url: req.url, body});
      res.writeHead(standinStatus, {'Content-Type': 'text/plain'});
      res.end('');
    });
  }));
}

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

test('the changed pages sent to IndexNow, or refused, are told in a toast', {skip}, async () => {
  const start = `http://127.0.0.1:${site.address().port}/`;
  const first = await host.words(['crawl', start, '--rps=50']);
  assert.match(first.out, /RESULT /, first.err);
  assert.equal(submissions.length, 0, 'a first crawl has nothing to compare');
  await nextSecond();

  titleOfA = 'A changed';
  const sent = await crawlAgain(start, /^IndexNow: 1 changed or new HTML page sent\.$/);
  assert.equal(submissions.length, 1);
  assert.deepEqual(JSON.parse(submissions[0].body).urlList, [`${start}a`]);
  assert.ok(await sent.page.$('#toast.ok'), 'the sent pages are told in the good tone');
  await shoot(sent.page, 'indexnow-toast');
  assert.deepEqual(sent.problems, []);
  await sent.page.close();
  await nextSecond();

  titleOfA = 'A changed again';
  standinStatus = 403;
  const refused =
      await crawlAgain(start, /^IndexNow refused the changed pages: status code 403\.$/);
  assert.equal(submissions.length, 2);
  assert.ok(await refused.page.$('#toast.bad'), 'a refusal is told in the bad tone');
  assert.deepEqual(refused.problems, []);
  await refused.page.close();
  await nextSecond();

  titleOfA = 'A changed a third time';
  keyFileHosted = false;
  const noFile = await crawlAgain(
      start,
      new RegExp(
          '^IndexNow was not used: the key file ' +
          `http://127\\.0\\.0\\.1:${site.address().port}/<your key>\\.txt answered 404`));
  assert.equal(submissions.length, 2, 'nothing is sent without the key file');
  assert.ok(await noFile.page.$('#toast.bad'), 'why nothing was sent is told in the bad tone');
  await shoot(noFile.page, 'indexnow-no-key-file');
  assert.deepEqual(noFile.problems, []);
  await noFile.page.close();
});
