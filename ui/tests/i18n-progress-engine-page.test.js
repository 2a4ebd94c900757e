// In Progress in German, in Debian's Chromium over the real engine host:
// a crawl started from the queue at half a URL a second, held by its
// loopback site while the row is read, and a daily schedule stored in the
// engine. The row's numbers are worded piece by piece (the rate with the
// language's decimal comma, "Limit", "Elapsed"), and the Next Scheduled
// Run tile names the schedule's kind in German; while the schedules are
// read it says so (it used to say none was scheduled).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {CHROMIUM, WAIT_MS, launchFresh} = require('./support/browser');
const {startServer} = require('./support/server');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, engineFolders, runEngineNow} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {hold} = require('./support/held-answer');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;

// English words of the row and the tile the German window never shows.
const ENGLISH = /\b(Elapsed|URLs? left|Full Site Crawl|fetched|now)\b/;

let folders;
let site;
let pageServer;
let context;
let shell;
const held = [];

// The home page answers at once and links to pages held until the end.
function heldSite() {
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    if (url === '/robots.txt' || url.endsWith('.xml')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    const answer = () => {
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(
          `<!doctype html><html lang="en"><head><title>Held ${url}</title></head><body>` +
          `<h1>Held</h1><a href="/a">A</a> <a href="/b">B</a> <a href="/c">C</a></body></html>`);
    };
    if (url === '/') return answer();
    held.push(answer);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    resolve({url, close: () => new Promise((r) => server.close(r))});
  }));
}

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-i18n-progress-');
  site = await heldSite();
  const put = runEngineNow(folders.env, ['schedule', 'put'], JSON.stringify({
    host: site.url.slice(7, -1),
    kind: 'crawl',
    every: 'daily',
    time: '06:00',
    url: site.url,
    args: [site.url, '--max=5'],
  }));
  assert.equal(put.status, 0, put.err);
  pageServer = await startServer();
  context = await launchFresh('zelto-i18n-progress-');
});

test.after(async () => {
  for (const answer of held.splice(0)) answer();
  if (shell) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (site) await site.close();
  if (folders) folders.done();
});

test(
    'In Progress in German words a running crawl\'s row and the next run\'s kind', {skip},
    async () => {
      shell = new EngineShell(BRIDGE, folders.env);
      const page = await context.newPage();
      // The queue's Start stands in the sidebar, which a narrow window folds.
      await page.setViewportSize({width: 1440, height: 900});
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(page, shell);
      await page.addInitScript(() => window.localStorage.setItem('zelto-lang', 'de'));
      await page.goto(pageServer.url);
      await page.waitForFunction(
          () => window.App && window.App.loaded && window.ZeltoQueue &&
              document.body.hasAttribute('data-translated'));
      await page.evaluate((url) => {
        window.ZeltoQueue.add(
            window.ZeltoQueue.fromForm({url, kind: 'all', rps: 0.5, render: 'off'}));
      }, site.url);
      await page.evaluate(() => window.ZeltoShell.go('home'));
      await page.click('#q-start');
      // The crawl has fetched its home page and waits for the pages held.
      await page.waitForFunction(
          () => window.App.lives.length === 1 && window.App.lives[0].counted, null,
          {timeout: WAIT_MS});
      await page.setViewportSize({width: 960, height: 900});
      // The schedules read anew and held: the tile says they are being
      // read, never that none is set; let go, it names the next run.
      await hold(page, 'store', ['schedule', 'get']);
      await page.evaluate(() => window.ZeltoProgress.forget());
      await page.evaluate(() => window.ZeltoShell.go('progress'));
      await page.waitForSelector('#studio [data-pl="nums"]');
      await page.waitForFunction(() => window.__held.asked > 0);
      await settled(page);
      const unread = await page.textContent('#studio .kstrip');
      assert.match(unread, /Wird gelesen\s*Nächster geplanter Lauf/, unread);
      await page.evaluate(() => window.__held.go());
      await page.waitForFunction(
          () => !/Wird gelesen/.test(document.querySelector('#studio .kstrip').textContent), null,
          {timeout: WAIT_MS});
      await settled(page);
      const row = await page.textContent('#studio [data-pl="nums"]');
      assert.doesNotMatch(row, ENGLISH, row);
      assert.match(row, /Limit 0,5 URL\/s · Vergangen /, row);
      assert.doesNotMatch(row, /\d\.\d/, `a decimal point in German: ${row}`);
      const tile = await page.textContent('#studio .kstrip');
      assert.doesNotMatch(tile, ENGLISH, tile);
      assert.match(tile, /Crawl der ganzen Website/, tile);
      await shootSizes(page, 'i18n-progress-de', AT_960);
      assert.deepEqual(problems, []);
      await page.close();
    });
