// The sites list's scheduled-crawl cells in Debian's Chromium over the real
// engine host: while a scheduled crawl of a slow loopback site runs (the
// engine host's "schedule due ID --now", as the system scheduler starts
// it), Home's property shows it in progress with Stop; Stop asks, sends
// "schedule stop" to the engine, and the crawl stops safely. The stopped
// crawl then counts in the strip's not-finished cell, whose tooltip names
// it, and its URLs number opens All URLs of that crawl. With ZELTO_UI_SHOTS
// set to a folder, Home is photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders, runEngine} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const PAGES = 40;
const PAGE_DELAY_MS = 300;

let browser;
let site;
let folders;
let host;

// Resolves once the site is asked for its first linked page: the crawl has
// then fetched and read the home page.
let linkAsked;
const firstLinkAsked = new Promise((resolve) => (linkAsked = resolve));

function startSite() {
  const server = http.createServer((req, res) => {
    if (req.url === '/p1') linkAsked();
    if (req.url === '/robots.txt' || req.url.endsWith('.xml') || req.url.endsWith('.txt') ||
        req.url.endsWith('.json')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p${i + 1}">Page ${i + 1}</a>`);
    const body = '<!doctype html><html lang="en"><head><title>Slow</title></head><body>' +
        (req.url === '/' ? links.join(' ') : '<a href="/">Home</a>') + '</body></html>';
    return setTimeout(() => {
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    }, PAGE_DELAY_MS);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  site = await startSite();
  folders = engineFolders('zelto-sitecells-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (folders) folders.done();
});

test(
    'a scheduled crawl running now is stopped from Home, then counts as not finished',
    {skip, timeout: 240000}, async () => {
      const port = site.address().port;
      const url = `http://127.0.0.1:${port}/`;
      const key = `127.0.0.1_${port}`;
      const put = await host.words(['schedule', 'put'], JSON.stringify({
        host: key,
        kind: 'crawl',
        every: 'weekly',
        day: 2,
        time: '06:00',
        url,
        args: [url, '--rps=2'],
      }));
      assert.equal(put.status, 0, put.err);
      const id = JSON.parse(put.out).schedules[0].id;
      const due = runEngine(folders.env, ['schedule', 'due', id, '--now'], '', {killAfter: 200000});
      let dueEnded = false;
      due.then(() => (dueEnded = true));
      // The scheduled crawl is on the list of running ones before the window
      // opens, however long a loaded machine takes to start it.
      for (;;) {
        const got = JSON.parse((await host.words(['schedule', 'get'])).out);
        if ((got.running || []).length) break;
        assert.equal(dueEnded, false, 'the scheduled crawl ended before it was listed as running');
        await new Promise((r) => setTimeout(r, 200));
      }
      // The crawl asks for the pages the home page links to once it has
      // fetched it, so the crawl stopped from the window has a URL to open;
      // a window quicker than the first fetch would stop a crawl of none.
      await firstLinkAsked;

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.waitForFunction(() => window.ZeltoHome.schedulesAnswer());
      await page.evaluate(() => window.drawAll());
      await page.waitForSelector(`.hmfam [data-prop="${key}"], .hmfam`);
      const running = await page.evaluate((k) => window.ZeltoSites.runningOf(null, k), key);
      assert.equal(
          running && running.schedule && running.schedule.id, id,
          'the remembered schedules answer holds the running crawl');
      await page.waitForSelector('.hmscreen button:has-text("Stop")');
      assert.match(await page.textContent('.hmscreen'), /In Progress \(Scheduled\)/);
      await shoot(page, 'sites-scheduled-running');
      await page.click('.hmscreen button:has-text("Stop")');
      await page.waitForFunction(
          () => /The scheduled crawl stops safely\./.test(
              (document.querySelector('#toast .ktoast-t') || {}).textContent || ''));
      const stop = await page.evaluate(
          () => window.__ZELTO__.calls.find(
              (c) =>
                  c.command === 'store' && c.args.cmd === 'schedule' && c.args.action === 'stop'));
      assert.deepEqual(JSON.parse(stop.args.input), {id});
      const ended = await due;
      assert.equal(ended.status, 0, ended.err);

      // The stopped crawl is not finished: the strip counts it and names it.
      await page.evaluate(async () => {
        await window.loadSites();
        window.ZeltoHome.forget();
        window.drawAll();
      });
      const cell =
          await page.waitForSelector('.hmscreen .kstrip .k:has-text("Crawl Not Finished")');
      // The crawl named in the sentence by its site's address, its port kept.
      assert.match(await cell.getAttribute('title'), new RegExp(`^127\\.0\\.0\\.1:${port}: `));
      await shoot(page, 'sites-not-finished');
      // Its URLs number opens All URLs of that crawl.
      const go = await page.waitForSelector(`[data-prop="${key}"] [data-pgo$="|urls"]`);
      const run = (await go.getAttribute('data-pgo')).split('|')[0];
      await go.click();
      await page.waitForFunction((r) => window.App.run === r && window.App.data, run);
      assert.doesNotMatch(await page.textContent('body'), /Not available yet/i);
      assert.deepEqual(problems, []);
      await page.close();
    });
