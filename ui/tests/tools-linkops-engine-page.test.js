// Link Opportunities and the Action Plan it adds to in Debian's Chromium
// over the real engine host, on a copy of the run's shared crawls of the
// demo site (support/tools-compare-kit.js): a full crawl and one stopped at
// 40 URLs. What the screen lists is held to what the crawl databases hold,
// read with Python's sqlite3; axe finds no serious or critical violation.
// Compare Crawls, External Links and Markets are tools-compare-engine-page.
// With ZELTO_UI_SHOTS set to a folder, the screens are photographed there,
// wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {skip, PYTHON, register, python, dbOf, openPage, go} = require('./support/tools-compare-kit');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

let host;
register(test, (h) => (host = h));

// The stored HTML of a page and whether the crawl found a link from one
// URL to another.
const LINKED = `
import sys, json, sqlite3
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
pairs = json.loads(sys.stdin.read())
print(json.dumps([db.execute('SELECT count(*) FROM links WHERE src = ? AND dst = ?', p).fetchone()[0] for p in pairs]))
`;

test(
    'Link Opportunities finds topics in other pages\' text, never where the crawl found a link',
    {skip}, async () => {
      const [full] = host.runs;
      const got = JSON.parse(
          (await host.answer('store', {cmd: 'linkops', action: 'get', arg: full, input: '{}'}))
              .text);
      assert.ok(got.rows.length > 0, 'the demo\'s pages mention each other\'s H1s');
      assert.equal(got.by, 'H1 of each HTML page');
      const r = spawnSync(
          PYTHON, ['-c', LINKED, dbOf(full)],
          {input: JSON.stringify(got.rows.map((x) => [x.source, x.target])), encoding: 'utf8'});
      assert.equal(r.status, 0, r.stderr);
      assert.deepEqual(JSON.parse(r.stdout), got.rows.map(() => 0), 'no source links its target');
      for (const row of got.rows.slice(0, 20)) {
        const page =
            JSON.parse((await host.answer('page_data', {run: full, url: row.source})).text);
        const text = String(page.source || '').toLowerCase().replace(/\s+/g, ' ');
        assert.ok(text.includes(row.phrase.toLowerCase()), `${row.source} holds "${row.phrase}"`);
        assert.notEqual(row.source, row.target);
      }
      const {page, problems} = await openPage(full);
      try {
        await go(page, 'linkops');
        await page.click('[data-lo-find]');
        await page.waitForSelector('[data-ktable="lo-res"] tbody tr td');
        assert.match(
            await page.textContent('[data-ktable="lo-res"] .ktcount'),
            new RegExp(`^${got.rows.length} links? to add`));
        await page.click('[data-ktable="lo-res"] tbody tr:first-child [data-lo-pick]');
        await page.waitForSelector('#lo-plan');
        assert.match(await page.textContent('#lo-plan'), /Add 1 to Action Plan/);
        assert.deepEqual(await seriousViolations(page, '#studio'), []);
        await shoot(page, 'linkops');
        // Back on another crawl and on this one again: the kept answer shows
        // without a new search.
        await page.evaluate(async (run) => window.loadCrawl(run), host.runs[1]);
        await page.waitForFunction(() => document.querySelector('[data-screen="linkops"] .kstate'));
        await page.evaluate(async (run) => window.loadCrawl(run), full);
        await page.waitForSelector('[data-ktable="lo-res"] tbody tr td');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

// A copy of the full crawl with Search Console's searches by page planted:
// one query, the H1 of one target in lower case, for that target.
const PLANT_GSC = `
import sys, shutil, sqlite3
src, dst, query, page = sys.argv[1:]
shutil.copytree(src, dst)
db = sqlite3.connect(dst + '/crawl.sqlite')
db.execute('CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, fetched_at REAL)')
db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES('gsc', 'query_page', ?, ?)", (query + '|' + page, '{"clicks": 7, "impressions": 40}'))
db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES('gsc', 'query_page', ?, ?)", ('a query no page mentions|' + page, '{"clicks": 3}'))
db.commit()
print('[]')
`;

test(
    'with Search Console\'s queries stored, Link Opportunities looks for them and for no H1',
    {skip}, async () => {
      const [full] = host.runs;
      const ask = async (run) => JSON.parse(
          (await host.answer('store', {cmd: 'linkops', action: 'get', arg: run, input: '{}'}))
              .text);
      const h1s = await ask(full);
      const target = h1s.rows[0].target;
      const query = h1s.rows[0].phrase.toLowerCase();
      const run = `${full}-gsc`;
      python(
          PLANT_GSC, path.join(host.env.ZELTO_RUNS, full), path.join(host.env.ZELTO_RUNS, run),
          query, target);
      const got = await ask(run);
      assert.equal(got.by, 'Google Search Console queries');
      assert.equal(got.phrases, 2);
      assert.equal(got.targets, 1);
      const want = h1s.rows.filter((r) => r.target === target).map((r) => Object.assign({}, r, {
        phrase: query
      }));
      assert.deepEqual(got.rows, want, 'the H1 rows of that target, anchored by the query');
      const {page, problems} = await openPage(run);
      try {
        await go(page, 'linkops');
        await page.click('[data-lo-find]');
        await page.waitForSelector('[data-ktable="lo-res"] tbody tr td');
        assert.match(
            await page.textContent('[data-screen="linkops"]'),
            /Source\s*Google Search Console queries/);
        const anchors = await page.$$eval(
            '[data-ktable="lo-res"] tbody tr td:nth-child(3)', (c) => c.map((x) => x.textContent));
        assert.deepEqual(anchors, want.map(() => query));
        assert.deepEqual(await seriousViolations(page, '#studio'), []);
        await shoot(page, 'linkops-gsc');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test('a chosen link opportunity lands in the open site\'s Action Plan', {skip}, async () => {
  const [full] = host.runs;
  const {page, problems} = await openPage(full);
  try {
    await go(page, 'linkops');
    await page.click('[data-lo-find]');
    await page.waitForSelector('[data-ktable="lo-res"] tbody tr td');
    const row = await page.evaluate(() => window.K.TABLES['lo-res'].rows[0]);
    await page.click('[data-ktable="lo-res"] tbody tr:first-child [data-lo-pick]');
    await page.click('#lo-plan');
    await page.waitForSelector('#toast:not([hidden]) .ktoast-t');
    assert.match(await page.textContent('#toast .ktoast-t'), /^1 item added to the Action Plan$/);
    // Kept by the engine under the open site's host; the Action Plan, which
    // reads its plan by that host, lists it.
    const siteHost = await page.evaluate(() => window.crawlMeta().host);
    const kept =
        JSON.parse((await host.answer('store', {cmd: 'plan', action: 'get', arg: siteHost})).text);
    const titles = (kept.items || []).map((it) => it.title);
    const want = page.evaluate((r) => window.ZeltoLinkOps.planItems([r])[0].title, row);
    assert.deepEqual(titles, [await want]);
    await page.evaluate(() => window.ZeltoQuoril.forget());
    await go(page, 'plan');
    await page.waitForFunction(
        (t) => document.querySelector('[data-screen="plan"]').textContent.includes(t), titles[0]);
    await shoot(page, 'linkops-plan');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
