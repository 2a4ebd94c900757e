// Compare Crawls, External Links, the International view's Markets and the
// saved extractions' values in Debian's Chromium over the real engine host,
// on a copy of the run's shared crawls of the demo site
// (support/tools-compare-kit.js): a full crawl and one stopped at 40 URLs.
// What the screens list is held to what the crawl databases hold, read with
// Python's sqlite3; axe finds no serious or critical violation. Link
// Opportunities and the Action Plan it adds to are tools-linkops-engine-page.
// With ZELTO_UI_SHOTS set to a folder, the screens are photographed there,
// wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {skip, register, python, dbOf, openPage, go} = require('./support/tools-compare-kit');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

let host;
register(test, (h) => (host = h));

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
