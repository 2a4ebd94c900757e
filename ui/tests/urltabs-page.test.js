// The technical view's URL tabs in Debian's Chromium over the real engine
// host: the demo site crawled into a temporary data folder, and every
// filter of every URL tab compared with a SQL query over that crawl's own
// SQLite file. Each tab also passes axe without a serious or critical
// violation.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {seriousViolations} = require('./support/axe');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed; scripts/setup installs it` :
                             missing();

// The pages as the crawl store holds them, with the words the filters read.
const PAGES = `
WITH p AS (
  SELECT url, status, coalesce(robots, '') AS robots, coalesce(canonical, '') AS canonical,
         lower(trim(CASE WHEN instr(coalesce(content_type, ''), ';') > 0
                         THEN substr(content_type, 1, instr(content_type, ';') - 1)
                         ELSE coalesce(content_type, '') END)) AS type
  FROM responses),
k0 AS (
  SELECT *, CASE WHEN type = 'text/html' THEN 'HTML'
                 WHEN type LIKE 'image/%' THEN 'Images'
                 WHEN type LIKE '%javascript%' THEN 'JavaScript'
                 WHEN type LIKE '%css%' THEN 'CSS'
                 WHEN type LIKE '%pdf%' THEN 'PDF'
                 WHEN type = '' THEN 'No response'
                 ELSE 'Other' END AS kind,
            CASE WHEN status >= 100 AND status < 600 THEN status / 100 END AS family,
            (status = 200 AND type = 'text/html') AS html200,
            (status > 0 AND status < 300 AND robots NOT LIKE '%noindex%'
             AND (canonical = '' OR canonical = url)) AS answered,
            (type = '' OR type LIKE '%html%' OR type LIKE '%pdf%') AS document
  FROM p),
k AS (SELECT *, (answered AND document) AS indexable FROM k0)`;

// The SQL condition of a filter key over k, or null when it is a check's.
const WHERE = {
  all: '1',
  html200: 'html200',
  idx: 'indexable',
  nidx: 'NOT answered',
  2: 'family = 2',
  3: 'family = 3',
  4: 'family = 4',
  5: 'family = 5',
  err: 'family IN (4, 5)',
  noindex: "robots LIKE '%noindex%'",
  nofollow: "robots LIKE '%nofollow%'",
};
// The tabs whose base rows are the HTML pages with status 200.
const HTML_TABS = new Set(['titles', 'desc', 'h1', 'canon', 'dir']);
const TABS = ['internal', 'codes', 'titles', 'desc', 'h1', 'canon', 'dir'];

let browser;
let host;
let db;

function sql(query) {
  const r = spawnSync(SQLITE, ['-readonly', '-json', db, query], {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim() ? JSON.parse(r.stdout) : [];
}

function urlsOf(tab, filter) {
  if (filter.startsWith('c:')) {
    const id = filter.slice(2).replace(/'/g, '');
    return sql(`SELECT DISTINCT url FROM findings WHERE check_id = '${id}'`).map((r) => r.url);
  }
  if (filter.startsWith('t:')) {
    const kind = filter.slice(2).replace(/'/g, '');
    return sql(`${PAGES} SELECT url FROM k WHERE kind = '${kind}'`).map((r) => r.url);
  }
  assert.ok(WHERE[filter], `a SQL condition for the filter ${filter}`);
  const base = HTML_TABS.has(tab) ? 'html200' : '1';
  return sql(`${PAGES} SELECT url FROM k WHERE ${base} AND ${WHERE[filter]}`).map((r) => r.url);
}

function judgedOf(id) {
  const rows =
      sql(`SELECT pages_judged FROM checks_run WHERE check_id = '${id.replace(/'/g, '')}'`);
  return rows.length ? Number(rows[0].pages_judged) || 0 : 0;
}

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  db = path.join(host.env.ZELTO_RUNS, host.runs[0], 'crawl.sqlite');
  assert.ok(fs.existsSync(db), `the crawl store ${db}`);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openUrls() {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (page) => answerWith(page, host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls', {urlset: 'internal'});
    await window.loadCrawl(run);
  }, host.runs[0]);
  await page.waitForSelector('#grid tbody tr[data-url]');
  return opened;
}

// What the open tab shows: its filters, the count line, every row the grid
// holds, and the rows drawn on its first page.
function shown(page) {
  return page.evaluate(() => {
    const wrap = document.querySelector('#grid [data-ktable]');
    const id = wrap.dataset.ktable;
    return {
      id,
      filters: [...document.querySelectorAll('#filter option')].map((o) => o.value),
      count: document.getElementById('count').textContent,
      urls: window.K.TABLES[id].rows.map((r) => r.url),
      drawn: [...wrap.querySelectorAll('tbody tr[data-url]')].map((tr) => tr.dataset.url),
      on: [...document.querySelectorAll('#tabs [aria-selected="true"]')].map((b) => b.dataset.tab),
    };
  });
}

async function choose(page, tab, filter) {
  await page.evaluate(([t, f]) => window.toTechnical(t, {filter: f}), [tab, filter]);
  await page.waitForFunction(
      ([t, f]) => document.querySelector(`#grid [data-ktable="urls:${t}:url"]`) &&
          document.getElementById('filter').value === f,
      [tab, filter]);
}

function countWanted(tab, filter, n, total) {
  const unit = filter.startsWith('c:') || !HTML_TABS.has(tab) ? 'URL' : 'HTML Page';
  const many = (k) => (k === 1 ? unit : `${unit}s`);
  if (filter === 'html200')
    return `${n.toLocaleString('en-US')} HTML ${n === 1 ? 'page' : 'pages'}`;
  if (n === total) return `${total.toLocaleString('en-US')} ${many(total)}`;
  return `${n.toLocaleString('en-US')} / ${total.toLocaleString('en-US')} ${many(total)}`;
}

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
  assert.ok(
      !kinds.includes('JavaScript'), 'the demo site serves no script, so no JavaScript filter');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a search narrows a check filter by its evidence', {skip}, async () => {
  const {page, problems} = await openUrls();
  const row = sql(`SELECT check_id, url, evidence FROM findings
                   WHERE check_id IN ('ON-037', 'ON-038', 'ON-036', 'DU-006', 'ON-027')
                     AND length(evidence) > 12 LIMIT 1`)[0];
  assert.ok(row, 'the demo crawl flags a title');
  await choose(page, 'titles', `c:${row.check_id}`);
  const word = row.evidence.slice(0, 12);
  await page.fill('#q', word);
  await page.waitForFunction(
      (w) => window.App.q === w && document.querySelector('#grid tbody tr[data-url]'), word);
  const got = await shown(page);
  const w = word.toLowerCase().replace(/'/g, "''");
  const has = (col) => `instr(lower(coalesce(${col}, '')), '${w}') > 0`;
  const want = sql(`SELECT DISTINCT f.url FROM findings f LEFT JOIN responses r ON r.url = f.url
                    WHERE f.check_id = '${row.check_id}' AND (${has('f.evidence')} OR
                      ${has('f.url')} OR ${has('r.title')} OR ${has('r.description')} OR
                      ${has('r.h1')})`)
                   .map((r) => r.url);
  assert.ok(got.urls.includes(row.url));
  assert.deepEqual([...got.urls].sort(), want.sort());
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'each URL tab and the strip pass axe without serious or critical violations', {skip},
    async () => {
      const {page, problems} = await openUrls();
      for (const tab of TABS) {
        await choose(page, tab, 'all');
        assert.deepEqual(await seriousViolations(page, 'main.content'), [], `the ${tab} tab`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
