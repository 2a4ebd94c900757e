// The Backlinks view in Debian's Chromium over the demo crawl with stored
// backlink values: the four tiles, Most Linked and To Reclaim with their
// sets, the rating column named after the provider, the filter, the URL
// choices, the confirmation and the job it starts, and the introduction
// when no provider is connected and the crawl has no values.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;
const ORIGIN = 'http://127.0.0.1:8000';

// The demo fixture with backlink values on some pages, the backlink run
// record when given, and the providers connected.
function fixture(values, rec, keys) {
  const fx = loadFixture(DEMO);
  const run = fx.answers.sites[0].crawls[0].run;
  const data = fx.answers.crawl_data.$of[run];
  for (const p of data.pages) {
    const v = values[p.url.slice(ORIGIN.length)];
    if (v) Object.assign(p, v);
  }
  if (rec) data.backlinks = rec;
  fx.answers.connections = {keys};
  fx.jobs.backlinks = {
    lines: ['@BL\t0\t123', '@BL\t123\t123'],
    early: 0,
    ok: true,
    error: null,
    result: {ok: true, provider: 'moz', name: 'Moz', urls: 123, found: 4, of: 123, seconds: 2},
  };
  return {fx, run, data};
}

async function openBacklinks(fx, run) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('backlinks');
  }, run);
  return opened;
}

const rowsOf = (page) => page.$$eval(
    '#studio .blview tbody tr[data-url]', (rows) => rows.map((r) => r.getAttribute('data-url')));

test('the tiles and both tables show the stored values', {skip}, async () => {
  const {fx, run, data} = fixture(
      {
        '/': {bl_rating: 41, bl_refdomains: 12, bl_backlinks: 300},
        '/shop/': {bl_rating: null, bl_refdomains: 0, bl_backlinks: 2},
        '/blog/': {bl_rating: 20, bl_refdomains: 30, bl_backlinks: 90},
      },
      {provider: 'ahrefs', name: 'Ahrefs', rating: 'URL Rating', urls: 6, found: 5, of: 123},
      {ahrefs: true, majestic: false, moz: true, semrush: false});
  const redirect = data.pages.find((p) => Number(p.status) === 301);
  const missing = data.pages.filter((p) => Number(p.status) === 404);
  Object.assign(redirect, {bl_rating: 5, bl_refdomains: 7, bl_backlinks: 11});
  Object.assign(missing[0], {bl_rating: 1, bl_refdomains: 0, bl_backlinks: 4});
  Object.assign(missing[1], {bl_rating: 2, bl_refdomains: 3, bl_backlinks: 5});
  const {page} = await openBacklinks(fx, run);
  await page.waitForSelector('#studio .blview table');
  const tiles = await page.$$eval('#studio .kstrip > *', (t) => t.map((x) => x.textContent));
  assert.match(tiles[0], /^4URLs With Backlinks.*Ahrefs: 5 \/ 6 URLs returned/);
  assert.match(tiles[1], /^52Referring Domains/);
  assert.match(tiles[2], /^412Backlinks/);
  assert.match(tiles[3], /^2To Reclaim/);
  assert.deepEqual(
      await rowsOf(page), [`${ORIGIN}/blog/`, `${ORIGIN}/`, `${ORIGIN}/shop/`],
      'Most Linked: HTML pages, most referring domains first');
  const heads = await page.$$eval('#studio .blview thead th', (h) => h.map((x) => x.textContent));
  assert.ok(heads.some((h) => h.startsWith('URL Rating (Ahrefs)')), heads.join('|'));
  assert.match(await page.textContent(`#studio tr[data-url="${ORIGIN}/shop/"]`), /Not Returned/);
  assert.equal(await page.textContent('#studio .blview .khead-a .btn'), 'Run Again');
  await shoot(page, 'backlinks-most-linked');
  await page.click('#studio [data-bltab="reclaim"]');
  await page.waitForSelector('#studio #bl-reclaim, #studio .blview [data-bltab="reclaim"].on');
  assert.deepEqual(await rowsOf(page), [redirect.url, missing[1].url]);
  await shoot(page, 'backlinks-to-reclaim');
  await page.fill('#bl-filter', missing[1].url.slice(ORIGIN.length).toUpperCase());
  await page.waitForFunction(
      () => document.querySelectorAll('#studio .blview tbody tr[data-url]').length === 1);
  const seg = await page.$$eval('#studio [data-blp]', (b) => b.map((x) => x.textContent));
  assert.deepEqual(seg, ['Ahrefs', 'Moz'], 'connected providers only, in table order');
  const limits =
      await page.$$eval('#bl-limit option', (o) => o.map((x) => [x.value, x.textContent]));
  assert.deepEqual(limits, [['100', '100 URLs'], ['0', `All ${data.pages.length} URLs`]]);
  await page.click('#studio [data-blurls]');
  await page.waitForFunction(() => window.App.section === 'urls');
  await page.waitForSelector('#grid th');
  const gridHeads = await page.$$eval('#grid th', (h) => h.map((x) => x.textContent));
  assert.ok(gridHeads.some((h) => h.includes('URL Rating (Ahrefs)')), gridHeads.join('|'));
  await shoot(page, 'backlinks-all-urls');
  await page.evaluate(() => window.ZeltoShell.go('backlinks'));
  await page.waitForSelector('#studio [data-blp="moz"]');
  await page.click('#studio [data-blp="moz"]');
  await page.click('#studio .blview .khead-a .btn');
  await page.waitForFunction(
      () => window.__ZELTO__.calls.some(
          (c) => c.command === 'run_job' && c.args.kind === 'backlinks'));
  const calls = await page.evaluate(() => window.__ZELTO__.calls);
  const asked = calls.find((c) => c.command === 'dialog.message');
  assert.equal(asked.args.text, `Request ${data.pages.length} URLs from Moz? One Moz row per URL.`);
  const job = calls.find((c) => c.command === 'run_job');
  assert.deepEqual(job.args.args, [run, '--provider', 'moz', '--limit', '0']);
  await page.close();
});

test('without a provider or values the view introduces the providers', {skip}, async () => {
  const {fx, run} = fixture({}, null, {ahrefs: false, majestic: false, moz: false, semrush: false});
  const {page} = await openBacklinks(fx, run);
  await page.waitForSelector('#studio .blintro');
  const names = await page.$$eval('#studio .blprov b', (b) => b.map((x) => x.textContent));
  assert.deepEqual(names, ['Ahrefs', 'Majestic', 'Moz', 'Semrush']);
  assert.equal((await page.$$('#studio [data-blconnect]')).length, 4);
  await shoot(page, 'backlinks-intro');
  await page.click('#studio [data-blconnect="moz"]');
  // The Connections sheet opens at Moz's card, with the way back to Backlinks.
  await page.waitForSelector('#cm.on [data-svc="moz"].open');
  assert.match(await page.textContent('#csheet .ksheethead'), /Backlinks/);
  await page.close();
});
