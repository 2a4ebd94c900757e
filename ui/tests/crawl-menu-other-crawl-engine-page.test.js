// The Crawl menu of a finished crawl while a crawl of another property runs,
// in Debian's Chromium over the real engine host and a loopback site crawled
// as two properties (127.0.0.1 and localhost): its re-fetches and Delete are
// offered, never held "Available when the crawl running now ends" for a
// crawl that is not this property's (before, every item but New Crawl,
// Re-Crawl and Share waited for it); the crawl of its own site running
// still holds them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, crawlToEnd, loopbackWindow, html} = require('./support/loopback-window');
const {settled} = require('./support/settle');

const PAGES = 4;
const WAITS = 'Available when the crawl running now ends';
// While set, the pages after the first answer slowly: a crawl that runs
// until the test lets it end.
let slow = false;
const SLOW_MS = 500;

function route(req, res) {
  const [url] = req.url.split('?');
  const at = /^\/p\/(\d+)\/$/.exec(url);
  const n = url === '/' ? 0 : at ? Number(at[1]) : -1;
  setTimeout(() => {
    if (n < 0) {
      res.writeHead(404, {'Content-Type': 'text/html'});
      res.end(html('Not found', ''));
      return;
    }
    // Each page links on and to a missing one: the crawl has 4xx URLs.
    const links = n >= PAGES ? '' : `<a href="/p/${n + 1}/">Next</a> <a href="/gone/${n}">Gone</a>`;
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(html(`Page ${n}`, links));
  }, slow && n > 0 ? SLOW_MS : 5);
}

const site = loopbackWindow(test, 'crawl-menu-other', route);
const OTHER = () => site.url().replace('127.0.0.1', 'localhost');


// The Crawl menu's items as drawn: {label, line, on}.
async function menuItems(page) {
  await page.click('#b-recrawl');
  await page.waitForSelector('#rcmenu:not([hidden])');
  const items = await page.$$eval(
      '#rcmenu [role="menuitem"]', (els) => els.map((e) => ({
                                                      label: e.querySelector('span').textContent,
                                                      line: e.querySelector('small').textContent,
                                                      on: !e.disabled
                                                    })));
  await page.keyboard.press('Escape');
  await page.waitForSelector('#rcmenu', {state: 'hidden'});
  return items;
}

const item = (items, start) => items.find((i) => i.label.startsWith(start)) || {};

test(
    'a crawl of another property running holds nothing of this crawl\'s Crawl menu',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const own = await crawlToEnd(page, site.url());
      const other = await crawlToEnd(page, OTHER());
      slow = true;
      await crawlFromQueue(page, OTHER(), 50);
      try {
        // [the crawl opened, whether its own site crawls now].
        for (const [run, crawling] of [[own, false], [other, true]]) {
          // Browsing away from the live screen, as the switcher does.
          await page.evaluate((r) => {
            window.browseAway();
            window.loadCrawl(r);
          }, run);
          await page.waitForFunction((r) => window.App.run === r && window.App.data, run);
          await page.evaluate(() => window.ZeltoShell.go('overview'));
          await settled(page);
          const items = await menuItems(page);
          const refetch = item(items, 'Re-Fetch 4xx URLs');
          const remove = item(items, 'Delete This Crawl');
          const why = JSON.stringify(items);
          assert.match(refetch.label || '', /^Re-Fetch 4xx URLs \([1-9]\d*\)$/, why);
          assert.equal(refetch.on, !crawling, why);
          assert.equal(refetch.line, crawling ? WAITS : 'Client errors (404, 410…)', why);
          assert.equal(remove.on, !crawling, why);
          assert.equal(remove.line === WAITS, crawling, why);
        }
        assert.deepEqual(problems, []);
      } finally {
        slow = false;
        await page.waitForFunction(() => !window.App.lives.length, null, {timeout: WAIT_MS});
        await settled(page);
      }
    });
