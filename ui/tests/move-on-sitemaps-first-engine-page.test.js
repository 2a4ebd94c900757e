// Move on to the XML Sitemaps in a crawl that reads its sitemaps before the
// links (New Crawl's starting mode), in Debian's Chromium over the real
// engine host and a loopback site whose sitemap lists 30 pages no link
// reaches: the Stop question offers the choice while the links are
// followed, and keeps its word, "the URLs they list that no link reached
// are fetched": every sitemap-only page is fetched after the move on,
// and only a page links alone found waits for Resume. It used to hold
// every queued page, those the sitemap lists too.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html} = require('./support/loopback-window');
const {PYTHON} = require('./support/tools-compare-kit');

const PROMISE = 'the URLs they list that no link reached are fetched';
// The sitemap lists the home page and 30 pages no link reaches; the home
// page links /p1, which links /deep. The crawl asks for 2 URLs a second,
// so most sitemap-only pages still wait in the queue when the move on
// comes.
const ONLY_LISTED = Array.from({length: 30}, (_, i) => `/only-${i + 1}`);
const LINKED_ONLY = '/deep';

// The second page asked for once the sitemap was read waits until the move
// on is chosen.
let releaseHeld;
const heldSent = new Promise((resolve) => (releaseHeld = resolve));
let heldCame;
const heldAsked = new Promise((resolve) => (heldCame = resolve));
let pagesAfterSitemap = -1;

function route(req, res) {
  const url = req.url.split('?')[0];
  const origin = `http://${req.headers.host}`;
  const send = (status, type, body) => {
    res.writeHead(status, {'Content-Type': type});
    res.end(body);
  };
  const page = 'text/html; charset=utf-8';
  if (url === '/robots.txt')
    return send(200, 'text/plain', `User-agent: *\nAllow: /\nSitemap: ${origin}/sitemap.xml\n`);
  if (url === '/sitemap.xml') {
    pagesAfterSitemap = 0;
    const locs = ['/', ...ONLY_LISTED].map((p) => `<url><loc>${origin}${p}</loc></url>`);
    return send(
        200, 'application/xml',
        '<?xml version="1.0" encoding="UTF-8"?>' +
            `<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">${
                locs.join('')}</urlset>`);
  }
  const known = url === '/' || url === '/p1' || url === LINKED_ONLY || ONLY_LISTED.includes(url);
  if (!known) return send(404, page, html('Not found', ''));
  const body = url === '/' ? html('Home', '<a href="/p1">1</a>') :
      url === '/p1' ? html('Page 1', `<a href="${LINKED_ONLY}">Deeper</a> <a href="/">Home</a>`) :
                      html(`Page ${url}`, '<a href="/">Home</a>');
  if (pagesAfterSitemap >= 0 && ++pagesAfterSitemap === 2) {
    heldCame();
    return heldSent.then(() => send(200, page, body));
  }
  return send(200, page, body);
}

const site = loopbackWindow(test, 'move-on-early', route);

test(
    'a move on after the sitemaps were read fetches the pages they list, as the Stop question says',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.evaluate(
          (url) => window.startCrawl({url, rps: 2, wizard: {fromSitemaps: true}}), site.url());
      await heldAsked;
      await page.waitForFunction(() => window.App.live && window.App.live.phase === 'Crawling');
      await page.click('#b-stop');
      const choice = 'dialog.kmodal[open] .kchoice[data-choice="sitemaps"]';
      await page.waitForSelector(choice);
      assert.ok((await page.textContent(choice)).includes(PROMISE));
      await page.click(choice);
      await page.waitForFunction(() => window.App.live && window.App.live.movedOn);
      releaseHeld();
      await page.waitForFunction(
          () => window.App.lastJob && !window.App.lives.length, null, {timeout: WAIT_MS});
      const run = await page.evaluate(() => window.App.lastJob.run || window.App.run);

      const db = path.join(site.env().ZELTO_RUNS, run, 'crawl.sqlite');
      const states = spawnSync(
          PYTHON,
          [
            '-c',
            'import json, sqlite3, sys, urllib.parse as u\n' +
                'c = sqlite3.connect(sys.argv[1])\n' +
                'print(json.dumps({u.urlsplit(a).path: s for a, s in ' +
                'c.execute("SELECT url, state FROM urls WHERE kind = \'html\'")}))',
            db
          ],
          {encoding: 'utf8'});
      assert.equal(states.status, 0, states.stderr);
      const state = JSON.parse(states.stdout);
      for (const p of ONLY_LISTED) assert.equal(state[p], 'fetched', `${p}: ${states.stdout}`);
      // What only links found waits for Resume.
      assert.ok(
          Object.entries(state).some(([p, s]) => s === 'held' && !ONLY_LISTED.includes(p)),
          states.stdout);
      assert.deepEqual(problems, []);
      await page.close();
    });
