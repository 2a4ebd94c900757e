// The URL form switch (Path / Full URL) where URLs are listed, in Debian's
// Chromium over the real engine host and a loopback site: first above the
// live screen's Crawled URLs while a crawl runs, and in the toolbar of All
// URLs once it ended. Each switches the rows on screen at once and keeps
// the choice for the other, as Settings says ("The same switch sits above
// every URL table").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, endedOnOverview, loopbackWindow, html} =
    require('./support/loopback-window');
const {settled} = require('./support/settle');
const {shoot} = require('./support/shots');

const PAGES = 12;

// A home page linking every page, each page a little slow, so the crawl
// runs while the live screen is read.
function route(req, res) {
  const [url] = req.url.split('?');
  const send = (status, body) => setTimeout(() => {
    res.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(body);
  }, 40);
  if (url === '/') {
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    return send(200, html('Home', links.join(' ')));
  }
  const m = /^\/p\/(\d+)\/$/.exec(url);
  if (m) return send(200, html(`Page ${m[1]}`, '<a href="/">Home</a>'));
  return send(404, html('Not found', ''));
}

const site = loopbackWindow(test, 'url-form', route);

// The switch's buttons and which is pressed, within `scope`.
function switchOf(page, scope) {
  return page.$$eval(
      `${scope} .kurlseg [data-urlform]`,
      (b) => b.map((x) => [x.textContent, x.getAttribute('aria-pressed')]));
}

const texts = (page, sel) => page.$$eval(sel, (n) => n.map((x) => x.textContent.trim()));

test(
    'the URL form switch leads the live Crawled URLs and sits above All URLs',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const origin = site.url().replace(/\/$/, '');
      const run = await crawlFromQueue(page, site.url(), 3);
      await page.waitForFunction(() => {
        const r = window.App.live;
        return r && (r.rows || []).length >= 3 &&
            document.querySelectorAll('#studio .livescreen .feedrow').length >= 3;
      }, null, {timeout: WAIT_MS});

      // Live: the switch is the first control of the box, paths first.
      const first = await page.$eval(
          '#studio .livescreen [data-rbox="feed"] .feedbar > *', (e) => e.className);
      assert.match(first, /kurlseg/);
      assert.deepEqual(
          await switchOf(page, '#studio .livescreen [data-rbox="feed"]'),
          [['Path', 'true'], ['Full URL', 'false']]);
      const paths = await texts(page, '#studio .livescreen .feedrow .kurl');
      assert.ok(paths.every((u) => u.startsWith('/')), paths.join(' '));
      await page.click('#studio .livescreen [data-rbox="feed"] [data-urlform="full"]');
      await page.waitForFunction(
          (o) => [...document.querySelectorAll('#studio .livescreen .feedrow .kurl')].every(
              (u) => u.textContent.startsWith(o)),
          origin);
      await shoot(page, 'url-form-live-full', '#studio');

      // All URLs, once the crawl ended: the same switch, on Full URL now.
      await endedOnOverview(page, run);
      await page.evaluate(() => window.ZeltoShell.go('urls'));
      await page.waitForSelector('#grid .gbar .kurlseg');
      await settled(page);
      assert.deepEqual(
          await switchOf(page, '#grid .gbar'), [['Path', 'false'], ['Full URL', 'true']]);
      const full = await texts(page, '#grid tr[data-url] > td:first-child');
      assert.ok(full.length >= PAGES, full.join(' '));
      assert.ok(full.every((u) => u.startsWith(origin)), full.join(' '));
      await page.click('#grid .gbar [data-urlform="path"]');
      await settled(page);
      const paths2 = await texts(page, '#grid tr[data-url] > td:first-child');
      assert.ok(paths2.length >= PAGES && paths2.every((u) => u.startsWith('/')), paths2.join(' '));
      assert.deepEqual(
          await switchOf(page, '#grid .gbar'), [['Path', 'true'], ['Full URL', 'false']]);
      await shoot(page, 'url-form-all-urls-path', '#grid');
      // A narrow window keeps the switch in the toolbar.
      await page.setViewportSize({width: 900, height: 900});
      await settled(page);
      const box = await page.$eval('#grid .gbar .kurlseg', (e) => {
        const r = e.getBoundingClientRect();
        return {right: r.right, width: window.innerWidth, shown: r.width > 0};
      });
      assert.ok(box.shown && box.right <= box.width + 1, JSON.stringify(box));
      await shoot(page, 'url-form-all-urls-narrow', '#grid');
      assert.deepEqual(problems, []);
      await page.close();
    });
