// What opening a crawl makes, over the demo crawled by the real engine
// host: its Overview and All URLs are drawn from the page rows and the
// findings table as they are held, so a crawl of a million pages and
// millions of flags opens within the memory the window has. Drawing them
// makes no finding object (each one a few dozen bytes, millions of them
// garbage at every draw), no list of a check's flagged URLs, and no text
// of a page's own split apart: the counts below were one finding object
// per flag, a URL list per top check and a split per page at each of the
// Overview's draws. The Overview still says what those gave: each top
// check's indexable URLs, the URLs with 4xx or 5xx the broken-URL check
// leaves out, the status families and the content types.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const suite = sharedSuite(test, skip, 'demo');
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

// Counts, in the page, the calls of what makes a finding object, a list of
// a check's URLs and a split text while the crawl opens, and the callers
// of the splits (a failure names them).
function countMakers() {
  const made = {findings: 0, urlLists: 0, splits: 0, splitters: {}};
  const table = window.K.FindingTable.prototype;
  const at = table.at;
  table.at = function(...args) {
    made.findings++;
    return at.apply(this, args);
  };
  const urlsOf = table.urlsOf;
  table.urlsOf = function(...args) {
    made.urlLists++;
    return urlsOf.apply(this, args);
  };
  const split = String.prototype.split;
  // eslint-disable-next-line no-extend-native
  String.prototype.split = function(...args) {
    made.splits++;
    const caller = split.call(String(new Error().stack), '\n')[2].trim();
    made.splitters[caller] = (made.splitters[caller] || 0) + 1;
    return split.apply(this, args);
  };
  window.__made = made;
}

// The callers of the splits `made` counts, most first.
const splitters = (made) => Object.entries(made.splitters).sort((a, b) => b[1] - a[1]).join('; ');

// What the Overview's figures should say, from the crawl's rows and
// findings as the page holds them.
function expectedFigures() {
  const App = window.App;
  const data = App.data;
  const table = window.K.findingTable(data.findings, data.pages);
  const indexable = {};
  for (const c of App.issues.filter((i) => i.count > 0).slice(0, 8)) {
    const urls = new Set();
    for (let i = 0; i < table.length; i++) {
      const row = table.place[i];
      if (row >= 0 &&
          (window.ZELTO_LIBRARY_ALIASES[table.checkId(i)] || table.checkId(i)) === c.check_id)
        urls.add(data.pages[row].url);
    }
    indexable[c.check_id] =
        [...urls].filter((u) => App.byUrl[u].indexability === 'Indexable').length;
  }
  const broken = new Set();
  for (let i = 0; i < table.length; i++)
    if (table.checkId(i) === 'IN-001B') broken.add(table.url(i));
  const errors = data.pages.filter((p) => p.status >= 400 && p.status < 600);
  const families = {};
  for (const p of data.pages) {
    const key = p.status >= 100 && p.status < 600 ? `${Math.floor(p.status / 100)}xx` : 'none';
    families[key] = (families[key] || 0) + 1;
  }
  return {
    indexable,
    unlinked: errors.filter((p) => !broken.has(p.url)).length,
    families,
    pages: data.pages.length,
  };
}

test(
    'opening a crawl draws its Overview and All URLs with no finding object, URL list or split made for each flag or page',
    {skip, timeout: 300000}, async () => {
      const run = suite.host.runs[0];
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(countMakers);
      await page.evaluate(async (r) => {
        const opened = window.loadCrawl(r);
        window.ZeltoShell.go('overview');
        await opened;
      }, run);
      await page.waitForSelector('#studio .ov [data-figure="errors"] .ksub');
      const overview = await page.evaluate(() => JSON.parse(JSON.stringify(window.__made)));
      await page.evaluate(() => window.ZeltoShell.go('urls'));
      await page.waitForSelector('#grid tbody tr[data-url]');
      const urls = await page.evaluate(() => JSON.parse(JSON.stringify(window.__made)));
      const want = await page.evaluate(expectedFigures);
      const flags = await page.evaluate(() => window.App.data.findings.length);
      assert.ok(want.pages > 100 && flags > want.pages, `the demo crawl has ${want.pages} URLs`);

      // Finding objects, URL lists and splits were made for every flag, top
      // check and page at each of the Overview's draws (four as it opens).
      assert.equal(overview.findings, 0, 'the Overview made finding objects');
      assert.equal(overview.urlLists, 0, 'the Overview made lists of a check\'s URLs');
      assert.ok(
          overview.splits < want.pages / 2,
          `the Overview split ${overview.splits} texts for ${want.pages} URLs: ${
              splitters(overview)}`);
      assert.equal(urls.findings, 0, 'All URLs made finding objects');
      assert.ok(
          urls.splits - overview.splits < want.pages / 4,
          `All URLs split ${urls.splits - overview.splits} texts for ${want.pages} URLs: ${
              splitters(urls)}`);

      // The figures are the ones the rows and findings give.
      const shown = await page.evaluate(
          () => ({
            indexable:
                Object.fromEntries([...document.querySelectorAll('#studio .ovrow[data-check]')].map(
                    (li) => [li.getAttribute('data-check'), li.querySelector('.ovnum').title])),
            unlinked: document.querySelector('[data-figure="errors"] .ksub').textContent,
            families: Object.fromEntries([...document.querySelectorAll('#studio .ovcode')].map(
                (el) => [el.getAttribute('data-family'), el.querySelector('b').textContent])),
          }));
      assert.deepEqual(Object.keys(shown.indexable), Object.keys(want.indexable));
      for (const [id, n] of Object.entries(want.indexable))
        assert.match(
            shown.indexable[id], new RegExp(` ${n.toLocaleString('en-US')} / [\\d,]+ indexable`),
            id);
      assert.equal(plain(shown.unlinked), `${want.unlinked} that no page links to or loads`);
      for (const [family, n] of Object.entries(want.families))
        assert.equal(shown.families[family], n.toLocaleString('en-US'), family);
      assert.deepEqual(problems, []);
      await page.close();
    });
