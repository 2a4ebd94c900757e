// A new user's first crawls, in Debian's Chromium over the real engine host
// with no crawl stored, of two loopback shops on ports of their own: while
// both run and none has ended, the switcher (Ctrl+K) lists each on its In
// Progress row, never "No crawls yet.", and typing a site's port or host
// finds its crawl; on the live screen at 960 px, the Crawled URLs' Search
// stays where the user types as the blocks above it grow.
//
// With ZELTO_UI_SHOTS set, the switcher and the live screen are saved there,
// wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html, PNG} = require('./support/loopback-window');
const {shootSizes, AT_960} = require('./support/shots');

const PRODUCTS = 60;
const PAGE_DELAY_MS = 60;
// Slow enough that both crawls still run while the test looks.
const CRAWL_RPS = 2;

// A shop: a home page listing its products, held until `site.release()`;
// each product links its sorted copy and the next product and shows an
// image.
function route(req, res) {
  const [url] = req.url.split('?');
  const send = (status, type, body) => setTimeout(() => {
    if (res.destroyed) return;
    res.writeHead(status, {'Content-Type': type});
    res.end(body);
  }, PAGE_DELAY_MS);
  if (url === '/robots.txt' || url.endsWith('.xml')) return send(404, 'text/plain', 'none');
  if (url.startsWith('/img/')) return send(200, 'image/png', PNG);
  if (url === '/') {
    // Held until the test lets the shops answer: the crawls run, and what
    // the live screen draws of their URLs waits for it.
    const links = Array.from({length: PRODUCTS}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    site.released.then(() => send(200, 'text/html; charset=utf-8', html('Shop', links.join(' '))));
    return undefined;
  }
  const product = /^\/p\/(\d+)\/$/.exec(url);
  if (product) {
    const n = Number(product[1]);
    const body = [
      '<a href="/">Shop</a>', `<a href="/p/${n}/?sort=price">By price</a>`,
      n < PRODUCTS ? `<a href="/p/${n + 1}/">Next</a>` : '', `<img src="/img/${n}.png" alt="">`
    ].join(' ');
    return send(200, 'text/html; charset=utf-8', html(`Product ${n}`, body));
  }
  return send(404, 'text/html', html('Not found', ''));
}

// The growth report every second: the Discovery box comes and grows
// while the crawls run.
const site = loopbackWindow(test, 'first-crawls', route, {env: {ZELTO_GROW_SECS: '1'}});

// The second shop, on a port of its own, until the file ends.
let other = null;
test.before(async () => {
  if (site.skip) return;
  const server = http.createServer(route);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  other = {server, url: `http://127.0.0.1:${server.address().port}/`};
});
test.after(async () => {
  if (!other) return;
  other.server.closeAllConnections();
  await new Promise((resolve) => other.server.close(resolve));
});

const address = (url) => new URL(url).host;

// Starts a crawl as the window's own start does, and waits for its run.
async function start(page, url) {
  await page.evaluate(
      ([u, rps]) => window.startCrawl({url: u, rps, render: 'off'}), [url, CRAWL_RPS]);
  await page.waitForFunction(
      (key) => window.App.lives.some((r) => window.siteKey(r.url) === key && r.run), address(url),
      {timeout: WAIT_MS});
}

// The switcher's rows as drawn: the In Progress rows' names, and whether it
// says "No crawls yet.".
const switcherRows = (page) => page.evaluate(
    () => ({
      live: [...document.querySelectorAll('#tree .tlive .tname')].map((b) => b.textContent.trim()),
      none: /No crawls yet\./.test(document.getElementById('tree').textContent),
    }));

// Stops the shell's jobs (the crawls) and waits for their processes to end:
// the next test crawls the same shop.
async function typeInSwitcher(page, text) {
  await page.fill('#t-q', '');
  await page.type('#t-q', text);
}

test(
    'the switcher lists each of two first crawls running and finds each by its site',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems, shell} = await site.open();
      await start(page, site.url());
      await start(page, other.url);
      const [one, two] = [address(site.url()), address(other.url)];
      assert.equal(await page.evaluate(() => window.App.sites.length), 0, 'no crawl has ended');

      await page.keyboard.press('Control+k');
      await page.waitForSelector('#swpop:not([hidden]) #tree .tlive');
      const rows = await switcherRows(page);
      assert.deepEqual(rows.live.slice().sort(), [one, two].sort(), JSON.stringify(rows));
      assert.equal(rows.none, false, 'never "No crawls yet." while crawls run');
      await shootSizes(page, 'first-crawls-switcher', [AT_960[0]]);
      if (process.env.ZELTO_UI_SHOTS) {
        // At 960 px the switcher opens over the drawer it is in.
        await page.setViewportSize(AT_960[1][1]);
        await page.keyboard.press('Control+k');
        await page.waitForSelector('#swpop:not([hidden]) #tree .tlive');
        await shootSizes(page, 'first-crawls-switcher', [AT_960[1]]);
        await page.setViewportSize(AT_960[0][1]);
        await page.keyboard.press('Control+k');
        await page.waitForSelector('#swpop:not([hidden]) #tree .tlive');
      }

      // Each is found by its port, and by its host with its port.
      const port = (a) => a.split(':')[1];
      for (const [typed, found] of [[port(two), [two]], [port(one), [one]], [one, [one]]]) {
        await typeInSwitcher(page, typed);
        await page.waitForFunction(
            (n) => document.querySelectorAll('#tree .tlive').length === n, found.length);
        assert.deepEqual((await switcherRows(page)).live, found, typed);
      }
      // A search that finds no crawl says so, and no "No crawls yet.".
      await typeInSwitcher(page, 'example.org');
      await page.waitForFunction(() => !document.querySelector('#tree .tlive'));
      assert.match(await page.textContent('#tree'), /No crawl running now matches this search\./);

      // Enter on the row found opens that crawl's live screen.
      await typeInSwitcher(page, port(two));
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          (key) => window.App.live && window.siteKey(window.App.live.url) === key &&
              document.getElementById('swpop').hidden,
          two);
      assert.deepEqual(problems, []);
      await page.close();
      await shell.stopAllEnded();
    });

// Where the Search field of Crawled URLs stands in the window.
const fieldTop = (page) =>
    page.evaluate(() => document.getElementById('lf-q').getBoundingClientRect().top);
const growHeight = (page) => page.evaluate(
    () => document.querySelector('#studio .livescreen [data-live="grow"]').offsetHeight);

test(
    'the live screen\'s Search stays where the user types as the blocks above it grow',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems, shell} = await site.open({size: {width: 960, height: 900}});
      await start(page, site.url());
      await page.waitForSelector('#studio .livescreen #lf-q');
      // The field brought to the middle of the window and typed in before
      // the shop answers, so before the crawl's reports fill the blocks
      // above it.
      await page.evaluate(() => document.getElementById('lf-q').scrollIntoView({block: 'center'}));
      await page.focus('#lf-q');
      const grownFrom = await growHeight(page);
      const before = await fieldTop(page);
      let typed = '';
      for (const key of '/p/') {
        await page.keyboard.type(key);
        typed += key;
      }
      // The shop answers: the blocks above the field grow while the user types.
      site.release();
      await page.waitForFunction(
          (h) => document.querySelector('#studio .livescreen [data-live="grow"]').offsetHeight >=
              h + 100,
          grownFrom, {timeout: WAIT_MS});
      await page.keyboard.type('1');
      typed += '1';
      const after = await fieldTop(page);
      assert.equal(await page.inputValue('#lf-q'), typed);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'lf-q');
      assert.ok(
          Math.abs(after - before) < 24,
          `the field stayed where it was typed in: from ${before} to ${after} px, ` +
              `the blocks above grew from ${grownFrom} to ${await growHeight(page)} px`);
      assert.ok(after > 0 && after < 900, `in the window: ${after}`);
      await shootSizes(page, 'first-crawls-live-search', [AT_960[1], AT_960[0]]);
      assert.deepEqual(problems, []);
      await page.close();
      await shell.stopAllEnded();
    });
