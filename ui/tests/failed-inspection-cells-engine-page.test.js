// All URLs' URL Inspection cells of a crawl whose URL Inspection failed
// while Search Console's reports were read, in Debian's Chromium over the
// real engine host and the Google stand-in: a URL with no inspection says
// that URL Inspection failed on this crawl, never that it was not asked
// about, and a URL whose inspection an earlier read kept shows it (a
// field that inspection lacks said as the inspection's).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {startThreePages} = require('./support/three-pages-site');
const {startGoogle, connectGoogle} = require('./support/google-standin');
const {openAllUrls, gridCells, pageWithColumns} = require('./support/urls-grid');
const {showTab} = require('./support/inspector-kit');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = ownSiteSuite(test, skip, 'zelto-failed-inspection-', startThreePages);

const FAILED =
    'Google\'s URL Inspection failed on this crawl, so Google\'s view of this URL is not known';
const COLUMNS = ['g_verdict', 'g_canonical', 'g_lastcrawl'];
// Every URL Inspection request answered 401.
const REFUSED =
    [{method: 'POST', path: '/v1/urlInspection/', every: true, status: 401, reason: 'authError'}];

function origin() { return `http://127.0.0.1:${suite.site.address().port}`; }

// Runs `read` with the site connected to a Google stand-in answering
// `faults` and `gsc`'s settings, the stand-in ended afterwards whatever
// happened.
async function withGoogle(faults, read, gsc) {
  const google = await startGoogle(origin(), faults, gsc);
  try {
    connectGoogle(suite.folders.env, new URL(origin()).host, google);
    return await read();
  } finally {
    await google.stop();
  }
}

async function crawl() {
  const done = await suite.host.words(['crawl', `${origin()}/`, '--rps=50']);
  const made = /RESULT (.*)/.exec(done.out);
  assert.ok(made, done.err);
  return JSON.parse(made[1]).run;
}

// The URL Inspection cells of All URLs for the crawl `run`: path -> the
// column's shown text, or the empty cell's sentence.
async function inspectionCells(run) {
  // The columns chosen as a person picks them under Columns.
  const {page, problems} = await pageWithColumns(suite.browser, suite.host, answerWith, COLUMNS);
  try {
    await openAllUrls(page, run);
    const cells = await gridCells(page, COLUMNS);
    // The inspector's Google Index of each URL with no inspection says the
    // same as its cells.
    for (const [at, row] of Object.entries(cells)) {
      if (row.g_verdict !== FAILED || !PAGES.includes(at)) continue;
      await page.evaluate((url) => window.inspectUrl(url), origin() + at);
      await page.waitForSelector('#dtabs [data-dtab="search"]');
      await showTab(page, 'search');
      row.index = await page.evaluate(() => {
        const head = [...document.querySelectorAll('#dview h3')].find(
            (h) => h.firstChild && h.firstChild.textContent === 'Google Index');
        const line = head && head.nextElementSibling;
        return line ? line.textContent : 'no Google Index section';
      });
    }
    assert.deepEqual(problems, []);
    return cells;
  } finally {
    await page.close();
  }
}

// The site's pages, whose inspector has a Search tab.
const PAGES = ['/', '/a', '/b'];
const failedRow = (at) => ({
  ...Object.fromEntries(COLUMNS.map((k) => [k, FAILED])),
  ...(PAGES.includes(at) ? {index: FAILED} : {}),
});

test(
    'a new crawl whose every inspection was refused says URL Inspection failed on each URL',
    {skip, timeout: 600000}, async () => {
      const run = await withGoogle(REFUSED, crawl);
      const cells = await inspectionCells(run);
      // The favicon the crawl found (a 404) is no more known than the pages.
      assert.deepEqual(cells, {
        '/': failedRow('/'),
        '/a': failedRow('/a'),
        '/b': failedRow('/b'),
        '/favicon.ico': failedRow()
      });
    });

test(
    'a read again whose inspections were refused shows the kept inspections and says the rest failed',
    {skip, timeout: 600000}, async () => {
      // The first read inspects "/" and "/a"; Google refuses "/b" as not
      // in the property.
      const run = await withGoogle([], crawl, {inspect_fail: {[`${origin()}/b`]: 403}});
      const again = await withGoogle(REFUSED, () => suite.host.job('recheck', [run, '--sources']));
      assert.ok(again.ok, again.error);
      const cells = await inspectionCells(run);
      // The stand-in's inspections give no last crawl: the cell says the
      // inspection lacks it, not that the URL was not asked about.
      const kept = {
        g_verdict: 'Submitted and indexed',
        g_canonical: 'Same as URL',
        g_lastcrawl: 'Google\'s URL Inspection gives no last Googlebot crawl for this URL'
      };
      assert.deepEqual(
          cells, {'/': kept, '/a': kept, '/b': failedRow('/b'), '/favicon.ico': failedRow()});
    });
