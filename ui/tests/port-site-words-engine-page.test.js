// A site on a port as the window words it, in Debian's Chromium over the real
// engine host and a loopback site of small pages, each loading an image:
// - every sentence names the site by its address, "127.0.0.1:<port>" (before,
//   the folder key "127.0.0.1_<port>" in the property tree's "More for …" and
//   the presenting banner, the host without its port in the crawl-end
//   notification and one connections memory for every port of a host);
// - the URL limit counts HTML pages in the schedule form's estimate and in
//   the Continue Past the Limit dialog, as the crawler counts them (before,
//   both counted every URL, the images the pages load too);
// - the Overview's Crawl Summary says how many of the URLs the XML Sitemap
//   lists the crawl fetched, as the run pack does (before, it never did);
// - All URLs › Columns › Reset to Defaults asks first, opening on Cancel;
// - a press whose release the page never heard is taken as released once the
//   pointer moves with no button down, and the drawing it held is drawn.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, loopbackWindow, html} = require('./support/loopback-window');
const {answerQuestions, questionsAsked} = require('./support/questions');
const {ringOf} = require('./support/keys');
const {settled} = require('./support/settle');

const PAGES = 6;
const PNG = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
    'base64');

function pageOf(n) {
  const links = Array.from({length: PAGES}, (_, i) => `<a href="/p/${i + 1}/">Page ${i + 1}</a>`);
  return html(n ? `Page ${n}` : 'Home', `<img src="/i/${n}.png" alt="">${links.join(' ')}`);
}

const site = loopbackWindow(test, 'port-site-words', (req, res) => {
  const [url] = req.url.split('?');
  const page = /^\/p\/(\d+)\/$/.exec(url);
  if (url === '/robots.txt') {
    res.writeHead(200, {'Content-Type': 'text/plain'});
    res.end(`User-agent: *\nAllow: /\nSitemap: http://${req.headers.host}/sitemap.xml\n`);
  } else if (url === '/sitemap.xml') {
    // The site's pages and one that is gone.
    const listed = ['/', ...Array.from({length: PAGES}, (_, i) => `/p/${i + 1}/`), '/gone/'];
    res.writeHead(200, {'Content-Type': 'application/xml'});
    res.end(
        '<?xml version="1.0" encoding="UTF-8"?>' +
        '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">' +
        listed.map((u) => `<url><loc>http://${req.headers.host}${u}</loc></url>`).join('') +
        '</urlset>');
  } else if (url === '/' || (page && Number(page[1]) <= PAGES)) {
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(pageOf(page ? Number(page[1]) : 0));
  } else if (/^\/i\/\d+\.png$/.test(url)) {
    res.writeHead(200, {'Content-Type': 'image/png'});
    res.end(PNG);
  } else {
    res.writeHead(404, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(html('Not found', ''));
  }
});

const address = () => site.url().replace(/^http:\/\//, '').replace(/\/$/, '');
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

// A crawl of the site with a URL limit of `max` HTML pages, to its end.
async function limitedCrawl(page, max) {
  await page.evaluate(([u, m]) => {
    window.ZeltoQueue.add(
        window.ZeltoQueue.fromForm({url: u, kind: 'all', rps: 50, render: 'off', max: m}));
    window.ZeltoQueue.startQueue();
  }, [site.url(), max]);
  await page.waitForFunction(
      () => window.App.live && window.App.live.run, null, {timeout: WAIT_MS});
  const run = await page.evaluate(() => window.App.live.run);
  await page.waitForFunction(
      (r) => !window.App.lives.length && window.App.run === r && window.App.data, run,
      {timeout: WAIT_MS});
  await settled(page);
  return run;
}

test(
    'the URL limit counts HTML pages in the schedule estimate and the Continue Past the Limit dialog',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const run = await limitedCrawl(page, 2);
      const meta = await page.evaluate((r) => window.crawlMeta(r), run);
      assert.equal(meta.state, 'limit', JSON.stringify(meta));
      assert.equal(meta.limit_pages.counted, 2, JSON.stringify(meta.limit_pages));
      assert.ok(meta.urls > meta.limit_pages.counted, `${meta.urls} URLs: the images count too`);
      const found = meta.limit_pages.counted + meta.limit_pages.left;
      assert.ok(found >= PAGES + 1, JSON.stringify(meta.limit_pages));

      // The Overview's Crawl Summary says how much of the sitemap it fetched,
      // as the engine counts it for every output.
      const cover = await page.evaluate(() => (window.App.data.ledger || {}).sitemap_cover);
      assert.equal(cover && cover.listed, PAGES + 2, JSON.stringify(cover));
      await page.evaluate(() => window.ZeltoShell.go('overview'));
      await page.waitForSelector('#studio .ovfacts');
      const facts = await page.$$eval(
          '#studio .ovfacts dt',
          (dts) => dts.map(
              (dt) =>
                  [dt.textContent.replace(/\s+/g, ' ').replace(/ i$/, '').trim(),
                   dt.nextElementSibling.textContent.trim()]));
      assert.deepEqual(
          facts.find(([k]) => k.startsWith('XML Sitemap URLs Fetched')),
          ['XML Sitemap URLs Fetched', `${cover.fetched} / ${cover.listed}`],
          JSON.stringify(facts));

      // The schedule form's estimate, in HTML pages.
      await page.evaluate((h) => window.ZeltoSchedule.open(null, h), meta.host);
      await page.waitForSelector('#panel #sch-cost');
      const cost = plain(await page.textContent('#panel #sch-cost'));
      assert.match(
          cost,
          new RegExp(`^Up to \\d+ HTML pages a run \\(latest crawl: 2 / ${
              found} HTML pages found; (URL limit \\d+|no URL limit)\\)\\.`),
          cost);
      assert.match(cost, /up to \d+ HTML pages a month\.$/, cost);
      await page.evaluate(() => window.panel(null));

      // The limit raised to what the crawl already counts is refused in HTML
      // pages.
      await page.evaluate((r) => window.resumeCrawl(r, {}), run);
      await page.waitForSelector('.kdlg #ro-max');
      await page.fill('#ro-max', '2');
      await page.click('#ro-go');
      assert.equal(
          plain(await page.textContent('#ro-err')),
          'URL Limit: above the 2 HTML pages already fetched, or empty for no limit, so the crawl can go on.');
      await page.keyboard.press('Escape');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a site on a port is named by its address in every sentence',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.waitForFunction(() => window.App.sites.length);
      await page.evaluate(async () => {
        await window.loadCrawl(window.App.sites[0].crawls[0].run);
        window.ZeltoShell.go('overview');
      });
      await page.waitForFunction(() => window.App.data);
      // The property tree's row: its name and its "⋯".
      await page.click('#sw');
      await page.waitForSelector('#swpop:not([hidden]) .tprop .tmore');
      assert.equal(
          await page.getAttribute('#swpop .tprop .tmore', 'aria-label'), `More for ${address()}`);
      await page.keyboard.press('Escape');
      // Presenting, by its keys.
      await page.keyboard.press('Control+Shift+P');
      await page.waitForSelector('#presenting:not([hidden])');
      assert.ok(
          plain(await page.textContent('#presenting'))
              .startsWith(`Presenting: only ${address()} is shown`),
          await page.textContent('#presenting'));
      await page.keyboard.press('Control+Shift+P');
      await page.waitForSelector('#presenting', {state: 'hidden'});

      // The crawl-end notification, as the engine is asked to send it.
      const sent = await page.evaluate(async (url) => {
        document.hasFocus = () => false;
        const asked = [];
        const store = window.engine.store;
        window.engine.store = (...args) => {
          asked.push(args);
          return store.apply(window.engine, args);
        };
        try {
          await window.ZeltoNotify.crawlEnded(url, {ok: true, result: {fetched: 3}});
        } finally {
          window.engine.store = store;
        }
        return asked.map((a) => a[3]);
      }, site.url());
      // Another notification may be sent meanwhile (a crawl of the suite
      // ending): this crawl's names its site by its address alone.
      const titles = sent.map((p) => p && p.title).filter(Boolean);
      assert.ok(titles.includes(`${address()}: crawl finished`), JSON.stringify(titles));
      assert.ok(!titles.includes('127.0.0.1: crawl finished'), JSON.stringify(titles));

      // Two sites of one host are two sites to the connections.
      const keys = await page.evaluate(
          () => ['127.0.0.1:40001', 'http://127.0.0.1:40002/', '127.0.0.1_40001'].map(
              (h) => window.ZeltoConnections.bare(h)));
      assert.equal(keys[0], keys[2]);
      assert.notEqual(keys[0], keys[1]);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'All URLs › Columns › Reset to Defaults asks first, and Cancel keeps the columns',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.waitForFunction(() => window.App.sites.length);
      await page.evaluate(async () => {
        await window.loadCrawl(window.App.sites[0].crawls[0].run);
        window.ZeltoShell.go('urls');
      });
      await page.waitForSelector('.gbar [data-gcols]');
      await answerQuestions(page, 'cancel');
      // The grid's stored choices.
      const stored = () => page.evaluate(
          () => JSON.stringify(Object.keys(window.localStorage)
                                   .filter((k) => /^zelto-(grid|kcol)/.test(k))
                                   .sort()
                                   .map((k) => [k, window.localStorage.getItem(k)])));
      await page.click('.gbar [data-gcols]');
      // A column chosen off, then the reset asked and cancelled.
      await page.waitForSelector('#gpop:not([hidden]) input[type="checkbox"]:checked');
      await page.click('#gpop input[type="checkbox"]:checked >> nth=1');
      await settled(page);
      const chosen = await stored();
      await page.click('#gpop button:has-text("Reset to Defaults")');
      await page.waitForFunction(() => (window.__asked || []).length > 0, null, {timeout: 30000});
      const asked = await questionsAsked(page);
      assert.equal(asked.length, 1);
      assert.equal(asked[0].cancelFirst, true);
      assert.match(asked[0].text, /^Reset the columns of this table to the defaults\?/);
      await settled(page);
      assert.equal(await stored(), chosen, 'Cancel keeps the columns chosen');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a press whose release went elsewhere ends when the pointer moves with no button down',
    {skip: site.skip, timeout: 120000}, async () => {
      const {page, problems} = await site.open();
      const drawn = await page.evaluate(async () => {
        const at = {x: 20, y: 20, bubbles: true};
        window.dispatchEvent(new PointerEvent('pointerdown', Object.assign({buttons: 1}, at)));
        let done = false;
        window.K.afterPress(() => {
          done = true;
        }, 'press-test');
        const whilePressed = done;
        // The release went to a scroll bar: the page hears only the move.
        window.dispatchEvent(new PointerEvent('pointermove', Object.assign({buttons: 1}, at)));
        const whileHeld = done;
        window.dispatchEvent(new PointerEvent('pointermove', Object.assign({buttons: 0}, at)));
        await new Promise((resolve) => setTimeout(resolve, 0));
        await new Promise((resolve) => setTimeout(resolve, 0));
        return {whilePressed, whileHeld, after: done};
      });
      assert.deepEqual(drawn, {whilePressed: false, whileHeld: false, after: true});
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'where a key put the keyboard, the element shows its ring', {skip: site.skip, timeout: 120000},
    async () => {
      const {page, problems} = await site.open();
      // Settings opened by Ctrl+, has the keyboard on its section, ringed.
      await page.keyboard.press('Control+,');
      await page.waitForFunction(
          () => document.querySelector('#sm.on') &&
              document.getElementById('sm').contains(document.activeElement));
      await settled(page);
      const keyed = await ringOf(page);
      assert.ok(keyed.on, 'Settings has the keyboard');
      assert.ok(keyed.drawn, `no ring on ${keyed.what}`);
      // A press of the pointer puts the page back to the web view's own rule.
      await page.mouse.click(5, 5);
      assert.equal(
          await page.evaluate(() => document.documentElement.classList.contains('kkeyed')), false);
      assert.deepEqual(problems, []);
      await page.close();
    });
