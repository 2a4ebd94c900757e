// The technical view's URL tabs in Debian's Chromium over the real engine
// host (support/urltabs-kit.js), on a copy of the run's shared demo crawl:
// every filter of every URL tab compared with a SQL query over that crawl's
// own SQLite file, indexability judged for pages only, and the content kinds
// offered. The search and axe over each tab are urltabs-search-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {skip, PAGES, TABS, register, sql, urlsOf, judgedOf, openUrls, shown, choose, countWanted} =
    require('./support/urltabs-kit');

register(test);

test(
    'every filter of every URL tab lists the pages a SQL query over the store selects', {skip},
    async () => {
      const {page, problems} = await openUrls();
      let checked = 0;
      for (const tab of TABS) {
        await choose(page, tab, 'all');
        const {filters, on} = await shown(page);
        assert.deepEqual(on, [tab], `the ${tab} tab is the one marked`);
        if (tab === 'canon' || tab === 'titles')
          assert.ok(filters.some((f) => f.startsWith('c:')), `${tab} offers its checks`);
        for (const filter of filters) {
          await choose(page, tab, filter);
          const got = await shown(page);
          const want = urlsOf(tab, filter);
          assert.deepEqual(
              [...got.urls].sort(), [...want].sort(), `${tab} › ${filter}: the rows of the grid`);
          assert.ok(got.drawn.every((u) => want.includes(u)), `${tab} › ${filter}: the drawn rows`);
          const total =
              filter.startsWith('c:') ? judgedOf(filter.slice(2)) : urlsOf(tab, 'all').length;
          assert.equal(
              got.count, countWanted(tab, filter, want.length, total), `${tab} › ${filter}: count`);
          checked++;
        }
      }
      assert.ok(checked > 30, `${checked} filters compared`);
      assert.deepEqual(problems, []);
      await page.close();
    });

// An image, a style sheet or an SVG drawing that answered is no page: All
// URLs marks it neither Indexable nor Non-Indexable.
test('All URLs judges indexability for pages only, not for images or CSS', {skip}, async () => {
  const {page, problems} = await openUrls();
  await choose(page, 'internal', 'all');
  const cells = await page.evaluate(() => {
    const wrap = document.querySelector('#grid [data-ktable]');
    return window.K.TABLES[wrap.dataset.ktable].rows.map((r) => [r.url, r.indexability]);
  });
  const of = new Map(cells);
  const resources = sql(`${PAGES} SELECT url, type FROM k
                         WHERE answered AND kind IN ('Images', 'CSS', 'Other') AND NOT document`);
  assert.ok(resources.some((r) => r.type === 'image/svg+xml'), 'the demo serves an SVG drawing');
  assert.ok(resources.some((r) => r.type === 'text/css'), 'the demo serves a style sheet');
  for (const r of resources) assert.equal(of.get(r.url), '', `${r.url} (${r.type})`);
  const pages = sql(`${PAGES} SELECT url FROM k WHERE indexable`).map((r) => r.url);
  assert.ok(pages.length > 10);
  for (const url of pages) assert.equal(of.get(url), 'Indexable', url);
  // The drawn cell of a resource is a dash that says why.
  const svg = resources.find((r) => r.type === 'image/svg+xml').url;
  await page.fill('#q', svg.replace(/^https?:\/\/[^/]+/, ''));
  await page.waitForFunction((u) => document.querySelector(`#grid tbody tr[data-url="${u}"]`), svg);
  const cell = await page.evaluate((u) => {
    const wrap = document.querySelector('#grid [data-ktable]');
    const keys = [...wrap.querySelectorAll('thead th')].map((th) => th.dataset.k);
    const tr = wrap.querySelector(`tbody tr[data-url="${u}"]`);
    const td = tr.children[keys.indexOf('indexability')];
    return [td.textContent, td.querySelector('[title]') && td.querySelector('[title]').title];
  }, svg);
  assert.deepEqual(cell, ['–', 'Not a page: indexability is judged for HTML pages and PDFs']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the demo crawl offers the content kinds it holds and no others', {skip}, async () => {
  const {page, problems} = await openUrls();
  await choose(page, 'internal', 'all');
  const kinds =
      (await shown(page)).filters.filter((f) => f.startsWith('t:')).map((f) => f.slice(2));
  const stored = sql(`${PAGES} SELECT DISTINCT kind FROM k`).map((r) => r.kind);
  assert.deepEqual(new Set(kinds), new Set(stored));
  // The gift cards' terms are the demo's one script: its kind is offered.
  assert.ok(
      kinds.includes('JavaScript'), 'the demo site serves one script, so a JavaScript filter');
  assert.deepEqual(problems, []);
  await page.close();
});
