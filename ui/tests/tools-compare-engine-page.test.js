// Compare Crawls, Link Opportunities (and the Action Plan it adds to),
// External Links and the International view's Markets in Debian's
// Chromium over the real engine host, on two crawls of the demo site
// (served by zelto-serve on 127.0.0.1): a full crawl and one stopped at 40
// URLs. What the screens list is held to what the crawl databases hold,
// read with Python's sqlite3; axe finds no serious or critical violation.
// With ZELTO_UI_SHOTS set to a folder, the screens are photographed there,
// wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const LIMIT = 40;

let browser, host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[], [`--max=${LIMIT}`]]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

function python(script, ...args) {
  const r = spawnSync(PYTHON, ['-c', script, ...args], {encoding: 'utf8', maxBuffer: 1 << 28});
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}
const dbOf = (run) => path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');

async function openPage(run) {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.setViewportSize({width: 1400, height: 900});
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
  }, run);
  await page.waitForFunction(() => window.App.data && window.App.data.pages);
  return opened;
}

async function go(page, section) {
  await page.evaluate((s) => window.ZeltoShell.go(s), section);
  await page.waitForSelector(`[data-screen="${section}"]`);
}

const URLS = `
import sys, json, sqlite3
out = []
for f in sys.argv[1:]:
    db = sqlite3.connect('file:' + f + '?mode=ro', uri=True)
    out.append(sorted(r[0] for r in db.execute('SELECT url FROM responses')))
print(json.dumps(out))
`;

test(
    'Compare Crawls lists the URLs one crawl has and the other lacks, and says the partial crawl is partial',
    {skip}, async () => {
      const [full, part] = host.runs;
      const [inFull, inPart] = python(URLS, dbOf(full), dbOf(part));
      const notInB = inFull.filter((u) => !inPart.includes(u));
      const notInA = inPart.filter((u) => !inFull.includes(u));
      assert.ok(notInB.length > 20, 'the stopped crawl lacks many URLs of the full one');
      const {page, problems} = await openPage(full);
      try {
        await go(page, 'compare');
        // The open crawl is B; A the other one. Swap so that A is the full crawl.
        await page.waitForSelector('#cp-a');
        if ((await page.inputValue('#cp-a')) !== full) await page.click('#cp-swap');
        await page.waitForFunction((run) => {
          const a = document.querySelector('#cp-a');
          return a && a.value === run && document.querySelector('[data-cp-tab]');
        }, full);
        assert.equal(await page.inputValue('#cp-b'), part);
        const warn = await page.textContent('.cpwarn');
        assert.match(
            warn, /^Crawl B is a Full Site Crawl \(URL limit reached\): a URL missing from it/);
        const strip = await page.textContent('.cpview .kstrip');
        assert.match(strip, /Must Fix Flags on URLs in Both/);
        assert.match(strip, new RegExp(`${inFull.length} → ${inPart.length}`));
        await page.click('[data-cp-tab="removed"]');
        await page.waitForSelector('[data-ktable="cp-removed"]');
        assert.match(
            await page.textContent('[data-ktable="cp-removed"] .ktcount'),
            new RegExp(`^${notInB.length} URLs`));
        assert.match(await page.textContent('[data-cp-tab="removed"]'), /URLs Not in Crawl B/);
        await page.click('[data-cp-tab="new"]');
        await page.waitForSelector('[data-ktable="cp-new"]');
        assert.match(
            await page.textContent('[data-ktable="cp-new"]'),
            notInA.length ? new RegExp(`^${notInA.length} URLs`) : /No New URLs/);
        await page.click('[data-cp-tab="changed"]');
        await page.waitForSelector('[data-ktable="cp-changed"]');
        const fields =
            await page.$$eval('[data-cp-field]', (els) => els.map((e) => e.dataset.cpField));
        assert.ok(
            !fields.includes('Crawl Depth') && !fields.includes('Inlinks'),
            'depth and inlinks are compared only between complete crawls');
        assert.deepEqual(await seriousViolations(page, '#studio'), []);
        await shoot(page, 'compare-changed');
        await page.click('[data-cp-tab="fres"]');
        await page.waitForSelector('[data-ktable="cp-fres"], .cpview .kstate');
        await shoot(page, 'compare-flags');
        assert.deepEqual(await seriousViolations(page, '#studio'), []);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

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

test(
    'the Markets tab lists each hreflang version of the demo crawl the engine reads', {skip},
    async () => {
      const [full] = host.runs;
      const answer = JSON.parse(
          (await host.answer('store', {cmd: 'international', action: 'get', arg: full})).text);
      const codes = answer.versions.map((v) => v.code);
      assert.ok(
          ['en', 'de', 'fr'].every((c) => codes.includes(c)), `the demo's versions: ${codes}`);
      assert.deepEqual(
          [answer.gsc, answer.ga4], [false, false], 'the demo crawl reads no Google data');
      const {page, problems} = await openPage(full);
      try {
        await page.evaluate(() => {
          window.ZeltoShell.go('hreflang');
          window.ZeltoIntl.setView('hreflang', 'markets');
          window.drawAll();
        });
        await page.waitForSelector('[data-ktable="hreflang:markets"] tbody tr td');
        const shown = await page.$$eval(
            '[data-ktable="hreflang:markets"] tbody tr', (rows) => rows.map((r) => r.dataset.url));
        assert.deepEqual(shown.sort(), answer.versions.map((v) => v.urls[0]).sort());
        const text = await page.textContent('#grid');
        assert.match(text, new RegExp(`${codes.length} versions?`));
        assert.match(text, /No Search Console Clicks by Country/);
        assert.match(text, /No GA4 Sessions by Country/);
        assert.deepEqual(await seriousViolations(page, '#grid'), []);
        await shoot(page, 'intl-markets');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test('External Links: summary, URLs, domains and every link, filtered', {skip}, async () => {
  const [full] = host.runs;
  const answer = JSON.parse(
      (await host.answer('store', {cmd: 'external', action: 'get', arg: full, input: '{}'})).text);
  const {page, problems} = await openPage(full);
  try {
    await go(page, 'external');
    await page.waitForSelector('[data-ktable="ex-depth"]');
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'external-summary');
    await page.click('[data-ex-tab="urls"]');
    await page.waitForSelector('[data-ktable="ex-urls"]');
    assert.match(
        await page.textContent('[data-ktable="ex-urls"] .ktcount'),
        new RegExp(`^${answer.total} External URLs?`));
    await shoot(page, 'external-urls');
    await page.click('[data-ex-tab="domains"]');
    await page.waitForSelector('[data-ktable="ex-domains"]');
    await page.click('[data-ktable="ex-domains"] tbody tr:first-child td');
    await page.waitForSelector('[data-ktable="ex-urls"]');
    const q = await page.inputValue('#ex-q');
    assert.ok(q.length > 0, 'a domain row opens its URLs');
    await page.click('[data-ex-tab="links"]');
    await page.waitForSelector('[data-ktable="ex-links"]');
    assert.match(
        await page.textContent('[data-ktable="ex-links"] .ktcount'),
        new RegExp(`^${answer.link_total} links?`));
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'external-links');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the crawl data carries the values of the saved extractions', {skip}, async () => {
  const run = host.runs[1];
  const put = JSON.parse((await host.answer('store', {
                           cmd: 'extract',
                           action: 'put',
                           arg: run,
                           input: JSON.stringify([{name: 'Heading', kind: 'css', expr: 'h1'}])
                         })).text);
  assert.deepEqual(put.extractions.names, ['Heading']);
  const data = JSON.parse((await host.answer('crawl_data', {run})).text);
  assert.deepEqual(data.extractions.names, ['Heading']);
  const home = data.pages.find((p) => new URL(p.url).pathname === '/');
  assert.equal(data.extractions.values.Heading[home.url], home.h1);
  const none = JSON.parse((await host.answer('crawl_data', {run: host.runs[0]})).text);
  assert.equal(none.extractions, null, 'a crawl without saved extractions');
});
