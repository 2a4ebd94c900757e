// The URL Breakdown box on the live screen of a running crawl, in Debian's
// Chromium over the real engine host: a loopback shop whose product pages
// link copies of themselves with a parameter, links with a double slash in
// their address and show their images is crawled; the box counts each kind
// in its bucket with its advice, folds and opens again, and its choices
// reach the crawl: "Exclude Them" on the malformed URLs leaves the ones
// still queued out, and "Skip the Rest of the Images" stops the images.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, loopbackWindow, PNG} = require('./support/loopback-window');
const {shootSizes} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';

const PRODUCTS = 80;
const PAGE_DELAY_MS = 40;
const CRAWL_RPS = 6;
const PRODUCT = /^\/p\/(\d+)\/$/;

function html(title, body) {
  return `<!doctype html><html lang="en"><head><title>${title}</title>` +
      `<meta name="description" content="${title} of the loopback shop."></head>` +
      `<body><h1>${title}</h1>${body}</body></html>`;
}

// The shop: a home page listing the products; each product links its
// sorted and referred copies, its reviews under a double slash, the next
// product, and shows two images.
function route(req, res) {
  const [url] = req.url.split('?');
  const send = (status, type, body) => setTimeout(() => {
    res.writeHead(status, {'Content-Type': type});
    res.end(body);
  }, PAGE_DELAY_MS);
  if (url === '/robots.txt' || url.endsWith('.xml')) return send(404, 'text/plain', 'none');
  if (url.startsWith('/img/')) return send(200, 'image/png', PNG);
  if (url === '/') {
    const links = Array.from({length: PRODUCTS}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    return send(200, 'text/html; charset=utf-8', html('Shop', links.join(' ')));
  }
  const product = PRODUCT.exec(url);
  if (product) {
    const n = Number(product[1]);
    const body = [
      '<a href="/">Shop</a>', `<a href="/p/${n}/?sort=price">By price</a>`,
      `<a href="/p/${n}/?ref=related">Related</a>`, `<a href="/p/${n}//reviews/">Reviews</a>`,
      n < PRODUCTS ? `<a href="/p/${n + 1}/">Next</a>` : '',
      `<img src="/img/${n}-a.png" alt="Front">`, `<img src="/img/${n}-b.png" alt="Back">`
    ].join(' ');
    return send(200, 'text/html; charset=utf-8', html(`Product ${n}`, body));
  }
  return send(404, 'text/html', html('Not found', ''));
}

const LOOKS = [['wide', {width: 1440, height: 1000}], ['960', {width: 960, height: 1000}]];

const site = loopbackWindow(test, 'acct', route, {
  skip: !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` : undefined,
  // The growth report and the URL account every second.
  env: {ZELTO_GROW_SECS: '1'},
});

// The crawl's URLs that `where` keeps, counted by state (a skipped one
// with its reason).
function states(run, where) {
  const db = path.join(site.env().ZELTO_RUNS, run, 'crawl.sqlite');
  const r = spawnSync(
      SQLITE,
      [
        '-readonly', db,
        `SELECT state, coalesce(reason, ''), count(*) FROM urls WHERE ${where} GROUP BY 1, 2`
      ],
      {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  const out = {};
  for (const line of r.stdout.trim().split('\n').filter(Boolean)) {
    const [state, reason, n] = line.split('|');
    const key = state === 'skipped' ? `${state} ${reason}` : state;
    out[key] = (out[key] || 0) + Number(n);
  }
  return out;
}

// The box's row of a bucket, by its name.
const rowOf = (name) => `#vl-acct .var:has(> b:text-is("${name}"))`;

async function choose(page, name) {
  await page.click(`${rowOf(name)} [data-aact]`);
  await page.waitForSelector('dialog.gchoose[open]');
  return page.evaluate(() => {
    const d = document.querySelector('dialog.gchoose[open]');
    return {
      titles: [...d.querySelectorAll('.gctitle')].map((b) => b.textContent),
      checked: d.querySelector('input[name="gc-choice"]:checked').value,
      text: d.textContent,
    };
  });
}

test(
    'the URL Breakdown of a running crawl counts each kind, folds, and its choices reach the crawl',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open({size: LOOKS[0][1]});
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoQueue);
      const run = await crawlFromQueue(page, site.url(), CRAWL_RPS);

      // The box stands on the live screen before the first count.
      await page.waitForSelector('#studio .livescreen #vl-acct');
      // Then it counts the parameter copies, the malformed addresses and
      // the images, while some of each are still queued.
      await page.waitForFunction(() => {
        const rows = ((window.App.live && window.App.live.acct) || {}).rows || [];
        const of = (b) => rows.find((r) => r.b === b) || {};
        return of('params').n >= 10 && of('broken').q >= 3 && of('images').n >= 10;
      }, null, {timeout: WAIT_MS});
      await page.waitForSelector(rowOf('Malformed URLs'));
      const said = await page.evaluate(() => {
        const box = document.getElementById('vl-acct');
        const line = (name) => [...box.querySelectorAll('.var')].find(
            (r) => r.querySelector(':scope > b').textContent === name);
        return {
          head: box.querySelector('.rbh h3').textContent.trim(),
          sub: box.querySelector('.rbh small').textContent,
          params: line('Parameter Variants').textContent,
          broken: line('Malformed URLs').textContent,
          images: line('Images').textContent,
          pages: line('Clean Page URLs').textContent,
        };
      });
      assert.match(said.head, /^URL Breakdown/, said.head);
      assert.match(said.sub, /^[\d,]+ URLs · every one in one bucket$/, said.sub);
      assert.match(said.params, /The same pages again with a parameter added, on [\d,]+ pages/);
      assert.match(said.params, /\?ref= \d+|\?sort= \d+/, said.params);
      assert.match(
          said.params, /They spend the crawl on copies, and Google sees the same copies\./);
      assert.match(said.broken, /Links on [\d,]+ pages write their address wrong\./, said.broken);
      assert.match(said.broken, /A double slash/, said.broken);
      assert.match(said.broken, /Typos in the site's links: worth a ticket\./);
      assert.match(said.images, /Images the pages show: about 2 per page/, said.images);
      assert.match(said.images, /Fetched after the pages\. Skipping them leaves every page/);
      assert.match(said.pages, /Always Crawled/, said.pages);

      // A row's "⋯" opens its menu on a panel of its own, over the row's
      // text rather than mixed into it.
      await page.click(`${rowOf('Images')} [data-amore]`);
      await page.waitForSelector('#amenu:not([hidden])');
      const panel = await page.evaluate(() => {
        const s = getComputedStyle(document.getElementById('amenu'));
        return {background: s.backgroundColor, border: s.borderTopStyle, shadow: s.boxShadow};
      });
      assert.notEqual(panel.background, 'rgba(0, 0, 0, 0)', 'the menu has a background');
      assert.equal(panel.border, 'solid', 'the menu has a border');
      assert.notEqual(panel.shadow, 'none', 'the menu has a shadow');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#amenu', {state: 'hidden'});

      // Its header folds the box to its bar and opens it again.
      await page.click('#vl-acct .rbh');
      await page.waitForSelector('#vl-acct.folded');
      assert.equal(await page.locator('#vl-acct .var').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-rbox-acct')), '0');
      await page.click('#vl-acct .rbh');
      await page.waitForSelector(rowOf('Malformed URLs'));

      // The malformed URLs: keep crawling them, as recommended, or exclude
      // the ones still queued.
      const broken = await choose(page, 'Malformed URLs');
      assert.deepEqual(broken.titles, ['Keep Crawling Them', 'Exclude Them']);
      assert.equal(broken.checked, 'keep');
      assert.match(broken.text, /Each wrong address is fetched: the checks report what it answers/);
      assert.match(
          broken.text,
          /The [\d,]+ still queued are not fetched: the checks cannot say what they answer\./,
          broken.text);
      await page.check('dialog.gchoose input[value="exclude"]');
      assert.equal(
          await page.inputValue('dialog.gchoose #gc-pat'), '^https?://[^/]+/[^?#]*//',
          'the pattern of a double slash');
      await page.click('dialog.gchoose .btn.go');
      await page.waitForFunction(
          () => (window.App.live &&
                 (window.App.live.changes || []).some((c) => c.do === 'exclude')) ||
              !window.App.lives.length,
          null, {timeout: WAIT_MS});
      const change = await page.evaluate(
          () => ((window.App.live || {}).changes || []).find((c) => c.do === 'exclude'));
      assert.ok(change && change.n > 0, `the exclusion left URLs out: ${JSON.stringify(change)}`);

      // The images: skip the rest of them.
      const images = await choose(page, 'Images');
      assert.ok(images.titles.includes('Skip the Rest of the Images'), images.titles.join(', '));
      await page.check('dialog.gchoose input[value="skip"]');
      await page.click('dialog.gchoose .btn.go');
      await page.waitForFunction(
          () => !window.App.live || (window.App.live.skipped || []).includes('images'), null,
          {timeout: WAIT_MS});

      // The screens as the person sees them, once the choices reached the
      // crawl: the box, and the malformed URLs' choices again.
      if (process.env.ZELTO_UI_SHOTS && await page.evaluate(() => !!window.App.live)) {
        await shootSizes(page, 'acct-live', LOOKS, '#vl-acct');
        await page.click(`${rowOf('Malformed URLs')} [data-aact]`);
        await page.waitForSelector('dialog.gchoose[open]');
        await shootSizes(page, 'acct-broken-choice', LOOKS);
        await page.click('dialog.gchoose .btn:text-is("Cancel")');
      }

      await page.waitForFunction(
          () => !window.App.lives.length, null, {timeout: 200000, polling: 500});
      const wrong = states(run, `url LIKE '%//reviews/'`);
      assert.equal(wrong.queued || 0, 0, JSON.stringify(wrong));
      assert.ok((wrong['skipped excluded'] || 0) >= change.n, JSON.stringify(wrong));
      const pictures = states(run, `url LIKE '%/img/%'`);
      assert.equal(pictures.queued || 0, 0, JSON.stringify(pictures));
      assert.ok(
          Object.keys(pictures).some((k) => k.startsWith('skipped')),
          `the images still queued were skipped: ${JSON.stringify(pictures)}`);
      const products = states(run, `url GLOB '*/p/[0-9]*/' AND url NOT LIKE '%//reviews/'`);
      assert.deepEqual(Object.keys(products), ['fetched'], JSON.stringify(products));
      assert.deepEqual(problems, []);
      await page.close();
    });
