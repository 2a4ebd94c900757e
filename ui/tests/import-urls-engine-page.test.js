// An export of another crawler's pages imported by the real engine host,
// shown in All URLs as it holds it: each page's internal inlinks as the
// export counts them, and no size or response time where the export gives
// none (never "0 B" or "0").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {engineFolders} = require('./support/engine-run');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// Crawled Pages of Semrush Site Audit: no size column, no response times.
const EXPORT =
    [
      'Page URL,Page Title,Description,HTTP Status Code,Crawl Depth,ILR,Incoming Internal Links',
      'https://tea.example/,Harbor Tea Co.,Loose-leaf tea blended by the harbour.,200,0,12,40',
      'https://tea.example/about,About Us,Who blends the tea.,200,1,8,30',
      'https://tea.example/about-us,About Us,Three generations of blenders.,200,1,8,35',
      'https://tea.example/contact,Contact the Tea Shop,,200,1,6,12',
      'https://tea.example/old-shop,,,301,2,2,3',
      'https://tea.example/gone,,,404,2,2,5',
    ].join('\n') +
    '\n';
const INLINKS = {
  'https://tea.example/': '40',
  'https://tea.example/about': '30',
  'https://tea.example/about-us': '35',
  'https://tea.example/contact': '12',
  'https://tea.example/old-shop': '3',
  'https://tea.example/gone': '5',
};
const GRID = '#grid [data-ktable="urls:internal:url"]';

let browser;
let folders;
let host;
let run;

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-import-urls-');
  host = hostFor(folders.env);
  const file = path.join(folders.dir, 'crawled_pages.csv');
  fs.writeFileSync(file, EXPORT);
  const done = await host.job('import', ['semrush', file, '--no-grade']);
  assert.ok(done.ok, done.error);
  run = done.result.run;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (folders) folders.done();
});

test(
    'All URLs of an import shows the export\'s inlinks and – for what it lacks',
    {skip, timeout: 120000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        window.ZeltoShell.go('urls');
        await window.loadCrawl(r);
      }, run);
      await page.waitForSelector(`${GRID} tbody tr[data-url]`);
      const {keys, rows: cells} = await page.evaluate((sel) => {
        const keys = [...document.querySelectorAll(`${sel} th`)].map((th) => th.dataset.k);
        const rows = {};
        for (const tr of document.querySelectorAll(`${sel} tbody tr[data-url]`)) {
          const tds = [...tr.querySelectorAll('td')];
          const row = {};
          keys.forEach((k, i) => (row[k] = tds[i] ? tds[i].textContent.trim() : null));
          rows[tr.dataset.url] = row;
        }
        return {keys, rows};
      }, GRID);
      assert.deepEqual(Object.keys(cells).sort(), Object.keys(INLINKS).sort());
      for (const [url, inlinks] of Object.entries(INLINKS)) {
        const row = cells[url];
        assert.equal(row.inlinks, inlinks, `${url}: Internal Inlinks`);
        // A size or time the export does not give is no value, never 0.
        for (const k of ['size', 'ms']) {
          assert.ok(row[k] === undefined || row[k] === '–', `${url}: ${k} ${row[k]}`);
        }
      }
      // No row holds a size or a response time: their columns are not drawn.
      assert.ok(!keys.includes('size') && !keys.includes('ms'), keys.join(', '));
      assert.deepEqual(problems, []);
      await page.close();
    });
