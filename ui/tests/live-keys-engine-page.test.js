// A running crawl as a person at the keyboard meets it, in Debian's Chromium
// over the real engine host and a loopback site: its pages under localhost
// answer at once (a crawl that ends), those under 127.0.0.1 slowly (a
// crawl that runs while the test looks). In turn:
//   - the pet chosen in Settings tells the end of the first crawl in its
//     bubble (nothing in the page called it before);
//   - the URL Breakdown's "⋯" opened by Enter gives its first item the
//     keyboard, Down reaches "Open an Example" and "Copy Examples" without
//     scrolling the page (before, Down scrolled it and the fixed menu stood
//     over another row), the menu stays by its row as the page scrolls
//     and as the screen above it grows (before, only as it scrolled), stays
//     open with the keyboard when that growth pushes the row out of the
//     window (before, it closed and the keyboard fell to the page), and
//     Escape gives the keyboard back to "⋯";
//   - English chosen again while the crawl runs and the other crawl is
//     open brings that crawl back, on its screen with its search (before,
//     the running crawl's live screen);
//   - after a reload that followed a lost web process, the line that the
//     crawl went on goes once another property's screen is shown (before,
//     it stayed over it);
//   - Stop and delete leaves the keyboard on the screen shown, its heading
//     or content, not the page's body.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {focused} = require('./support/keys');
const {crawlFromQueue, loopbackWindow, html} = require('./support/loopback-window');
const {shootSizes, AT_960} = require('./support/shots');

// The pages of the crawl that ends, and the delay of the slow one's pages
// after its first few.
const QUICK_PAGES = 6;
const SLOW_FROM = 4;
const SLOW_MS = 700;

// Each page links the next, a sorted copy of itself and an address with a
// double slash: the URL Breakdown has parameters and malformed URLs, each
// with examples.
function route(req, res) {
  const [url] = req.url.split('?');
  const quick = String(req.headers.host || '').startsWith('localhost');
  const at = /^\/p\/(\d+)\/$/.exec(url);
  const n = url === '/' ? 0 : at ? Number(at[1]) : -1;
  const delay = !quick && n >= SLOW_FROM ? SLOW_MS : 5;
  setTimeout(() => {
    if (n < 0) {
      res.writeHead(404, {'Content-Type': 'text/html'});
      res.end(html('Not found', ''));
      return;
    }
    const links = quick && n >= QUICK_PAGES ?
        '' :
        `<a href="/p/${n + 1}/">Next</a> <a href="/p/${n + 1}/?sort=price">By price</a> ` +
            `<a href="/p/${n + 1}//reviews/">Reviews</a>`;
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(html(`Page ${n}`, links));
  }, delay);
}

const site = loopbackWindow(test, 'live-keys', route, {env: {ZELTO_GROW_SECS: '1'}});

let opened = null;
let quickRun = null;

// The one window the tests go through in turn.
async function openWindow() {
  opened = await site.open({
    // The pet in the window's corner, speaking.
    before: (page) => page.addInitScript(() => {
      if (!sessionStorage.getItem('pet-set')) {
        localStorage.setItem('zelto-pet', 'head');
        localStorage.setItem('zelto-pet-where', 'window');
        sessionStorage.setItem('pet-set', '1');
      }
    })
  });
}

test('the pet tells the end of a crawl', {skip: site.skip, timeout: 290000}, async () => {
  await openWindow();
  const {page} = opened;
  quickRun = await crawlFromQueue(page, site.url().replace('127.0.0.1', 'localhost'), 20);
  await page.waitForFunction(() => !window.App.lives.length, null, {timeout: WAIT_MS});
  await page.waitForSelector('#npet .npbubble:not([hidden])', {timeout: WAIT_MS});
  assert.match(await page.textContent('#npet .npbubble'), /Crawl finished: \d+ URLs\./);
});

test(
    'the URL Breakdown\'s menu walks by arrows and stays by its row',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page} = opened;
      await page.evaluate(() => window.ZeltoPets.set('zelto-pet', null));
      await crawlFromQueue(page, site.url(), 20);
      const more = '#vl-acct .var[data-key="pages"] [data-amore]';
      await page.waitForSelector(more, {timeout: WAIT_MS});
      await page.focus(more);
      const scroll = () => page.evaluate(() => document.querySelector('main.content').scrollTop);
      const start = await scroll();
      await page.setViewportSize({width: 1440, height: 700});
      await page.keyboard.press('Enter');
      await page.waitForSelector('#amenu:not([hidden])');
      // The HTML pages are always crawled: no Choose…, the examples only.
      assert.equal(await focused(page), 'Open an Example');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(page), 'Copy Examples');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(page), 'Open an Example');
      await page.keyboard.press('End');
      assert.equal(await focused(page), 'Copy Examples');
      assert.equal(await scroll(), start, 'the arrows scrolled the page');
      await shootSizes(page, 'live-keys-acct-menu', AT_960);
      // The page scrolled under the open menu: the menu moves with its row.
      // The menu's place against its row once the menu has followed it: the
      // same on three frames in a row (the live screen is drawn anew as the
      // crawl runs, and the menu follows at the next frame).
      const gap = () => page.evaluate(
          (sel) => new Promise((done) => {
            const now = () => {
              const row = document.querySelector(sel).closest('.var').getBoundingClientRect();
              const menu = document.getElementById('amenu');
              return menu.hidden ? null : Math.round(menu.getBoundingClientRect().top - row.top);
            };
            let last = now(), same = 0, frames = 0;
            const look = () => {
              const g = now();
              same = g === last ? same + 1 : 0;
              last = g;
              if (same >= 3 || ++frames > 600)
                done(g);
              else
                requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
          }),
          more);
      const before = await gap();
      const moved = await page.evaluate((sel) => {
        let box = document.querySelector(sel);
        while (box &&
               !(box.scrollHeight > box.clientHeight + 40 &&
                 /auto|scroll/.test(getComputedStyle(box).overflowY)))
          box = box.parentElement;
        if (!box) return 0;
        const was = box.scrollTop;
        box.scrollTop = was > 40 ? was - 40 : was + 40;
        return box.scrollTop - was;
      }, more);
      assert.notEqual(moved, 0, 'the page scrolls');
      await page.evaluate(
          () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.equal(await gap(), before, 'the menu stayed where the row was');
      // Another part of the live screen grows above the row, as its figures
      // are drawn anew while the crawl runs: no scroll, the row moves, and
      // the menu with it.
      await page.evaluate(() => {
        const grown = document.createElement('div');
        grown.id = 'grown-above';
        grown.style.height = '48px';
        document.getElementById('vl-acct').before(grown);
      });
      await page.evaluate(
          () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.equal(await gap(), before, 'the menu moved with its row');
      // The screen above grows past the window's foot with no scroll: the
      // menu stays open inside the window, and its keys go on, where the
      // row took the menu and the keyboard fell to the page's body.
      await page.evaluate(() => {
        const grown = document.getElementById('grown-above') || document.createElement('div');
        grown.id = 'grown-above';
        grown.style.height = `${window.innerHeight}px`;
        document.getElementById('vl-acct').before(grown);
      });
      await page.evaluate(
          () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // Inside the window, or by its row where the page kept the row in
      // view (the browser's scroll anchoring).
      const pinned = await page.evaluate((sel) => {
        const menu = document.getElementById('amenu');
        const m = menu.getBoundingClientRect();
        const row = document.querySelector(sel).closest('.var').getBoundingClientRect();
        return {
          open: !menu.hidden,
          inside: m.top >= 0 && m.bottom <= window.innerHeight,
          rowShown: row.bottom > 0 && row.top < window.innerHeight,
          top: m.top,
          row: row.top,
          height: window.innerHeight,
        };
      }, more);
      assert.ok(
          pinned.open && (pinned.inside || pinned.rowShown),
          `the menu stays open inside the window: ${JSON.stringify(pinned)}`);
      await page.keyboard.press('Home');
      assert.equal(await focused(page), 'Open an Example');
      await page.evaluate(() => {
        const grown = document.getElementById('grown-above');
        if (grown) grown.remove();
      });
      assert.equal(await gap(), before, 'the menu is back by its row');
      await page.keyboard.press('Escape');
      assert.ok(await page.evaluate(() => document.getElementById('amenu').hidden));
      assert.equal(await focused(page), 'More');
      assert.deepEqual(opened.problems, []);
    });

test(
    'English chosen again brings back the open crawl, its screen and its search',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page} = opened;
      const host = await page.evaluate((run) => window.crawlMeta(run).host, quickRun);
      await page.evaluate((h) => window.ZeltoSites.openProperty(h), host);
      await page.waitForFunction((run) => window.App.run === run && window.App.browse, quickRun);
      await page.evaluate(() => window.ZeltoShell.go('urls', {q: 'price'}));
      await page.waitForFunction(() => document.getElementById('q').value === 'price');
      await page.evaluate(() => window.ZeltoLang.set('de'));
      await page.waitForFunction(() => document.body.hasAttribute('data-translated'));
      await Promise.all([
        page.waitForEvent('load'),
        // Set after the evaluation returns: the reload it starts ends it.
        page.evaluate(() => {
          setTimeout(() => window.ZeltoLang.set('en'), 0);
        }),
      ]);
      await page.waitForFunction(
          (run) => window.App && window.App.loaded && window.App.run === run &&
              window.App.section === 'urls' && window.App.lives.length === 1,
          quickRun, {timeout: WAIT_MS});
      await page.waitForFunction(() => document.getElementById('q').value === 'price');
      assert.equal(await page.evaluate(() => window.App.q), 'price');
      assert.ok(await page.evaluate(() => window.App.browse), 'the live screen took the window');
    });

test(
    'the line that a crawl went on goes with its live screen', {skip: site.skip, timeout: 290000},
    async () => {
      const {page, shell} = opened;
      shell.lose('ended');
      await page.reload();
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.live);
      await page.waitForSelector('#endbanner[data-restored]', {timeout: WAIT_MS});
      assert.match(await page.textContent('#endbanner'), /went on: this is its live screen\./);
      const host = await page.evaluate((run) => window.crawlMeta(run).host, quickRun);
      await page.evaluate((h) => window.ZeltoSites.openProperty(h), host);
      await page.waitForFunction(() => window.App.section === 'property' && window.App.browse);
      assert.equal(await page.$('#endbanner'), null, 'the line stayed over another property');
    });

test(
    'Stop and delete leaves the keyboard on the screen shown', {skip: site.skip, timeout: 290000},
    async () => {
      const {page} = opened;
      await page.evaluate(() => window.focusLive(window.App.lives[0], true));
      await page.waitForSelector('#b-stop:not([hidden]):not([disabled])');
      await page.focus('#b-stop');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-choice="delete"]');
      await page.focus('[data-choice="delete"]');
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          () => !window.App.lives.length && window.App.section === 'home', null,
          {timeout: WAIT_MS});
      await page.waitForFunction(() => !document.querySelector('[data-choice]'));
      await page
          .waitForFunction(
              () => document.activeElement && document.activeElement !== document.body, null,
              {timeout: 5000})
          .catch(() => {});
      assert.match(await focused(page), /^the (heading|content)$/);
      assert.deepEqual(opened.problems, []);
    });
