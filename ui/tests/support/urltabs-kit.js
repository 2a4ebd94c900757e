// The URL tabs' page tests' shared kit: the run's shared demo crawl
// (support/shared-crawl.js) over a copy of its own, the SQL over that
// crawl's SQLite file that says what each filter of each tab lists, and the
// technical view opened over it in Debian's Chromium. urltabs-page and
// urltabs-search-page use it.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./browser');
const {answerWith, missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed; scripts/setup installs it` :
                             missing();

// The pages as the crawl store holds them, with the words the filters read:
// a page's noindex is the reason the crawl kept for it, its robots meta or
// an X-Robots-Tag header; its X-Robots-Tag values are joined for nofollow.
const PAGES = `
WITH p AS (
  SELECT url, status, coalesce(robots, '') AS robots, coalesce(noindex, '') AS noindex,
         coalesce((SELECT group_concat(json_extract(j.value, '$[1]'), ', ')
                   FROM headers h, json_each(h.headers) j
                   WHERE h.url = responses.url
                     AND lower(json_extract(j.value, '$[0]')) = 'x-robots-tag'), '') AS xrobots,
         coalesce(canonical, '') AS canonical,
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
            (status > 0 AND status < 300 AND noindex = ''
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
  noindex: "noindex <> ''",
  nofollow: "robots LIKE '%nofollow%' OR xrobots LIKE '%nofollow%'",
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

// Opens the crawl and the browser around a file's tests.
function register(test) {
  test.before(async () => {
    if (skip) return;
    host = await sharedHost('demo');
    db = path.join(host.env.ZELTO_RUNS, host.runs[0], 'crawl.sqlite');
    assert.ok(fs.existsSync(db), `the crawl store ${db}`);
    browser = await openBrowser();
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
}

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

module.exports = {
  skip,
  PAGES,
  TABS,
  register,
  sql,
  urlsOf,
  judgedOf,
  openUrls,
  shown,
  choose,
  countWanted
};
