// All URLs' columns of connected data, in Debian's Chromium over the real
// engine host on the demo crawl. The crawl has nothing connected, so two
// URLs are given what a Microsoft Clarity and a Search Console pull write
// on a page row; the columns then show, and:
//   - each header carries its source's tooltip;
//   - an empty cell says which source has nothing for that URL;
//   - friction shows one decimal, tagged from 10 on a URL with 30 visits,
//     and the average position always one decimal.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

// [column, header tooltip, empty cell's title]
const COLUMNS = [
  [
    'cl_friction', 'Dead clicks, rage clicks and quick backs per 100 sessions (Microsoft Clarity)',
    'No visits in Microsoft Clarity'
  ],
  ['cl_sessions', null, 'No visits in Microsoft Clarity'],
  [
    'g_pos', 'Average position in Google Search (Google Search Console)',
    'No impressions in Google Search Console'
  ],
];

test('connected columns say their source and what an empty cell lacks', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('urls', {urlset: 'internal'});
  }, host.runs[0]);
  await page.waitForSelector('#grid tbody tr[data-url]');
  // The first two rows shown get the values.
  await page.evaluate(() => {
    const urls = [...document.querySelectorAll('#grid tbody tr[data-url]')].slice(0, 2).map(
        (tr) => tr.dataset.url);
    const row = (url) => window.App.data.pages.find((p) => p.url === url);
    Object.assign(row(urls[0]), {cl_sessions: 40, cl_friction: 12.34, g_pos: 3});
    Object.assign(row(urls[1]), {cl_sessions: 5, cl_friction: 15});
    window.drawAll();
  });
  await page.waitForSelector('#grid th[data-k="cl_friction"]');
  const seen = await page.evaluate((keys) => {
    const table = document.querySelector('#grid table');
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.dataset.k);
    const out = {};
    for (const k of keys) {
      const i = heads.indexOf(k);
      const cells = [...table.querySelectorAll('tbody tr')].map((tr) => tr.children[i]);
      out[k] = {
        tip: table.querySelector(`th[data-k="${k}"]`).getAttribute('title'),
        empty: [...new Set(cells.filter((td) => td.querySelector('.knone'))
                               .map((td) => td.querySelector('.knone').title))],
        shown: cells.filter((td) => !td.querySelector('.knone'))
                   .map((td) => [td.textContent, !!td.querySelector('.ktag')]),
      };
    }
    return out;
  }, COLUMNS.map((c) => c[0]));
  for (const [k, tip, empty] of COLUMNS) {
    assert.equal(seen[k].tip, tip, `${k}: its header's tooltip`);
    assert.deepEqual(seen[k].empty, [empty], `${k}: its empty cells' text`);
  }
  assert.deepEqual(
      seen.cl_friction.shown.sort(), [['12.3', true], ['15.0', false]],
      'friction tagged only on the URL with 30 visits or more');
  assert.deepEqual(seen.g_pos.shown, [['3.0', false]]);
  assert.deepEqual(problems, []);
  await page.close();
});
