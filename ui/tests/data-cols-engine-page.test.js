// All URLs' columns of connected data, in Debian's Chromium over the real
// engine host on the demo crawl with Search Console's and Clarity's exports
// imported by the engine (support/connected-crawl.js); the columns show
// what the engine's crawl data carries, and:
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
const {connectedHost, sortGridBy} = require('./support/connected-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  ({host} = await connectedHost());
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
    'No average position for this URL in Google Search Console'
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
  await page.waitForSelector('#grid th[data-k="cl_friction"]');
  // The pages Clarity saw come first.
  await sortGridBy(page, 'cl_sessions');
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
  // Clarity's export: friction 25 on 100 visits, 12 on 50, 80 on 10.
  assert.deepEqual(
      seen.cl_friction.shown.sort(), [['12.0', true], ['25.0', true], ['80.0', false]],
      'friction tagged only on the URLs with 30 visits or more');
  // The demo's export: position 3.5 on the home page, 6.0 on the shop.
  const positions = seen.g_pos.shown.map(([t]) => t);
  assert.ok(positions.includes('3.5') && positions.includes('6.0'), positions.join(' '));
  assert.ok(positions.every((t) => /^\d+\.\d$/.test(t)), 'always one decimal');
  assert.deepEqual(problems, []);
  await page.close();
});
